#pragma once

#include "Catalogue/JsonReader.h"

#include <juce_core/juce_core.h>

#include <memory>

#include <limits>

// One pedal model's description, read from its config.json. A read-only tree once loaded.
class Device
{
public:
    class Option
    {
    public:
        int width = 160;
        int height = 180;
        int ignorepreset = 0;
        double min = 0.0;
        double max = 10.0;
        double step = 1.0;
        double valueratio = 0.0;
        double valueconstant = 0.0;
        // Where a double-click puts a slider ("default"); NaN when the description gives none.
        double defaultvalue = std::numeric_limits<double>::quiet_NaN();
        bool editable = true;
        juce::String type;
        juce::String name;
        juce::String alias;
        // Shown after the value in the control's tooltip ("unit"); empty when the value has none.
        juce::String unit;
        juce::String event;
        juce::String linkcomponent;
        juce::Array<int> controlvalue;
        juce::StringArray keyarray;
        juce::Array<int> valuearray;
        juce::Array<int> linkvalue;
        juce::var eventparams;
        // Where the paths in eventparams start: the folder holding the model's devices folder
        // (empty for an option not read from a model folder).
        juce::File dataRoot;
    };

    class Line
    {
    public:
        int height = 200;
        juce::OwnedArray<Option> options;
    };

    class Item
    {
    public:
        juce::OwnedArray<Line> lines;
        int height = 200;
        juce::String name;
    };

    juce::String devicename;
    juce::String dfuname;
    juce::StringArray aliasname;
    juce::StringArray listpid;
    int protocol = 0;
    juce::StringArray modelid;
    juce::String deviceid;
    juce::String cloudfamily;
    juce::String cloudmodel;
    // The intro picture's bytes, read from its file inside the model folder (none: nullptr); the
    // screens decode it (Style/IntroPicture.h), so descriptions load without the graphics module.
    std::shared_ptr<const juce::MemoryBlock> introimg;
    juce::OwnedArray<Item> general;
    bool pattern = false;
    int updatemodel = 0;
    int replytimeout = 0;   // ms an update waits for each answer; 0: the default
    int bootloaderwait = 0; // ms an update waits for the boot loader's ports; 0: the default
    bool cloudupdate = true;
    bool localupdate = false;
    // The model folder the description was read from; its factory patterns are found from it.
    juce::File folder;

    // Whether a firmware update goes out without the pedal answering each message (paced by time
    // instead), and the service's version is offered whatever version the pedal reports.
    bool updatesWithoutReplies() const { return updatemodel == 1; }

    // Null when json is void or undefined (the file was not valid JSON); the caller owns the result.
    static Device* parse(juce::var& json, juce::File& folder);

    // Reads JSON text the way description files are read: what the framework's parser accepts (an
    // object or an array), bytes that are not UTF-8 replaced, and nesting deeper than maxJsonDepth
    // counted as invalid JSON (void), so no file can exhaust the stack.
    static juce::var parseJsonText(const juce::MemoryBlock& bytes);
    static juce::var parseJsonFile(const juce::File& file);
    // The same, with the reason and place when the file cannot be used.
    static Stompdeck::Json::Reading readJsonFile(const juce::File& file);

    static constexpr int maxJsonDepth = 256;
    // A description file: the shipped ones hold some kilobytes.
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;
};
