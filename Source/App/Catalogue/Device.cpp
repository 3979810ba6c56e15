/*
 * Builds a pedal model's description tree from its JSON: pages hold lines, and lines hold options.
 * Reading and parsing come first, under a size and a nesting limit, and the resulting value is
 * then walked from the top down, with defaults standing in for missing keys. The intro picture is
 * loaded on the way, and its failure does not stop the description from loading. Once the tree is
 * complete, a last pass gives the options the folder their paths start from.
 */
#include "Catalogue/Device.h"
#include "Catalogue/ControlType.h"
#include "Catalogue/FileAccess.h"
#include "Catalogue/ModelFolders.h"
#include "Catalogue/JsonReader.h"

#include <climits>
#include <cstdlib>

using namespace Stompdeck::Convert;

namespace
{
bool isTrueText(const juce::var& value)
{
    return toText(value).equalsIgnoreCase("true");
}

juce::String realPath(const juce::File& file)
{
    // realpath follows links, removes ".." and needs the file to exist. It writes up to PATH_MAX
    // bytes, hence the buffer's size. Failure becomes an empty text, which the caller must treat
    // as a refusal.
    char buffer[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8(buffer);
}

// A picture larger than this is refused unread.
constexpr juce::int64 maxIntroImageBytes = 16 * 1024 * 1024;

// The picture must lie inside the model folder: no absolute paths, no "..", no links leading out.
std::shared_ptr<const juce::MemoryBlock> loadIntroImage(const juce::String& name, const juce::File& folder)
{
    // getChildFile takes an absolute path as it stands and would ignore the folder.
    if (juce::File::isAbsolutePath(name) || name.startsWithChar('~'))
        return {};
    // Backslashes count as separators for this test only, so "art\..\x.png" is refused too; the
    // lookup below uses the name unchanged.
    auto parts = juce::StringArray::fromTokens(name.replaceCharacter('\\', '/'), "/", "");
    if (parts.contains(".."))
        return {};

    const auto file = folder.getChildFile(name);
    // Both sides are resolved, so a link inside the folder is judged by where it leads, and a
    // folder reached through a link still matches its own files. The added "/" matters: without
    // it, folder "/m/a" would also accept "/m/ab/x.png".
    const auto folderPath = realPath(folder);
    const auto filePath = realPath(file);
    if (folderPath.isEmpty() || filePath.isEmpty() || !filePath.startsWith(folderPath + "/"))
        return {};
    // The resolved path that passed the test is the one read, not the name. An unreadable,
    // oversized or empty file gives null, the same as no picture.
    auto bytes = std::make_shared<juce::MemoryBlock>();
    if (Stompdeck::Files::readUpTo(juce::File(filePath), maxIntroImageBytes, *bytes) !=
            Stompdeck::Files::ReadProblem::none ||
        bytes->isEmpty())
        return {};
    return bytes;
}

Device::Option* parseOption(const juce::var& json, int rowHeight)
{
    // The caller takes ownership by adding the result to its line's options.
    auto* option = new Device::Option();
    option->name = toText(get(json, "name"));
    option->type = toText(get(json, "type"));
    option->alias = toText(get(json, "alias"));

    if (get(json, "controlvalue").isArray())
        option->controlvalue = toIntArray(get(json, "controlvalue"));
    if (get(json, "keyarray").isArray())
        option->keyarray = toTextArray(get(json, "keyarray"));
    if (get(json, "valuearray").isArray())
        option->valuearray = toIntArray(get(json, "valuearray"));

    // Null for an unlisted type, which then gets the general default size.
    const auto* type = Stompdeck::ControlType::find(option->type);
    if (has(json, "width"))
        option->width = toInt(get(json, "width"));
    else
        option->width = type != nullptr ? type->width : Stompdeck::ControlType::defaultWidth;

    // A stated height is taken as it is; only a default is fitted to the row. In a row of 100 a
    // rotary slider gets 100 rather than 180, while a combo box keeps its 30.
    if (has(json, "height"))
        option->height = toInt(get(json, "height"));
    else
        option->height =
            juce::jmin(rowHeight, type != nullptr ? type->height : Stompdeck::ControlType::defaultHeight);

    if (has(json, "min"))
        option->min = toDouble(get(json, "min"));
    if (has(json, "max"))
        option->max = toDouble(get(json, "max"));
    if (has(json, "step"))
        option->step = toDouble(get(json, "step"));
    option->ignorepreset = toInt(get(json, "ignorepreset"));
    if (has(json, "editable"))
        option->editable = isTrueText(get(json, "editable"));
    if (has(json, "valueratio"))
        option->valueratio = toDouble(get(json, "valueratio"));
    if (has(json, "valueconstant"))
        option->valueconstant = toDouble(get(json, "valueconstant"));
    option->unit = toText(get(json, "unit"));
    // Left untouched when missing, so the field stays NaN and a stated default of 0 can be told
    // from none.
    if (has(json, "default"))
        option->defaultvalue = toDouble(get(json, "default"));
    option->linkcomponent = toText(get(json, "linkcomponent"));
    if (get(json, "linkvalue").isArray())
        option->linkvalue = toIntArray(get(json, "linkvalue"));
    option->event = toText(get(json, "event"));
    if (has(json, "eventparams"))
        option->eventparams = get(json, "eventparams");
    return option;
}

int heightOr200(const juce::var& json)
{
    // 200 applies only when the key is missing; a height that is present but not a number gives 0.
    return has(json, "height") ? toInt(get(json, "height")) : 200;
}

Device::Item* parseItem(const juce::var& json)
{
    auto* item = new Device::Item();
    item->name = toText(get(json, "name"));
    item->height = heightOr200(json);

    if (const auto* lines = get(json, "lines").getArray())
    {
        for (const auto& lineJson : *lines)
        {
            auto* line = item->lines.add(new Device::Line());
            const int rowHeight = heightOr200(lineJson);
            // A line is no taller than its page: a row of 300 on a page of 150 becomes 150. The
            // options are still measured against the row's own 300.
            line->height = juce::jmin(rowHeight, item->height);
            if (const auto* options = get(lineJson, "options").getArray())
                for (const auto& optionJson : *options)
                    line->options.add(parseOption(optionJson, rowHeight));
        }
    }
    return item;
}
} // namespace

Device* Device::parse(juce::var& json, juce::File& folder)
{
    if (json.isVoid() || json.isUndefined())
        return nullptr;

    // Owns the partly built tree until release hands it to the caller.
    auto device = std::make_unique<Device>();
    device->devicename = toText(get(json, "devicename"));
    device->dfuname = toText(get(json, "dfuname"));
    device->deviceid = toText(get(json, "deviceid"));
    device->protocol = toInt(get(json, "protocol"));
    device->updatemodel = toInt(get(json, "updatemodel"));
    // Negative times are raised to 0, which stands for the default wait.
    device->replytimeout = juce::jmax(0, toInt(get(json, "replytimeout")));
    device->bootloaderwait = juce::jmax(0, toInt(get(json, "bootloaderwait")));
    device->cloudfamily = toText(get(json, "cloudfamily"));
    device->cloudmodel = toText(get(json, "cloudmodel"));

    // A refused picture leaves introimg null and the rest of the description still loads.
    const auto intro = toText(get(json, "introimg"));
    if (intro.isNotEmpty())
        device->introimg = loadIntroImage(intro, folder);

    device->aliasname = toTextArray(get(json, "aliasname"));
    device->listpid = toTextArray(get(json, "listpid"));
    device->modelid = toTextArray(get(json, "modelid"));

    if (const auto* pages = get(json, "general").getArray())
        for (const auto& page : *pages)
            device->general.add(parseItem(page));

    // The framework counts arrays as objects too; only a real JSON object enables patterns.
    device->pattern = get(json, "pattern").getDynamicObject() != nullptr;

    // Without an "update" object this is void, has answers false for both keys, and the model gets
    // cloud updates on and local ones off.
    const auto& update = get(json, "update");
    device->cloudupdate = has(update, "cloudupdate") ? isTrueText(get(update, "cloudupdate")) : true;
    device->localupdate = has(update, "localupdate") ? isTrueText(get(update, "localupdate")) : false;

    device->folder = folder;
    // Done here because parseOption is not given the folder.
    for (auto* page : device->general)
        for (auto* line : page->lines)
            for (auto* option : line->options)
                option->dataRoot = Stompdeck::ModelFolders::dataRootOf(folder);
    return device.release();
}

juce::var Device::parseJsonText(const juce::MemoryBlock& bytes)
{
    return Stompdeck::Json::parse(bytes.getData(), bytes.getSize(), maxJsonDepth);
}

juce::var Device::parseJsonFile(const juce::File& file)
{
    // Drops the error's reason and place; use readJsonFile where they have to be shown.
    return readJsonFile(file).value;
}

Stompdeck::Json::Reading Device::readJsonFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (const auto problem = Stompdeck::Files::readUpTo(file, maxFileBytes, bytes);
        problem != Stompdeck::Files::ReadProblem::none)
    {
        // Nothing was parsed, so only the error is filled in. It is described with the same limit
        // the read used, so the two must change together.
        Stompdeck::Json::Reading unreadable;
        unreadable.error = Stompdeck::Files::describe(problem, maxFileBytes);
        return unreadable;
    }
    return Stompdeck::Json::read(bytes.getData(), bytes.getSize(), maxJsonDepth);
}
