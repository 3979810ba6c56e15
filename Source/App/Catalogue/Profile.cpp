/*
 * Reads presets from JSON into Profile objects and writes them back out as text. Loading narrows
 * step by step: loadProfile() checks the file, parseBytes() the size and encoding, and parse() the
 * JSON shape; a failure gives null, and the first two also give a reason. Saving builds the
 * complete document in memory through the writeNewLine() overloads before the target file is
 * touched. The JSON is put together by hand, so the comma flags and the escaping in quoted() are
 * what keep it valid.
 */
#include "Catalogue/Profile.h"
#include "Catalogue/FileAccess.h"
#include "Catalogue/Device.h"
#include "Catalogue/JsonReader.h"
#include "Catalogue/StompdeckConstants.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace Stompdeck::Convert;

namespace
{
// Returns a new object that the caller has to take over. Entries of "datas" are read without a
// type, which then keeps its default.
Profile::Command* readCommand(const juce::var& json, bool withType)
{
    auto* command = new Profile::Command();
    command->name = toText(get(json, "name"));
    if (withType)
        command->type = toText(get(json, "type"));
    command->value = toDouble(get(json, "value"));
    command->controlvalue = toIntArray(get(json, "controlvalue"));
    return command;
}

// A JSON string literal: quote, backslash and control characters escaped, everything else as UTF-8.
juce::String quoted(const juce::String& text)
{
    juce::String out;
    // Room for the text and its two quotes; escapes make the string grow beyond that.
    out.preallocateBytes(text.getNumBytesAsUTF8() + 2);
    out << '"';
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            if (c < 0x20)
                out << "\\u" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 4);
            else
                out += c;
        }
    }
    out << '"';
    return out;
}

// General notation with six significant digits, independent of the C locale. JSON has no NaN or
// infinity, so those are written as numbers that read back (0 and the largest finite double).
juce::String numberText(double value)
{
    if (std::isnan(value))
        value = 0.0;
    else if (std::isinf(value))
        value = std::copysign(std::numeric_limits<double>::max(), value);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    // std::to_chars writes no terminating zero, so the length has to come from the returned
    // pointer.
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

void finishLine(juce::OutputStream& stream, bool comma)
{
    // The line ending is whatever was set on the stream, which saveProfile() does before the first
    // line.
    if (comma)
        stream << ",";
    stream << juce::newLine;
}

void writeLine(juce::OutputStream& stream, const juce::String& text)
{
    stream << text << juce::newLine;
}
} // namespace

// The caller owns the result. Only the outer shape is required: missing fields, or "commands" and
// "datas" that are not arrays, do not make it fail.
Profile* Profile::parse(juce::var& json)
{
    // Void or undefined is a file that was not JSON; any other non-object cannot be a preset.
    if (json.getDynamicObject() == nullptr)
        return nullptr;

    auto profile = std::make_unique<Profile>();
    // Absent texts keep the member defaults.
    const auto readText = [&json](const char* key, juce::String& text)
    {
        if (has(json, key))
            text = toText(get(json, key));
    };
    readText("devicename", profile->devicename);
    readText("firmware", profile->firmware);
    readText("software", profile->software);
    readText("timestamp", profile->timestamp);
    profile->protocol = toInt(get(json, "protocol"));
    readText("deviceid", profile->deviceid);
    profile->modelid = toTextArray(get(json, "modelid"));

    if (const auto* commands = get(json, "commands").getArray())
        for (const auto& command : *commands)
            profile->commands.add(readCommand(command, true));
    if (const auto* datas = get(json, "datas").getArray())
        for (const auto& data : *datas)
            profile->datas.add(readCommand(data, false));
    return profile.release();
}

namespace
{
// Lets each check report and return null in one statement; callers that want no reason pass a null
// refusal.
Profile* refuse(juce::String* refusal, const juce::String& why)
{
    if (refusal != nullptr)
        *refusal = why;
    return nullptr;
}
} // namespace

// The caller owns the result. The reason is written only on failure, so on success the refusal
// text keeps whatever it held before.
Profile* Profile::parseBytes(const juce::MemoryBlock& bytes, juce::String* refusal)
{
    if (bytes.isEmpty())
        return refuse(refusal, "it is empty");
    // Repeats the limit of loadProfile() for bytes that reach this function by another way.
    if (static_cast<juce::int64>(bytes.getSize()) > maxFileSize)
        return refuse(refusal, "it is larger than " + juce::String(maxFileSize) + " bytes");
    // The JSON reader would quietly replace bytes that are not UTF-8, but such a preset is not
    // a file this program wrote.
    if (!Stompdeck::Json::isUtf8(bytes.getData(), bytes.getSize()))
        return refuse(refusal, "it is not UTF-8 text");
    auto json = Device::parseJsonText(bytes);
    auto* profile = parse(json);
    return profile != nullptr ? profile : refuse(refusal, "it is not a JSON object");
}

