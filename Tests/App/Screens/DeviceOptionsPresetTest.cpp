/*
 * Checks how presets travel between files, the editor's widgets and the pedal, by clicking real
 * import and export buttons and by choosing from a list of ready-made presets. A Page turns a
 * short JSON description into a live editor, and small helpers build preset files to feed it. A
 * typical test queues the chooser's answer in dialogs, takes mark() before the click, then
 * compares sentSince() with the expected control changes. That order matters: the chooser takes
 * its answer during the click, and the mark separates this step's messages from earlier ones.
 * Exports are checked from the file written, and failures from the message boxes recorded.
 */
#include "App/Screens/DeviceOptionsFixture.h"
#include "Catalogue/ModelFolders.h"
#include "Catalogue/StompdeckConstants.h"
#include "Log/Common.h"
#include "Style/StompdeckLookAndFeel.h"
#include "Screens/StompdeckKickComponent.h"
#include "Support/TempFolder.h"

#include <functional>
#include <optional>

using namespace OptionsTesting;

namespace
{
// Sliders, a switch, a list, a foot-switch, a lamp, and the import and export buttons.
const juce::String controls =
    R"({"name":"gain","type":"RotarySlider","controlvalue":[20],"max":127},)"
    R"({"name":"boost","type":"Switch","controlvalue":[21],"valuearray":[0,127]},)"
    R"({"name":"mode","type":"ComboBox","controlvalue":[22],"keyarray":["A","B","C"],"valuearray":[0,64,127]},)"
    R"({"name":"stomp","type":"KickButton","controlvalue":[23]},)"
    R"({"name":"lamp","type":"LED","valuearray":[1]},)"
    R"({"name":"hidden","type":"VerticalSlider","controlvalue":[24],"max":127,"ignorepreset":1})";
// Kept apart from the controls so that a test can put the buttons on another line or page, or use
// them with no controls at all.
const juce::String buttons = R"({"name":"import","type":"TextButton","event":"import"},)"
                             R"({"name":"export","type":"TextButton","event":"export"})";

// An editor of one page.
struct Page
{
    // lines: the page's lines, joined with commas.
    explicit Page(const juce::String& lines, const juce::String& extra = {})
        : device(describe({lines}, extra))
    {
        editor.setSize(1200, 600);
        editor.setDevice(device.get());
    }
    // The two lines are joined with a comma because describe() pastes the text straight into the
    // page's "lines" array.
    Page() : Page(line(controls) + "," + line(buttons)) {}

