/*
 * Turns the window's bounds, the tab of each model and the folder of each chooser into JSON text
 * and back, and tells whether remembered bounds can still be grabbed on the present screens. read
 * refuses the whole text at the first bad value and leaves the reason in problem. It knows nothing
 * of screens, so bounds that it accepts may lie off all of them; reachable answers that
 * separately.
 */
#include "Memory/WindowMemory.h"

#include "Catalogue/JsonReader.h"

// These texts are what files hold and read compares them exactly, so renaming one makes files with
// the old name refused.
const juce::StringArray WindowMemory::tabNames{"GENERAL", "PATTERN", "UPDATE"};
const juce::StringArray WindowMemory::chooserNames{"preset", "syx", "download"};

namespace
{
// A window's coordinate: far beyond any desktop is no place of one.
constexpr int farthest = 1 << 20;

// A missing object counts as success and adds nothing. With names null any key is accepted, as for
// the tabs, whose keys are models.
bool readTexts(const juce::var& object, const juce::StringArray* names,
               std::map<juce::String, juce::String>& into, const juce::String& what, juce::String& problem)
{
    if (object.isVoid())
        return true;
    auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr || object.isArray())
        return (problem = "its " + what + " are not an object"), false;
    for (const auto& property : dynamic->getProperties())
    {
        const auto name = property.name.toString();
        if (!property.value.isString())
            return (problem = "its " + what + " hold a value that is not a text"), false;
        // Stored before its name is checked, so after false the map may hold some entries; read
        // then drops the whole memory.
        into[name] = property.value.toString();
        if (names != nullptr && !names->contains(name))
            return (problem = "\"" + name + "\" is none of its " + what), false;
    }
    return true;
}
} // namespace

juce::String WindowMemory::toJson() const
{
    auto* root = new juce::DynamicObject();
    root->setProperty("format", format);
    // Without bounds the property is left out, which read accepts. The order x, y, width, height
    // is the one read expects.
    if (window)
        root->setProperty("window",
                          juce::Array<juce::var>{window->x, window->y, window->width, window->height});
    const auto object = [](const std::map<juce::String, juce::String>& texts)
    {
        auto* result = new juce::DynamicObject();
        for (const auto& [name, text] : texts)
            result->setProperty(name, text);
        return juce::var(result);
    };
    root->setProperty("tabs", object(tabs));
    root->setProperty("folders", object(folders));
    return juce::JSON::toString(juce::var(root), true);
}

std::optional<WindowMemory> WindowMemory::read(const void* data, size_t size, juce::String& problem)
{
    const auto read = Stompdeck::Json::readObjectOfFormat(data, size, 4, format, problem);
    if (!read)
        return std::nullopt;
    const auto& root = *read;
    WindowMemory memory;
    const auto& window = Stompdeck::Convert::get(root, "window");
    if (!window.isVoid())
    {
        const auto* numbers = window.getArray();
        // Each number stays under 1048576 in size, so x + width in reachable comes to about two
        // million at most, well inside an int.
        if (numbers == nullptr || numbers->size() != 4 ||
            !std::all_of(numbers->begin(), numbers->end(),
                         [](const juce::var& n)
                         { return n.isInt() && std::abs(static_cast<int>(n)) < farthest; }))
            return (problem = "its window is not four whole numbers"), std::nullopt;
        const WindowBounds bounds{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
        if (bounds.isEmpty())
            return (problem = "its window has no size"), std::nullopt;
        memory.window = bounds;
    }
    if (!readTexts(Stompdeck::Convert::get(root, "tabs"), nullptr, memory.tabs, "tabs", problem) ||
        !readTexts(Stompdeck::Convert::get(root, "folders"), &chooserNames, memory.folders, "choosers",
                   problem))
        return std::nullopt;
    // The key is a model and is not checked here; only the tab has to be a known one.
    for (const auto& [model, tab] : memory.tabs)
        if (!tabNames.contains(tab))
            return (problem = "\"" + tab + "\" is no tab"), std::nullopt;
    // Only the form of the path is tested, so the folder may be gone by now.
    for (const auto& [chooser, folder] : memory.folders)
        if (!juce::File::isAbsolutePath(folder))
            return (problem = "the " + chooser + " folder is not an absolute path"), std::nullopt;
    return memory;
}

juce::String WindowBounds::toString() const
{
    return juce::String(x) + " " + juce::String(y) + " " + juce::String(width) + " " + juce::String(height);
}

// Takes a title bar of 30, a grip of 100 and a screen of 1920 by 1080 at 0, 0. A window 800 wide
// at x 1900, y 100 shows 1920 - 1900 = 20 of its bar, too little; at x 1800 it shows 120 and can
// be reached.
bool WindowMemory::reachable(const WindowBounds& remembered, const std::vector<WindowBounds>& screens,
                             int titleBar, int grip)
{
    // A window lower than the title bar counts with its own height, or it could not pass.
    const int barHeight = juce::jmin(titleBar, remembered.height);
    for (const auto& screen : screens)
    {
        // These four lines cut the title bar with the screen. Where the two do not meet, a
        // difference turns negative and the test fails.
        const int left = juce::jmax(remembered.x, screen.x);
        const int right = juce::jmin(remembered.x + remembered.width, screen.x + screen.width);
        const int top = juce::jmax(remembered.y, screen.y);
        const int bottom = juce::jmin(remembered.y + barHeight, screen.y + screen.height);
        // The full height of the bar and the grip's width, or the whole width of a narrower
        // window, must lie on one screen; parts on two screens are not added up.
        if (right - left >= juce::jmin(grip, remembered.width) && bottom - top >= barHeight)
            return true;
    }
    // An empty list of screens ends here too.
    return false;
}
