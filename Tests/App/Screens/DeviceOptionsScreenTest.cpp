/*
 * Works the GENERAL page of shipped models as a user would and checks what reaches a simulated
 * pedal, what the widgets show and what is written to disk. The pedal tests call open(), then
 * openPage(), which plugs in the pedal and waits for the connection. They note the count of
 * received messages with mark(), act on a widget found by name, and compare sentSince() with the
 * expected control changes. Answers for file dialogs are queued in dialogs.files before the click
 * that needs them.
 */
#include "App/Screens/DeviceOptionsFixture.h"
#include "Support/GoldenImage.h"
#include "Support/ScreenFixture.h"
#include "Support/TempFolder.h"

#include <cstdlib>
#include <functional>

using namespace OptionsTesting;

// The GENERAL page of a shipped model in the real window, talking to a simulated pedal.
class DeviceOptionsScreen : public ScreenFixture
{
protected:
    // Not owned here. It stays null until openPage() runs, and mark() and sentSince() dereference
    // it, so they must come after that call.
    SimulatedPedal* pedal = nullptr;

    void openPage(const juce::String& modelName)
    {
        pedal = &plug(modelName);
        ASSERT_TRUE(openDevicePage());
        ASSERT_TRUE(page().general.isVisible());
        // A visible page does not prove a connection, so this also waits until the controller
        // reports a device name.
        ASSERT_TRUE(pumpUntil(
            [] { return CoreController::getInstance()->getCurrentConnectedDeviceName().isNotEmpty(); }));
    }

