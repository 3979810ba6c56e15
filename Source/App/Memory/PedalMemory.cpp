/*
 * Turns the memory of one pedal into JSON text and back, and makes the name of its file. toJson
 * writes what the struct holds without checking it. read does the checking: format, model and
 * pedal first, then each control against the device's options, then each pattern through
 * readPattern. The first failure ends it with the reason in problem, so a caller gets a complete
 * memory or none.
 */
#include "Memory/PedalMemory.h"

#include "Catalogue/JsonReader.h"
#include "Catalogue/OptionValue.h"

namespace
{
// An option of that name but of kind none is passed over and the search goes on; null means that
// the device has no such setting.
const Device::Option* settingNamed(const Device& model, const juce::String& name)
{
    for (const auto* item : model.general)
        for (const auto* line : item->lines)
            for (const auto* option : line->options)
                if (option->name == name &&
                    Stompdeck::OptionValue::kindOf(*option) != Stompdeck::OptionValue::Kind::none)
                    return option;
    return nullptr;
}

// Letters, digits, dots and hyphens stay and any other character becomes one underscore: "KV 20/b"
// gives "KV_20_b". Different names can end up the same, so read still compares the names held
// inside the file.
juce::String safe(const juce::String& text)
{
    juce::String name;
    for (const auto c : text)
        name += juce::CharacterFunctions::isLetterOrDigit(c) || c == '.' || c == '-'
                    ? juce::String::charToString(c)
                    : juce::String("_");
    return name;
}

// Fills pattern as it goes, so after false it may be half filled and has to be dropped, as read
// does.
bool readPattern(const juce::var& entry, Stompdeck::PatterAnimationData& pattern, juce::String& problem)
{
    const auto& number = Stompdeck::Convert::get(entry, "number");
    const auto* steps = Stompdeck::Convert::get(entry, "steps").getArray();
    const auto* masks = Stompdeck::Convert::get(entry, "masks").getArray();
    // Only a whole JSON number will do; 3.0 or "3" is refused. The comma sets the reason and then
    // returns false.
    if (!number.isInt() && !number.isInt64())
        return (problem = "a pattern without its number"), false;
    pattern.number = static_cast<juce::int64>(number);
    if (pattern.number < 0 || pattern.number > 127)
        return (problem = "pattern number " + juce::String(pattern.number) + " is out of range"), false;
    if (steps == nullptr || masks == nullptr || steps->size() != 8 || masks->size() != 8)
        return (problem = "pattern " + juce::String(pattern.number) + " has not eight rows"), false;
    for (int i = 0; i < 8; ++i)
    {
        const auto& count = steps->getReference(i);
        const auto& mask = masks->getReference(i);
        // Anything but a whole number becomes 0, which the range check below refuses.
        const int value = count.isInt() ? static_cast<int>(count) : 0;
        // A count is 1 to 64. A mask is "0x" and 1 to 16 hex digits, 3 to 18 characters in all, so
        // it fits in 64 bits: "0xff" passes and a bare "0x" does not.
        if (value < 1 || value > 64 || !mask.isString() || !mask.toString().startsWith("0x") ||
            mask.toString().length() > 18 ||
            !mask.toString().substring(2).containsOnly("0123456789abcdefABCDEF") ||
            mask.toString().length() < 3)
            return (problem = "pattern " + juce::String(pattern.number) + " has a row that is not one"),
                   false;
        pattern.steps[static_cast<size_t>(i)] = static_cast<std::uint8_t>(value);
        pattern.patterns[static_cast<size_t>(i)] = Stompdeck::Convert::hexTextToUint64(mask.toString());
    }
    return true;
}
} // namespace

juce::String PedalMemory::fileNameFor(const juce::String& modelName, const juce::String& pedalName)
{
    // "KV-20" and "usb-1-1.2" give "KV-20_usb-1-1.2.json".
    return safe(modelName) + "_" + safe(pedalName) + ".json";
}

