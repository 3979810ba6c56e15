/*
 * Checks what the application remembers of a pedal: the values it sent or received, shown again
 * after the page was left and the pedal unplugged, with a dash for those it does not know. The
 * tests move controls on the page of a simulated KV-20, or let the pedal send, and compare the
 * widgets with the control changes that arrived at the pedal. openPage sets the pedal that the
 * other helpers use, so it has to run first. Later tests do the same for unsent pattern edits,
 * chooser folders and the last tab.
 */
#include "App/Screens/DeviceOptionsFixture.h"
#include "Log/UserFolders.h"
#include "Support/PatternGrid.h"
#include "Support/ScreenFixture.h"
#include "Support/TempFolder.h"

using namespace OptionsTesting;
using namespace PatternGrid;

// The pages of a shipped KV-20 in the real window: what they show of what the pedal holds.
class PedalMemoryScreen : public ScreenFixture
{
protected:
    SimulatedPedal* pedal = nullptr;

    // tweak is handed to plug to change the options of the simulated pedal. A failed ASSERT in
    // here ends this helper, not the test that called it.
    void openPage(const std::function<void(SimulatedPedal::Options&)>& tweak = {})
    {
        pedal = &plug("KV-20", {}, tweak);
        ASSERT_TRUE(openDevicePage());
        // Waits for the controller to name the pedal as well as for the page, so that controls
        // moved next have a connection to go to.
        ASSERT_TRUE(pumpUntil(
            [] { return CoreController::getInstance()->getCurrentConnectedDeviceName().isNotEmpty(); }));
    }

    // Unplugged until the carousel has no tile, then plugged in again on new ports.
    void replug()
    {
        // Without the wait for zero tiles, the old tile could still be there and openDevicePage
        // could act on the pedal that has just gone.
        pedal->unplug();
        ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
        pedal->plugIn();
        ASSERT_TRUE(openDevicePage());
    }