Profile* Profile::loadProfile(juce::File& file, juce::String* refusal)
{
    // Only regular files: a pipe or a device would block or never end.
    struct stat info = {};
    // stat() follows links, so a link to a regular file is accepted. It has to come before the
    // read, because merely opening a pipe can block.
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return refuse(refusal, "it does not exist");
    if (!S_ISREG(info.st_mode))
        return refuse(refusal, "it is not a regular file");
    juce::MemoryBlock bytes;
    // The limit is given to the reader as well, so that an oversized file is refused there and not
    // after it has been loaded whole.
    if (!Stompdeck::Json::readFileUpTo(file, maxFileSize, bytes))
        return refuse(refusal,
                      "it cannot be read, or is larger than " + juce::String(maxFileSize) + " bytes");
    return parseBytes(bytes, refusal);
}

// Fills in only the heading fields; the lists of commands and datas are left empty for the caller.
std::unique_ptr<Profile> Profile::createForExport(const Device& device, juce::Time now)
{
    auto profile = std::make_unique<Profile>();
    profile->devicename = device.devicename;
    profile->deviceid = device.deviceid;
    profile->modelid = device.modelid;
    profile->protocol = 0;
    profile->software = Stompdeck::appVersion;
    // Whole seconds since 1970 as text: 1700000000999 milliseconds gives "1700000000".
    profile->timestamp = juce::String(now.toMilliseconds() / 1000);
    profile->firmware = {};
    return profile;
}

bool Profile::saveProfile(juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is refused before the File is made.
    if (!juce::File::isAbsolutePath(path))
        return false;
    const juce::File target(path);
    // The parent folder has to exist already; it is not created here.
    if (target.isDirectory() || !target.getParentDirectory().isDirectory())
        return false;

    // Shared because the writeNewLine() overloads take a shared pointer to the stream.
    const auto stream = std::make_shared<juce::MemoryOutputStream>();
    {
        // Has to be set before the first line, as every juce::newLine written to the stream uses
        // it.
        stream->setNewLineString("\r\n");

        writeLine(*stream, "{");
        writeNewLine(stream, "devicename", devicename, true);
        writeNewLine(stream, "firmware", firmware, true);
        writeNewLine(stream, "software", software, true);
        writeNewLine(stream, "timestamp", timestamp, true);
        writeNewLine(stream, "protocol", protocol, true);
        writeNewLine(stream, "deviceId", deviceid, true);
        writeNewLine(stream, "modelid", modelid, true);
        // The list is the last member of the object, so its closing bracket below takes no comma.
        writeLine(*stream, "\"commands\": [");
        for (int i = 0; i < commands.size(); ++i)
        {
            const auto& command = *commands.getUnchecked(i);
            writeLine(*stream, "{");
            writeNewLine(stream, "name", command.name, true);
            writeNewLine(stream, "type", command.type, true);
            writeNewLine(stream, "controlvalue", command.controlvalue, true);
            // The last member of a command, hence no comma. The value is a double and so goes
            // through numberText().
            writeNewLine(stream, "value", command.value, false);
            // JSON allows no comma after the last element, so only the commands before it get one.
            writeLine(*stream, i + 1 < commands.size() ? "}," : "}");
        }
        writeLine(*stream, "]");
        writeLine(*stream, "}");
    }
    // An empty text means success; anything else is the reason, which goes to the log while the
    // caller learns only that it failed.
    if (const auto why = Stompdeck::Files::writeWhole(target, stream->getData(), stream->getDataSize());
        why.isNotEmpty())
    {
        juce::Logger::writeToLog("Preset " + target.getFullPathName() + " could not be written: " + why);
        return false;
    }
    return true;
}

void Profile::writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key, juce::String value,
                           bool comma)
{
    *stream << quoted(key) << ":" << quoted(value);
    finishLine(*stream, comma);
}

void Profile::writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key, int value,
                           bool comma)
{
    *stream << quoted(key) << ":" << juce::String(value);
    finishLine(*stream, comma);
}

void Profile::writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key,
                           juce::StringArray value, bool comma)
{
    // An empty list is written as [""], not []. The array is passed by value, so the added entry
    // does not reach the profile's own list.
    if (value.isEmpty())
        value.add({});
    *stream << quoted(key) << ": [";
    for (int i = 0; i < value.size(); ++i)
        *stream << (i > 0 ? "," : "") << quoted(value[i]);
    *stream << "]";
    finishLine(*stream, comma);
}

void Profile::writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key,
                           juce::Array<int> value, bool comma)
{
    // An empty list is written as [0], again changing only the local copy.
    if (value.isEmpty())
        value.add(0);
    *stream << quoted(key) << ": [";
    for (int i = 0; i < value.size(); ++i)
        *stream << (i > 0 ? "," : "") << juce::String(value[i]);
    *stream << "]";
    finishLine(*stream, comma);
}

void Profile::writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key, double value,
                           bool comma)
{
    *stream << quoted(key) << ":" << numberText(value);
    finishLine(*stream, comma);
}