juce::String PedalMemory::toJson() const
{
    // The object is counted by reference: the var made from it in the last line takes it over and
    // frees it.
    auto* root = new juce::DynamicObject();
    root->setProperty("format", format);
    root->setProperty("model", model);
    root->setProperty("pedal", pedal);
    auto* controls = new juce::DynamicObject();
    for (const auto& [name, position] : positions)
        controls->setProperty(name, position);
    root->setProperty("controls", juce::var(controls));
    juce::Array<juce::var> patterns;
    for (const auto& [number, pattern] : unsentPatterns)
    {
        auto* entry = new juce::DynamicObject();
        // On 64-bit Linux std::int64_t is long and juce::int64 is long long; the cast settles
        // which constructor of var is meant.
        entry->setProperty("number", static_cast<juce::int64>(number));
        juce::Array<juce::var> steps, masks;
        for (size_t i = 0; i < 8; ++i)
        {
            steps.add(static_cast<int>(pattern.steps[i]));
            // The bits are written as unsigned hex text, so a mask with its top bit set keeps it.
            // All 64 bits set give "0x" and sixteen f, 18 characters, the longest that readPattern
            // takes.
            masks.add("0x" + juce::String::toHexString(static_cast<juce::int64>(pattern.patterns[i])));
        }
        entry->setProperty("steps", steps);
        entry->setProperty("masks", masks);
        patterns.add(juce::var(entry));
    }
    root->setProperty("patterns", patterns);
    return juce::JSON::toString(juce::var(root), true);
}

std::optional<PedalMemory> PedalMemory::read(const void* data, size_t size, const Device& device,
                                             const juce::String& pedalName, juce::String& problem)
{
    const auto read = Stompdeck::Json::readObjectOfFormat(data, size, 8, format, problem);
    if (!read)
        return std::nullopt;
    const auto& root = *read;
    PedalMemory memory;
    memory.model = Stompdeck::Convert::get(root, "model").toString();
    memory.pedal = Stompdeck::Convert::get(root, "pedal").toString();
    // A file of another model stops here, before its controls are looked up in this device and
    // reported as unknown.
    if (memory.model != device.devicename)
        return (problem = "it is of " + (memory.model.isEmpty() ? juce::String("no model") : memory.model) +
                          ", not " + device.devicename),
               std::nullopt;
    if (memory.pedal != pedalName)
        return (problem = "it is of another pedal"), std::nullopt;
    auto* controls = Stompdeck::Convert::get(root, "controls").getDynamicObject();
    if (controls == nullptr)
        return (problem = "it has no controls"), std::nullopt;
    // One unknown name or bad position refuses the whole file, so renaming an option in a device
    // description makes the files that hold the old name unusable.
    for (const auto& property : controls->getProperties())
    {
        const auto name = property.name.toString();
        const auto* option = settingNamed(device, name);
        if (option == nullptr)
            return (problem = "\"" + name + "\" is no control of " + device.devicename), std::nullopt;
        const auto& value = property.value;
        // Text, true or a list becomes NaN and goes through the same position check as a number.
        const double position =
            value.isInt() || value.isInt64() || value.isDouble() ? static_cast<double>(value) : std::nan("");
        if (!Stompdeck::OptionValue::isValidPosition(*option, position))
            return (problem = value.toString() + " is out of the range of " + name), std::nullopt;
        memory.positions[name] = position;
    }
    // A file without patterns is accepted and leaves the map empty; a value of another type is
    // refused.
    const auto& patterns = Stompdeck::Convert::get(root, "patterns");
    if (!patterns.isVoid() && !patterns.isArray())
        return (problem = "its patterns are not a list"), std::nullopt;
    if (const auto* list = patterns.getArray())
        for (const auto& entry : *list)
        {
            Stompdeck::PatterAnimationData pattern;
            if (!readPattern(entry, pattern, problem))
                return std::nullopt;
            // Of two entries with one number the later one stays.
            memory.unsentPatterns[pattern.number] = pattern;
        }
    return memory;
}
