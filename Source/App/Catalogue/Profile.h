#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class Device;

// One preset file: a set of control values for one pedal model. Short-lived; owns its entries.
class Profile
{
public:
    // One stored control value.
    class Command
    {
    public:
        double value = 0.0;
        juce::String name;
        juce::String type; // not read for data entries
        juce::Array<int> controlvalue;
    };

    int protocol = 0;
    // The texts' initial values are also what parse() leaves when their key is absent.
    juce::String devicename;
    juce::String firmware = "0";
    juce::String software = "0";
    juce::String timestamp = "0";
    juce::String deviceid = "0x00";
    juce::StringArray modelid;
    juce::OwnedArray<Command> commands;
    juce::OwnedArray<Command> datas; // read, never written

    // Null unless json is a JSON object; the caller owns the result.
    static Profile* parse(juce::var& json);

    // Null when the file is missing, not a regular file, empty, larger than maxFileSize, not
    // UTF-8, nested deeper than Device::maxJsonDepth or not a JSON object. Preset files come
    // from anywhere, so every one of these is refused rather than half-read.
    // With refusal set, a null result leaves there why the file was refused ("it is empty").
    static Profile* loadProfile(juce::File& file, juce::String* refusal = nullptr);

    // The same checks and reading as loadProfile, on bytes already in memory.
    static Profile* parseBytes(const juce::MemoryBlock& bytes, juce::String* refusal = nullptr);

    // Writes the preset (CR LF lines, texts JSON-escaped) whole through Files::writeWhole, so a
    // failed write never touches an existing file and never leaves a partial one. True only when
    // the complete file is in place; a failure is logged with its reason.
    bool saveProfile(juce::String& path);

    // A profile for exporting the editor of the given model: its name, identifiers and model
    // identifiers, protocol 0, the application's version, the given time (default: now) as
    // seconds since 1970 UTC, and an empty firmware text. The caller adds the commands.
    static std::unique_ptr<Profile> createForExport(const Device& device,
                                                    juce::Time now = juce::Time::getCurrentTime());

    // One line each: "key":value, then a comma when comma is true, then the stream's new line.
    static void writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key, juce::String value,
                             bool comma);
    static void writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key, int value,
                             bool comma);
    static void writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key,
                             juce::StringArray value, bool comma);
    static void writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key,
                             juce::Array<int> value, bool comma);
    static void writeNewLine(std::shared_ptr<juce::OutputStream> stream, juce::String key, double value,
                             bool comma);

    static constexpr juce::int64 maxFileSize = 1024 * 1024;
};