    // The name must belong to a widget of exactly this kind on the page: the result is
    // dereferenced whatever the expectation says, which only adds the name to the failure report.
    template <typename Widget> Widget& get(const juce::String& name)
    {
        auto* widget = widgetOf<Widget>(editor, name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    // Declared before the editor on purpose: the editor is given a raw pointer to this device, and
    // members are destroyed in reverse order, so the device outlives it.
    std::unique_ptr<Device> device;
    DeviceOptionsComponent editor;
};

// Both lists are comma-joined JSON objects pasted in unescaped. Left empty, they give empty
// arrays, which is still a well-formed preset.
juce::String presetText(const juce::String& devicename, const juce::String& commands,
                        const juce::String& datas = {})
{
    return R"({"devicename":")" + devicename + R"(","commands":[)" + commands + R"(],"datas":[)" + datas +
           "]}";
}

// The value goes in without quotes, so the text must be a JSON number such as 0.5 or 1e9.
juce::String command(const juce::String& name, const juce::String& value)
{
    return R"({"name":")" + name + R"(","value":)" + value + "}";
}

// Each call asks for a temporary folder of its own, so files with the same name from different
// rows do not meet. Empty text gives an empty file, which the "empty" import row relies on.
juce::File writeFile(const juce::String& name, const juce::String& text)
{
    auto file = uniqueTempFolder("preset").getChildFile(name);
    EXPECT_TRUE(file.replaceWithText(text));
    return file;
}

// Loads the raw bytes so that the \r\n line ends in an exported file can be compared exactly.
juce::String readBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes.toString();
}

// A preset folder beside the test executable, where a "preset" list looks for one.
class PresetFolder
{
public:
    // The random part of the name keeps test runs sharing this executable folder from seeing each
    // other's presets.
    PresetFolder()
        : folder(Stompdeck::ModelFolders::executableFolder().getChildFile("editor-presets-" +
                                                                          juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~PresetFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

class DeviceOptionsEvents : public DeviceOptionsFixture
{
protected:
    // Expects exactly one box since the list was last cleared. The ASSERT guards the front() call
    // below it; on failure it leaves this helper, not the calling test.
    void expectOnlyBox(const juce::String& shown, juce::MessageBoxIconType icon)
    {
        ASSERT_EQ(dialogs.shown(), juce::StringArray(shown));
        const auto& box = dialogs.boxes.front();
        EXPECT_EQ(box.icon, icon);
        EXPECT_EQ(box.background, StompdeckLookAndFeel::fillDark);
        EXPECT_EQ(box.buttons, (std::vector<std::pair<juce::String, int>>{{"OK", 0}}));
    }
};

// Values in a preset are widget states, not control values: boost 1 is sent as 127 through
// valuearray [0,127], and mode 2 picks the third entry of [0,64,127], also 127. Out-of-range
// values are limited first, so gain 1e9 becomes 127 and mode 99 becomes the last entry.
TEST_F(DeviceOptionsEvents, ImportAppliesAPresetOfThisModelAndSendsEveryCommandInFileOrder)
{
    // A failure names the log file too.
    const auto failedBox = "Error|" + Stompdeck::withLogFileNote("Failed to import file!");
    EXPECT_TRUE(failedBox.endsWith("\n\nThe log file has the details: " +
                                   Stompdeck::Log::getLogFile().getFullPathName()));
    // Points into failedBox, which must therefore stay alive and unchanged while the rows are
    // used. The loop also compares this pointer, not the text, to recognise the failure rows.
    const char* failed = failedBox.toRawUTF8();
    const struct
    {
        const char* label;
        std::optional<juce::String> file; // none: the chooser is cancelled
        const char* box;
        // In the order the pedal must receive them, which is the order of the commands in the file
        // and not that of the widgets on the page. Zeros are listed too, since a value the widget
        // already has is still sent.
        ControlChanges expected;
    } rows[] = {
        {"cancelled", std::nullopt, nullptr, {}},
        {"missing", juce::String("<missing>"), failed, {}},
        {"not JSON", juce::String(R"({"devicename":"KV-20",)"), failed, {}},
        {"empty", juce::String(), failed, {}},
        {"not an object", juce::String("[1,2]"), failed, {}},
        {"this model",
         presetText("KV-20",
                    command("gain", "100") + "," + command("boost", "1") + "," + command("mode", "2")),
         nullptr,
         {{20, 100}, {21, 127}, {22, 127}}},
        {"values equal to the editor's",
         presetText("KV-20", command("mode", "0") + "," + command("boost", "0") + "," + command("gain", "0")),
         nullptr,
         {{22, 0}, {21, 0}, {20, 0}}},
        {"name in other case", presetText("kv-20", command("GAIN", "7")), nullptr, {{20, 7}}},
        {"another model",
         presetText("SD-Echo", command("gain", "100") + "," + command("boost", "1")),
         "Error|This preset is for SD-Echo, not for KV-20.",
         {}},
        {"half on is off",
         presetText("KV-20", command("boost", "0.5") + "," + command("gain", "5")),
         nullptr,
         {{21, 0}, {20, 5}}},
        {"kept out of exports only", presetText("KV-20", command("hidden", "50")), nullptr, {{24, 50}}},
        {"foot-switch, lamp and button",
         presetText("KV-20",
                    command("stomp", "1") + "," + command("lamp", "3") + "," + command("import", "1")),
         nullptr,
         {}},
        {"limited to the widget",
         presetText("KV-20", command("gain", "1e9") + "," + command("mode", "99")),
         nullptr,
         {{20, 127}, {22, 127}}},
        {"unknown name", presetText("KV-20", command("nothing", "3")), nullptr, {}},
        {"data without commands", presetText("KV-20", {}, R"({"controlvalue":[30],"value":1})"), nullptr, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        dialogs.boxes.clear();
        dialogs.chooserTitles.clear();
        // A new editor for each row, so values set by one import cannot carry over into the next.
        Page page;
        juce::File chosen;
        if (row.file.has_value())
        {
            // The marker text stands for a path inside a new folder where no such file was
            // created; other text, even empty, is written to a real file.
            chosen = *row.file == "<missing>" ? uniqueTempFolder("none").getChildFile("a.json")
                                              : writeFile("p.json", *row.file);
            dialogs.files.push_back(chosen);
        }
        const int from = mark();
        clickAndWait(page.get<juce::Button>("import"));
        // Also waits until messages already queued have reached the pedal, so the checks below see
        // the finished import.
        EXPECT_EQ(sentSince(from), row.expected);
        // The box points to the log, which says which file and why.
        if (row.box == failed)
        {
            // Checks the start of the log entry up to the reason, whose wording differs between
            // the failures.
            EXPECT_TRUE(Stompdeck::Log::getLogFile().loadFileAsString().contains(
                "Failed to import " + chosen.getFullPathName() + ": it "));
        }
        EXPECT_EQ(dialogs.chooserTitles, juce::StringArray("Select the .json file..."));
        if (row.box != nullptr)
            expectOnlyBox(row.box, juce::MessageBoxIconType::WarningIcon);
        else
            EXPECT_TRUE(dialogs.boxes.empty());
        // A preset may name the foot-switch and the lamp, but they must not change: the lamp keeps
        // colour 1 although one row asks for 3.
        EXPECT_FALSE(page.get<juce::Button>("stomp").getToggleState());
        EXPECT_EQ(page.get<StompdeckLEDComponent>("lamp").colourCode, 1);
    }
}

// On the second import the widgets already hold 64 and on, so sending only upon a change of value
// would leave the pedal without the preset.
TEST_F(DeviceOptionsEvents, ImportingTheSamePresetTwiceSendsItTwice)
{
    Page page;
    const auto file =
        writeFile("p.json", presetText("KV-20", command("gain", "64") + "," + command("boost", "1")));
    // One entry for each of the two choosers the loop opens.
    dialogs.files = {file, file};
    for (int i = 0; i < 2; ++i)
    {
        const int from = mark();
        clickAndWait(page.get<juce::Button>("import"));
        EXPECT_EQ(sentSince(from), (ControlChanges{{20, 64}, {21, 127}})) << i;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An event on the wrong kind of widget must open no chooser. The "EXPORT" row shows that event
// names match in any case, and the "preset" row that a button ignores the list's event.
TEST_F(DeviceOptionsEvents, EventsRunOnlyOnTheirWidgetTypes)
{
    const struct
    {
        const char* type;
        const char* event;
        int choosers;
    } rows[] = {
        {"TextButton", "import", 1}, {"TextButton", "EXPORT", 1}, {"TextButton", "preset", 0},
        {"Switch", "import", 0},     {"KickButton", "export", 0}, {"RotarySlider", "import", 0},
        {"ComboBox", "export", 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.type) + " " + row.event);
        dialogs.chooserTitles.clear();
        // The keyarray is given to all types, though it is there for the list, which needs a
        // second entry to select below.
        Page page(line(R"({"name":"w","type":")" + juce::String(row.type) + R"(","event":")" + row.event +
                       R"(","keyarray":["A","B"]})"));
        auto* widget = page.editor.items[0]->findWidget("w");
        ASSERT_NE(widget, nullptr);
        // The button branch covers the text button, the switch and the foot-switch; the slider and
        // the list are changed with a synchronous notification, so their listeners have run before
        // the check.
        if (auto* button = dynamic_cast<juce::Button*>(widget))
            clickAndWait(*button);
        else if (auto* slider = dynamic_cast<juce::Slider*>(widget))
            slider->setValue(3, juce::sendNotificationSync);
        else if (auto* list = dynamic_cast<juce::ComboBox*>(widget))
            list->setSelectedItemIndex(1, juce::sendNotificationSync);
        EXPECT_EQ(dialogs.chooserTitles.size(), row.choosers);
        // No file was queued, so a chooser that does open counts as cancelled, and cancelling
        // shows no box.
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// The foot-switch, the lamp, the buttons and the slider marked ignorepreset must be absent from
// the file, even though two of them are given new values here.
TEST_F(DeviceOptionsEvents, ExportWritesTheSlidersSwitchesAndListsOfThePage)
{
    Page page(line(controls) + "," + line(buttons), R"("deviceid":"3",)");
    page.get<juce::Slider>("gain").setValue(100, juce::dontSendNotification);
    page.get<juce::Button>("boost").setToggleState(true, juce::dontSendNotification);
    page.get<juce::Slider>("hidden").setValue(50, juce::dontSendNotification);
    page.get<juce::ComboBox>("mode").setSelectedItemIndex(2, juce::dontSendNotification);
    page.get<juce::Button>("stomp").setToggleState(true, juce::dontSendNotification);

    const auto chosen = uniqueTempFolder("export").getChildFile("mine.preset");
    // The extension is added, not swapped: "mine.preset" becomes "mine.preset.json".
    const auto target = chosen.getSiblingFile("mine.preset.json");
    dialogs.files.push_back(chosen);
    // The file's timestamp is in whole seconds, so the clock is cut to seconds on both sides of
    // the click and the stamp may equal either bound.
    const auto before = juce::Time::getCurrentTime().toMilliseconds() / 1000;
    clickAndWait(page.get<juce::Button>("export"));
    const auto after = juce::Time::getCurrentTime().toMilliseconds() / 1000;
    expectOnlyBox("Tips|Export file successfully!", juce::MessageBoxIconType::InfoIcon);

    auto written = readBytes(target);
    // The stamp is taken from the file and put into the expected text, so that everything else can
    // be compared byte for byte.
    const auto stamp = written.fromFirstOccurrenceOf("\"timestamp\":\"", false, false)
                           .upToFirstOccurrenceOf("\"", false, false);
    EXPECT_GE(stamp.getLargeIntValue(), before);
    EXPECT_LE(stamp.getLargeIntValue(), after);
    // The switch is written as 1 and the list as index 2, not as the 127 either would send; import
    // maps them back through valuearray. The last command has no comma after it.
    const juce::String expected = "{\r\n"
                                  "\"devicename\":\"KV-20\",\r\n"
                                  "\"firmware\":\"\",\r\n"
                                  "\"software\":\"" +
                                  Stompdeck::appVersion + "\",\r\n" + "\"timestamp\":\"" + stamp +
                                  "\",\r\n"
                                  "\"protocol\":0,\r\n"
                                  "\"deviceId\":\"3\",\r\n"
                                  "\"modelid\": [\"\"],\r\n"
                                  "\"commands\": [\r\n"
                                  "{\r\n\"name\":\"gain\",\r\n\"type\":\"RotarySlider\",\r\n"
                                  "\"controlvalue\": [20],\r\n\"value\":100\r\n},\r\n"
                                  "{\r\n\"name\":\"boost\",\r\n\"type\":\"Switch\",\r\n"
                                  "\"controlvalue\": [21],\r\n\"value\":1\r\n},\r\n"
                                  "{\r\n\"name\":\"mode\",\r\n\"type\":\"ComboBox\",\r\n"
                                  "\"controlvalue\": [22],\r\n\"value\":2\r\n}\r\n"
                                  "]\r\n"
                                  "}\r\n";
    EXPECT_EQ(written, expected);
}

TEST_F(DeviceOptionsEvents, ExportReportsWhereItCouldNotWrite)
{
    const auto folder = uniqueTempFolder("export");
    const auto failedBox = "Error|" + Stompdeck::withLogFileNote("Failed to export file!");
    // Points into failedBox, which has to outlive the rows.
    const char* failed = failedBox.toRawUTF8();
    const struct
    {
        const char* label;
        std::optional<juce::File> target;
        const char* box;
    } rows[] = {
        {"cancelled", std::nullopt, nullptr},
        {"missing folder", folder.getChildFile("none/p.json"), failed},
        {"a folder", folder, failed},
        {"new file", folder.getChildFile("p.json"), "Tips|Export file successfully!"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        dialogs.boxes.clear();
        Page page;
        if (row.target.has_value())
            dialogs.files.push_back(*row.target);
        clickAndWait(page.get<juce::Button>("export"));
        if (row.box == nullptr)
        {
            EXPECT_TRUE(dialogs.boxes.empty());
            continue;
        }
        expectOnlyBox(row.box, juce::String(row.box).startsWith("Error")
                                   ? juce::MessageBoxIconType::WarningIcon
                                   : juce::MessageBoxIconType::InfoIcon);
    }
    EXPECT_TRUE(folder.isDirectory());
    // Only the last row leaves a file directly in the folder; the failed attempts add none.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
}

// Values are written with six significant digits: 1234567 becomes 1.23457e+06, which reads back as
// 1234570. The slider has no controlvalue, and that is written as [0].
TEST_F(DeviceOptionsEvents, ExportedValuesKeepSixDigitsAndReadBack)
{
    const auto lines =
        line(R"({"name":"big","type":"RotarySlider","max":10000000},{"name":"none","type":"LED"})") + "," +
        line(buttons);
    Page first(lines);
    first.get<juce::Slider>("big").setValue(1234567, juce::dontSendNotification);
    const auto file = uniqueTempFolder("export").getChildFile("big.json");
    // The first entry answers the export and the second the import. The name already ends in
    // .json, so it is used unchanged.
    dialogs.files = {file, file};
    clickAndWait(first.get<juce::Button>("export"));
    const auto text = readBytes(file);
    EXPECT_TRUE(text.contains("\"controlvalue\": [0],\r\n\"value\":1.23457e+06\r\n")) << text;

    Page second(lines);
    clickAndWait(second.get<juce::Button>("import"));
    // Lets the message loop run a little before the slider is read.
    pumpFor(20);
    EXPECT_EQ(second.get<juce::Slider>("big").getValue(), 1234570.0);

    // Outside an editor a page has no one to collect for: it writes no commands.
    DeviceOptionsItemComponent alone(first.device.get(), first.device->general[0]);
    widgetOf<juce::Slider>(alone, "big")->setValue(5, juce::dontSendNotification);
    dialogs.files = {file};
    clickAndWait(*widgetOf<juce::Button>(alone, "export"));
    // The same file held a command before, so this also shows that an export replaces the old
    // content.
    EXPECT_TRUE(readBytes(file).contains("\"commands\": [\r\n]\r\n}\r\n"));

    // Nothing to collect: the list of commands is empty.
    Page onlyButtons(line(buttons));
    dialogs.files = {file};
    clickAndWait(onlyButtons.get<juce::Button>("export"));
    EXPECT_TRUE(readBytes(file).contains("\"commands\": [\r\n]\r\n}\r\n"));
}

// The buttons sit on the second page, yet the export must include the slider of the first, in page
// order, and the import must reach it again.
TEST_F(DeviceOptionsEvents, TheEditorExportsAndImportsEveryPage)
{
    auto device = describe({line(R"({"name":"a","type":"RotarySlider","controlvalue":[20],"max":127})"),
                            line(R"({"name":"b","type":"Switch","controlvalue":[21]},)" + buttons)});
    DeviceOptionsComponent editor;
    editor.setSize(1200, 600);
    editor.setDevice(device.get());
    editor.firmware = "2.0.1";
    widgetOf<juce::Slider>(editor, "a")->setValue(3, juce::dontSendNotification);
    widgetOf<juce::Button>(editor, "b")->setToggleState(true, juce::dontSendNotification);
    const auto file = uniqueTempFolder("export").getChildFile("all.json");
    dialogs.files = {file, file};
    clickAndWait(*widgetOf<juce::Button>(editor, "export"));
    const auto text = readBytes(file);
    EXPECT_TRUE(text.contains("\"firmware\":\"2.0.1\""));
    EXPECT_LT(text.indexOf("\"name\":\"a\""), text.indexOf("\"name\":\"b\""));

    // Setting the device again puts the widgets back to their defaults, so the 3 found after the
    // import can come only from the file.
    editor.setDevice(device.get());
    EXPECT_EQ(widgetOf<juce::Slider>(editor, "a")->getValue(), 0.0);
    const int from = mark();
    clickAndWait(*widgetOf<juce::Button>(editor, "import"));
    // The switch has no valuearray here, so on is sent as plain 1.
    EXPECT_EQ(sentSince(from), (ControlChanges{{20, 3}, {21, 1}}));
    EXPECT_EQ(widgetOf<juce::Slider>(editor, "a")->getValue(), 3.0);
}

TEST_F(DeviceOptionsEvents, ChoosingAReadyMadePresetAppliesItAndSendsItsData)
{
    PresetFolder presets;
    const auto commands = command("gain", "10") + "," + command("boost", "1");
    // The entry with two controls is split into seven-bit halves: 300 is 2 * 128 + 44, so control
    // 63 gets the low part 44 first and control 31 then gets the high part 2. The entry named b
    // has no control and sends nothing.
    const auto datas = R"({"name":"a","controlvalue":[30],"value":5},{"name":"b","value":9},)"
                       R"({"name":"c","controlvalue":[31,63],"value":300})";
    // The leading digits fix the order in the list, so files 1 to 3 are entries 0 to 2; the text
    // file must not appear.
    presets.folder.getChildFile("1-good.json").replaceWithText(presetText("KV-20", commands, datas));
    presets.folder.getChildFile("2-other.json").replaceWithText(presetText("SD-Echo", commands, datas));
    presets.folder.getChildFile("3-broken.json").replaceWithText("{");
    presets.folder.getChildFile("4-notes.txt").replaceWithText("not a preset");

    const struct
    {
        int entry;
        ControlChanges expected;
        // Null means no box. "Error|\n" is a marker for the import failure text, which is built at
        // run time and filled in below.
        const char* box;
    } rows[] = {
        // The commands in file order, then the data (the one without controls skipped).
        {0, {{20, 10}, {21, 127}, {30, 5}, {63, 44}, {31, 2}}, nullptr},
        {1, {}, "Error|This preset is for SD-Echo, not for KV-20."},
        // Unreadable: the import error box, and the list does not show it as chosen.
        {2, {}, "Error|\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.entry);
        // The path is just the folder's name, looked up beside the executable. The controls share
        // the line so that the preset's commands have widgets to act on.
        Page page(line(R"({"name":"presets","type":"ComboBox","event":"preset","eventparams":{"path":")" +
                       presets.folder.getFileName() + R"("}},)" + controls));
        auto& list = page.get<juce::ComboBox>("presets");
        ASSERT_EQ(list.getNumItems(), 3) << "only the .json files";
        dialogs.boxes.clear();
        const int from = mark();
        list.setSelectedItemIndex(row.entry, juce::sendNotificationSync);
        EXPECT_EQ(sentSince(from), row.expected);
        // A null box becomes an empty string, which the check below turns into an empty list of
        // boxes.
        const auto box = juce::String(row.box) == "Error|\n"
                             ? "Error|" + Stompdeck::withLogFileNote("Failed to import file!")
                             : juce::String(row.box);
        EXPECT_EQ(dialogs.shown(), box.isNotEmpty() ? juce::StringArray(box) : juce::StringArray());
        if (row.entry == 2)
        {
            // Id 0 is how a JUCE combo box says that nothing is selected.
            EXPECT_EQ(list.getSelectedId(), 0);
            EXPECT_EQ(list.getText(), "");
        }
    }
}