    template <typename Widget> Widget& widget(const juce::String& name)
    {
        auto* found = dynamic_cast<Widget*>(findByName(page().general, name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // A position in the pedal's received messages. Taken just before an action, it keeps whatever
    // was sent earlier out of sentSince().
    int mark() const { return pedal->getReceived().size(); }
    ControlChanges sentSince(int from) { return OptionsTesting::sentSince(*pedal, from); }
};

TEST_F(DeviceOptionsScreen, KnobsSwitchesAndListsPutTheirControlChangesOnThePedalsPort)
{
    open();
    openPage("KV-20");
    // Builds the action without running it, so the loop can take its mark first. The synchronous
    // notification runs the listeners before setValue() returns.
    const auto turn = [this](const char* name, double value) {
        return [this, name, value]
        { widget<juce::Slider>(name).setValue(value, juce::sendNotificationSync); };
    };
    const auto press = [this](const char* name)
    { return [this, name] { clickAndWait(widget<juce::Button>(name)); }; };
    // The steps share one page and run in order: the second press of sync expects 0 because the
    // first left it on. Tempo 200 = 1 × 128 + 72 and 300 = 2 × 128 + 44; depth is 100 × 1.27,
    // resonance 10 × 12 + 7, swing 25 × 2.
    const struct
    {
        const char* label;
        std::function<void()> action;
        ControlChanges expected;
        const char* lamp;
        int code;
    } steps[] = {
        // A 14-bit knob: the low part on the second controller first, then the high part.
        {"tempo 200", turn("tempo", 200), {{46, 72}, {14, 1}}, nullptr, 0},
        {"tempo 300", turn("tempo", 300), {{46, 44}, {14, 2}}, nullptr, 0},
        {"depth ratio", turn("depth", 100), {{12, 127}}, nullptr, 0},
        {"resonance ratio and offset", turn("resonance", 10), {{13, 127}}, nullptr, 0},
        {"division value list", turn("division", 3), {{15, 6}}, nullptr, 0},
        {"swing slider", turn("swing", 25), {{17, 50}}, nullptr, 0},
        {"clock switch on", press("sync"), {{18, 127}}, "syncled", 4},
        {"clock switch off", press("sync"), {{18, 0}}, "syncled", 0},
        {"shape list",
         [this] { widget<juce::ComboBox>("shape").setSelectedItemIndex(2, juce::sendNotificationSync); },
         {{19, 64}},
         "shapeled",
         4},
        {"engage foot-switch", press("engage"), {{102, 127}}, "engageled", 2},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.label);
        const int from = mark();
        step.action();
        EXPECT_EQ(sentSince(from), step.expected);
        if (step.lamp != nullptr)
        {
            EXPECT_EQ(widget<StompdeckLEDComponent>(step.lamp).colourCode, step.code);
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DeviceOptionsScreen, AShippedReadyMadePresetSendsItsCommandsAndData)
{
    // The list reads the presets folder of the shipped model, in the source tree it was read from.
    open();
    openPage("KV-20");
    auto& list = widget<juce::ComboBox>("presets");
    ASSERT_EQ(list.getNumItems(), 3);
    EXPECT_EQ(list.getItemText(0), "Slow-Sweep");
    // Every command in file order, changed or not (values equal to the editor's too), then the
    // data. Depth 80 × 1.27 = 101.6, resonance 6 × 12 + 7, tempo 72 on its pair, division entry 0.
    const ControlChanges expected{{7, 100}, {12, 101}, {13, 79}, {46, 72}, {14, 0},    {15, 24}, {16, 110},
                                  {17, 0},  {18, 0},   {20, 0},  {19, 0},  {102, 127}, {103, 0}};
    // A JUCE list reports no change when its selected entry is selected again. The second round
    // therefore needs the list to be left with nothing selected after a load, which is why the
    // name is read from the text for an empty selection.
    for (const char* label : {"first choice", "the same preset again"})
    {
        SCOPED_TRACE(label);
        const int from = mark();
        list.setSelectedItemIndex(0, juce::sendNotificationSync);
        pumpFor(100);
        EXPECT_EQ(sentSince(from), expected);
        EXPECT_EQ(list.getTextWhenNothingSelected(), "Slow-Sweep") << "the list still names it";
    }
    EXPECT_EQ(widget<juce::Slider>("level").getValue(), 100.0);
    EXPECT_EQ(widget<StompdeckLEDComponent>("shapeled").colourCode, 3);
    // Its data switch ENGAGE on: the foot-switch and its lamp say so, and the next click turns it off.
    EXPECT_TRUE(widget<juce::Button>("engage").getToggleState());
    EXPECT_EQ(widget<StompdeckLEDComponent>("engageled").colourCode, 2);
    const int from = mark();
    clickAndWait(widget<juce::Button>("engage"));
    EXPECT_EQ(sentSince(from), (ControlChanges{{102, 0}}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DeviceOptionsScreen, APresetRoundTripsThroughAFileOnDisk)
{
    open();
    openPage("KV-20");
    const std::pair<const char*, double> sliders[] = {{"level", 99},  {"depth", 42},   {"resonance", 3},
                                                      {"tempo", 133}, {"division", 2}, {"smooth", 64},
                                                      {"swing", 10}};
    for (const auto& [name, value] : sliders)
        widget<juce::Slider>(name).setValue(value, juce::sendNotificationSync);
    clickAndWait(widget<juce::Button>("sync"));
    clickAndWait(widget<juce::Button>("envelope"));
    widget<juce::ComboBox>("shape").setSelectedItemIndex(1, juce::sendNotificationSync);

    // File dialogs take their answers from this queue in order, so the path goes in before the
    // export click.
    const auto file = uniqueTempFolder("round-trip").getChildFile("KV-20 preset.json");
    dialogs.files.push_back(file);
    const auto before = juce::Time::getCurrentTime().toMilliseconds() / 1000;
    clickAndWait(widget<juce::Button>("export"));
    EXPECT_EQ(dialogs.shown(), juce::StringArray("Tips|Export file successfully!"));

    // The time stamp is the moment of the export; the reference holds 0 instead.
    juce::MemoryBlock bytes;
    // Read as raw bytes, the text keeps the CR LF line ends that the replacement below has to
    // match.
    ASSERT_TRUE(file.loadFileAsData(bytes));
    auto written = bytes.toString();
    const auto stamp = written.fromFirstOccurrenceOf("\"timestamp\":\"", false, false)
                           .upToFirstOccurrenceOf("\"", false, false);
    // An empty stamp would pass containsOnly(), but it reads as 0 and fails against the time taken
    // before the click.
    EXPECT_TRUE(stamp.containsOnly("0123456789") && stamp.getLargeIntValue() >= before) << stamp;
    written = written.replace("\"timestamp\":\"" + stamp + "\",\r\n", "\"timestamp\":\"0\",\r\n");
    const auto reference = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("Tests/Golden/preset-KV-20.json");
    // Setting this variable, to whatever value, overwrites the reference with the present output.
    // The comparison below then passes by construction, so look at the changed file before keeping
    // it.
    if (std::getenv("STOMPDECK_UPDATE_GOLDEN") != nullptr)
        reference.replaceWithData(written.toRawUTF8(), written.getNumBytesAsUTF8());
    juce::MemoryBlock expected;
    ASSERT_TRUE(reference.loadFileAsData(expected)) << reference.getFullPathName();
    EXPECT_EQ(written, expected.toString());

    // A fresh editor opens with what the pedal was sent; the file gives every value back, the list
    // too, in the file's order.
    page().general.setDevice(model("KV-20"));
    EXPECT_EQ(widget<juce::Slider>("level").getValue(), 99.0);
    // One answer for each of the three imports below, in order: this preset, another model's, and
    // this one again.
    dialogs.files = {
        file, juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/SD-Echo/presets/Slapback.json"), file};
    // Depth 42 × 1.27 = 53.34 is cut to 53, resonance is 3 × 12 + 7 = 43, tempo 133 = 1 × 128 + 5
    // and swing 10 × 2 = 20. Division entry 2 and shape entry 1 stand for 8 and 32.
    const ControlChanges everything{{7, 99},  {12, 53}, {13, 43},  {46, 5},  {14, 1},  {15, 8},
                                    {16, 64}, {17, 20}, {18, 127}, {19, 32}, {20, 127}};
    int from = mark();
    clickAndWait(widget<juce::Button>("import"));
    EXPECT_EQ(sentSince(from), everything);
    for (const auto& [name, value] : sliders)
        EXPECT_EQ(widget<juce::Slider>(name).getValue(), value) << name;
    EXPECT_TRUE(widget<juce::Button>("sync").getToggleState());
    EXPECT_TRUE(widget<juce::Button>("envelope").getToggleState());
    EXPECT_EQ(widget<juce::ComboBox>("shape").getSelectedItemIndex(), 1);

    // Another model's preset says so and changes nothing; the same preset again sends it all.
    const struct
    {
        const char* label;
        ControlChanges sent;
    } rows[] = {{"another model", {}}, {"second import", everything}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        from = mark();
        clickAndWait(widget<juce::Button>("import"));
        EXPECT_EQ(sentSince(from), row.sent);
        for (const auto& [name, value] : sliders)
            EXPECT_EQ(widget<juce::Slider>(name).getValue(), value) << name;
    }
    // Successful imports show no box, so the export and the refused preset make up the whole list.
    EXPECT_EQ(dialogs.shown(), juce::StringArray({"Tips|Export file successfully!",
                                                  "Error|This preset is for SD-Echo, not for KV-20."}));
}

TEST_F(DeviceOptionsScreen, ExportAddsTheJsonExtensionTheImportLooksFor)
{
    open();
    openPage("KV-20");
    const auto folder = uniqueTempFolder("no-extension");
    // The chosen name has no extension; the export must add it and leave nothing under the bare
    // name.
    dialogs.files.push_back(folder.getChildFile("my sound"));
    clickAndWait(widget<juce::Button>("export"));
    EXPECT_EQ(dialogs.shown(), juce::StringArray("Tips|Export file successfully!"));
    EXPECT_TRUE(folder.getChildFile("my sound.json").existsAsFile());
    EXPECT_FALSE(folder.getChildFile("my sound").exists());
}

// The editor's look where the device page test does not reach: the end of the KV-20 editor (its
// preset list and buttons), and SD-Fuzz, whose device page opens on its update page.
TEST_F(DeviceOptionsScreen, GeneralPagesMatchTheirGoldenImages)
{
    open();
    const struct
    {
        const char* model;
        bool scrolledToEnd;
        const char* golden;
    } rows[] = {
        {"KV-20", true, "general-page-KV-20-end"},
        {"SD-Fuzz", false, "general-page-SD-Fuzz"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.model);
        // Built without the window around it, the page is given the size that remains beside the
        // menu and above the footer.
        DeviceGeneralComponent general;
        general.setSize(width - DeviceComponent::menuWidth, height - DeviceComponent::footerHeight);
        general.setDevice(model(row.model));
        // Scrolling by the difference of the two heights brings the end of the options into view.
        // It follows setDevice(), which fills them.
        if (row.scrolledToEnd)
            general.viewport.setViewPosition(0, general.getOptions().getHeight() - general.getHeight());
        const auto result = compareWithGolden(renderComponent(general), row.golden);
        EXPECT_TRUE(result.matches) << result.message;
    }
}