    // Searches the GENERAL page by component name. Widget must be the control's real type: a wrong
    // name and a wrong type both give null, reported with the name.
    template <typename Widget> Widget& widget(const juce::String& name)
    {
        auto* found = dynamic_cast<Widget*>(findByName(page().general, name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Goes through the slider's own text function, because an unknown value shows only there:
    // getValue returns a number even while the text is a dash.
    juce::String textOf(const char* name)
    {
        auto& slider = widget<juce::Slider>(name);
        return slider.getTextFromValue(slider.getValue());
    }

    // A position in the list of messages the pedal has received. Take it before an action and pass
    // it to sentSince to get the control changes that came after.
    int mark() const { return pedal->getReceived().size(); }
    // The qualified name is needed, as this member hides the free function of the same name.
    ControlChanges sentSince(int from) { return OptionsTesting::sentSince(*pedal, from); }
};

TEST_F(PedalMemoryScreen, ThePageOpensWithWhatThePedalWasSentAndUnknownForTheRest)
{
    open();
    openPage();
    const auto dash = juce::String::fromUTF8("\xe2\x80\x93");
    EXPECT_EQ(textOf("level"), dash) << "never sent";
    // 0 is JUCE's id for no selection, so the dash is placeholder text and not an item of the
    // list.
    EXPECT_EQ(widget<juce::ComboBox>("shape").getSelectedId(), 0);
    EXPECT_EQ(widget<juce::ComboBox>("shape").getTextWhenNothingSelected(), dash);
    // The synchronous notification runs the listeners before setValue returns, so the text can be
    // checked on the next line.
    widget<juce::Slider>("level").setValue(40, juce::sendNotificationSync);
    EXPECT_EQ(textOf("level"), "40") << "known once moved";
    clickAndWait(widget<juce::Button>("sync"));
    widget<juce::ComboBox>("shape").setSelectedItemIndex(2, juce::sendNotificationSync);

    click(page().menu.back);
    ASSERT_TRUE(onCarousel());
    replug();
    // The three controls set above come back; depth was never moved and stays a dash. Item index 2
    // counts from 0 and returns as "High Pass".
    EXPECT_EQ(widget<juce::Slider>("level").getValue(), 40.0);
    EXPECT_EQ(textOf("level"), "40");
    EXPECT_TRUE(widget<juce::Button>("sync").getToggleState());
    EXPECT_EQ(widget<StompdeckLEDComponent>("syncled").colourCode, 4) << "the lamp follows what is known";
    EXPECT_EQ(widget<juce::ComboBox>("shape").getText(), "High Pass");
    EXPECT_EQ(widget<StompdeckLEDComponent>("shapeled").colourCode, 4);
    EXPECT_EQ(textOf("depth"), dash);

    // The first touch of an unknown knob sends where it goes, nothing else.
    const int from = mark();
    widget<juce::Slider>("depth").setValue(10, juce::sendNotificationSync);
    // A single pair, controller 12 with value 12. The second 12 is what knob position 10 is sent
    // as, so depth is scaled on its way, while level sends 40 as 40.
    EXPECT_EQ(sentSince(from), (ControlChanges{{12, 12}}));
}

TEST_F(PedalMemoryScreen, APedalsControlChangeMovesItsKnobAndNothingIsSentBack)
{
    open();
    openPage();
    const int from = mark();
    pedalPorts.back()->send(juce::MidiMessage::controllerEvent(1, 7, 50));
    pedalPorts.back()->send(juce::MidiMessage::controllerEvent(1, 102, 127));
    ASSERT_TRUE(pumpUntil([&] { return widget<juce::Slider>("level").getValue() == 50.0; }));
    ASSERT_TRUE(pumpUntil([&] { return widget<StompdeckLEDComponent>("engageled").colourCode == 2; }));
    EXPECT_EQ(textOf("level"), "50");
    // Moving a widget for a received value must not set off the usual sending, or the pedal would
    // get its own changes back.
    EXPECT_TRUE(sentSince(from).empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PedalMemoryScreen, SendAllAsksOnceThenSendsEveryControlInOrder)
{
    open();
    openPage();
    widget<juce::Slider>("level").setValue(40, juce::sendNotificationSync);
    sentSince(0); // until it has reached the pedal
    auto& sendAll = page().general.getOptions().sendAllButton;

    dialogs.answers.push_back({0, {}}); // Cancel
    int from = mark();
    click(sendAll);
    EXPECT_TRUE(sentSince(from).empty());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Send all");

    dialogs.answers.push_back({1, {}}); // Send
    from = mark();
    click(sendAll);
    // Level goes out as the 40 set above, and controls never touched go out too, such as depth as
    // {12, 0}. 46 stands between 13 and 14, so the order is not that of the controller numbers.
    EXPECT_EQ(sentSince(from), (ControlChanges{{7, 40},
                                               {12, 0},
                                               {13, 7},
                                               {46, 40},
                                               {14, 0},
                                               {15, 24},
                                               {16, 0},
                                               {17, 0},
                                               {18, 0},
                                               {19, 0},
                                               {20, 0},
                                               {102, 0},
                                               {103, 0}}));
    // The boxes are not cleared in between: one is from the cancelled click and one from this, so
    // each click asked once.
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(textOf("depth"), "0") << "sent, so known";
    EXPECT_EQ(widget<juce::ComboBox>("shape").getText(), "Low Pass");
}

// SEND, then the pedal goes before it answers: the carousel says so, and the pattern page shows
// the edits again when the pedal comes back.
TEST_F(PedalMemoryScreen, AnUnplugBeforeThePatternIsConfirmedSaysSoAndTheEditsComeBack)
{
    open();
    // With replies a minute late, none can arrive during the short waits below, so the pattern is
    // still unconfirmed when the pedal goes.
    openPage([](SimulatedPedal::Options& o) { o.replyLatencyMs = 60000; });
    click(page().menu.pattern);
    pumpFor(200);
    clickInWindow(page().pattern.grid, centreOf(0, 7), juce::ModifierKeys::leftButtonModifier);
    clickInWindow(page().pattern.grid, centreOf(5, 7), juce::ModifierKeys::rightButtonModifier);
    const auto edited = contentOf(page().pattern.grid);
    dialogs.answers.push_back({1, {}}); // "Continue"
    click(page().pattern.sendButton);
    pumpFor(100);

    pedal->unplug();
    ASSERT_TRUE(pumpUntil([&] { return onCarousel(); }));
    // The note counts patterns from 1 and getPatternNumber from 0: "pattern 2" here is the number
    // 1 checked below.
    EXPECT_EQ(carousel().getNote().getText(), "KV-20 was unplugged before it confirmed pattern 2.");
    EXPECT_TRUE(carousel().getNote().isVisible());

    pedal->plugIn();
    ASSERT_TRUE(openDevicePage());
    EXPECT_FALSE(carousel().getNote().isVisible());
    click(page().menu.pattern);
    pumpFor(200);
    EXPECT_EQ(contentOf(page().pattern.grid), edited) << describe(contentOf(page().pattern.grid));
    EXPECT_EQ(page().pattern.getPatternNumber(), 1);

    // Still not sent, so BACK asks first; left, the edits go with the grid.
    dialogs.boxes.clear();
    dialogs.answers.push_back({1, {}}); // "Discard"
    click(page().menu.back);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, DevicePatternComponent::discardTitle);
    pedal->unplug();
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
    EXPECT_FALSE(carousel().getNote().isVisible()) << "no open pedal was unplugged";
    pedal->plugIn();
    ASSERT_TRUE(openDevicePage());
    click(page().menu.pattern);
    pumpFor(200);
    // Discarding has to drop the remembered edits as well as the grid, or they would return here
    // as they did after the first unplug.
    EXPECT_NE(contentOf(page().pattern.grid), edited);
}

// Each chooser opens where it last went; a folder since removed is not offered.
TEST_F(PedalMemoryScreen, EachChooserOpensInTheFolderItLastWentTo)
{
    open();
    openPage();
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto presets = uniqueTempFolder("presets");
    // Each entry answers one chooser: the export gets mine.json, the import an empty file, which
    // picks nothing. Both share one remembered folder, so the import must start where the export
    // went.
    dialogs.files = {presets.getChildFile("mine.json"), {}};
    click(widget<juce::Button>("export"));
    dialogs.boxes.clear();
    click(widget<juce::Button>("import"));
    ASSERT_EQ(dialogs.chooserStarts.size(), 2u);
    EXPECT_EQ(dialogs.chooserStarts[0], home) << "at first, the home folder";
    EXPECT_EQ(dialogs.chooserStarts[1], presets);

    const auto images = uniqueTempFolder("images");
    click(page().menu.update);
    // The update page remembers a folder of its own, so it first starts at home although presets
    // was used before. Nothing creates none.syx, yet its folder is kept.
    dialogs.files = {images.getChildFile("none.syx"), {}};
    click(page().update.fileButton);
    dialogs.boxes.clear();
    click(page().update.fileButton);
    // chooserStarts runs on through the whole test: 0 and 1 were export and import, 2 and 3 are
    // the two clicks on the file button.
    EXPECT_EQ(dialogs.chooserStarts[2], home);
    EXPECT_EQ(dialogs.chooserStarts[3], images);

    ASSERT_TRUE(presets.deleteRecursively());
    click(page().menu.general);
    click(widget<juce::Button>("import"));
    EXPECT_EQ(dialogs.chooserStarts.back(), home) << "gone: the home folder again";

    // Kept in the state folder for the next run.
    CoreController::getInstance()->flushMemory(true);
    // The flush has to come first, as this reads the file from disk. Besides the folders it holds
    // the last tab of the model: GENERAL, the menu button clicked last.
    const auto kept = Stompdeck::UserFolders::places().state.getChildFile("window.json").loadFileAsString();
    EXPECT_TRUE(kept.contains(images.getFullPathName())) << kept;
    EXPECT_TRUE(kept.contains("\"KV-20\": \"GENERAL\"")) << kept;
}
