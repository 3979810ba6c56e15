/*
 * Runs the controller against simulated pedals on virtual ports and checks what it remembers:
 * setting positions by model and pedal, a pattern not yet confirmed, and the window's tab and
 * bounds. A test plugs a pedal, chooses it once the controller lists it, then sends through the
 * controller or from the pedal's ports. Results are read from the controller, the receiver's
 * recorded moves, the messages the pedal got, the files and the log. Plugging, unplugging and MIDI
 * take effect while messages are pumped, so each such step is followed by a wait for its effect.
 */
#include "Catalogue/OptionValue.h"
#include "Log/UserFolders.h"
#include "Support/ControllerFixture.h"

namespace
{
// The caller owns the parsed model. It comes from the shipped config.json, so the control numbers
// and start positions expected below change with that file.
std::unique_ptr<Device> shippedKv20()
{
    auto json =
        Device::parseJsonFile(juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices/KV-20/config.json"));
    juce::File folder;
    return std::unique_ptr<Device>(Device::parse(json, folder));
}

// The control changes among what the pedal received, as (number, value).
std::vector<std::pair<int, int>> controlChanges(const juce::Array<juce::MidiMessage>& received)
{
    std::vector<std::pair<int, int>> changes;
    for (const auto& message : received)
        if (message.isController())
            changes.emplace_back(message.getControllerNumber(), message.getControllerValue());
    return changes;
}
} // namespace

// The real controller with the shipped KV-20's description: the memory is kept by model and pedal.
class ControllerMemory : public ControllerFixture
{
protected:
    std::unique_ptr<Device> model = shippedKv20();
    // Declared before otherPedal, which is built on these ports: members are destroyed in reverse
    // order, so the ports outlive the pedal.
    VirtualPedalPorts otherPorts{platform};
    std::unique_ptr<SimulatedPedal> otherPedal;

    const Device::Option& setting(const char* name) const
    {
        const auto* option = Stompdeck::OptionValue::findSetting(*model, name);
        EXPECT_NE(option, nullptr) << name;
        return *option;
    }

    // Chooses the pedal plugged on these ports, once it is listed, with the model's description.
    bool chooseOn(VirtualPedalPorts& on)
    {
        // Set by the wait below. If the pedal is not listed in time the function returns false
        // before this is used.
        const MidiPortMatch::Pair* found = nullptr;
        const auto identity = on.getIdentity();
        if (!pumpUntil(
                [&]
                {
                    // Assigns and ends the wait in one step; the address of a pair is never null,
                    // so the result is true.
                    for (const auto& pair : CoreControllerProbe::ports(*controller)->getCurrentPairs())
                        if (pair.input.owner.identity.isSamePedalAs(identity))
                            return (found = &pair) != nullptr;
                    return false;
                }))
            return false;
        return controller->setCurrentConnectedDeviceByIdentifier(
            found->input.info.identifier, found->output.info.identifier, params(), model.get());
    }

    // A single look without pumping; callers that expect a change wrap it in pumpUntil.
    bool listed(const VirtualPedalPorts& on) const
    {
        for (const auto& pair : CoreControllerProbe::ports(*controller)->getCurrentPairs())
            if (pair.input.owner.identity.isSamePedalAs(on.getIdentity()))
                return true;
        return false;
    }

    // Waits until the old ports have left the list before plugging in again. Otherwise a following
    // chooseOn could match the stale pair, which has the same identity. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void replug()
    {
        pedal->unplug();
        ASSERT_TRUE(pumpUntil([&] { return !listed(ports); }));
        pedal->plugIn();
    }

    // Searches the whole log on each call, so lines from earlier steps are counted too; a test
    // that repeats a step has to compare with the count before it.
    juce::StringArray logLinesWith(const juce::String& text) const
    {
        juce::StringArray found;
        for (const auto& line :
             juce::StringArray::fromLines(Stompdeck::UserFolders::places().log.loadFileAsString()))
            if (line.contains(text))
                found.add(line);
        return found;
    }
};

TEST_F(ControllerMemory, APedalComesBackWithWhatItWasSentAndAnotherOfItsModelWithItsOwn)
{
    plugPedal();
    ASSERT_TRUE(chooseOn(ports));
    // Unknown is an empty optional, not 0, because 0 is a position a control can really have.
    EXPECT_FALSE(controller->rememberedPosition("level").has_value()) << "never sent: unknown";
    ASSERT_TRUE(controller->sendControl(setting("level"), 40));
    ASSERT_TRUE(controller->sendControl(setting("sync"), 1));
    controller->disconnect(); // BACK

    // Back on new ports in the same socket: the same pedal.
    replug();
    ASSERT_TRUE(chooseOn(ports));
    EXPECT_EQ(controller->rememberedPosition("level"), 40.0);
    EXPECT_EQ(controller->rememberedPosition("sync"), 1.0);
    controller->disconnect();

    otherPedal = std::make_unique<SimulatedPedal>(otherPorts, options);
    otherPedal->plugIn();
    ASSERT_TRUE(chooseOn(otherPorts));
    // Same model, other identity: the 40 sent to the first pedal must not show up here.
    EXPECT_FALSE(controller->rememberedPosition("level").has_value()) << "another pedal's memory";
    ASSERT_TRUE(controller->sendControl(setting("level"), 7));
    controller->disconnect();

    // What another run of the application reads from the files.
    controller->flushMemory(true);
    // Shares nothing but the folder with the controller's own memory, so both positions can only
    // come from the files. That is why the flush has to come first.
    ControlMemory fromFiles(
        std::make_shared<MemoryWriter>(controller->getMemoryWriter()->getFolder(), nullptr), {});
    fromFiles.open(*model, ports.getIdentity().location);
    EXPECT_EQ(fromFiles.positionOf("level"), 40.0);
    fromFiles.open(*model, otherPorts.getIdentity().location);
    EXPECT_EQ(fromFiles.positionOf("level"), 7.0);
}

// Each message that matches a control should give one move, in the order sent. The messages that
// match nothing are sent last, so the count of five is reached without them.
TEST_F(ControllerMemory, AControlChangeFromThePedalMovesItsSettingAndNothingIsSentBack)
{
    plugPedal();
    ASSERT_TRUE(chooseOn(ports));
    ports.send(juce::MidiMessage::controllerEvent(1, 7, 50));
    // DEPTH sends 1.27 × its position: 50 is position 40. CLOCK's 127 is MIDI.
    ports.send(juce::MidiMessage::controllerEvent(1, 12, 50));
    ports.send(juce::MidiMessage::controllerEvent(1, 18, 127));
    // Tempo's two numbers, high seven bits first: 2 × 128 + 4 = 260.
    ports.send(juce::MidiMessage::controllerEvent(1, 14, 2));
    ports.send(juce::MidiMessage::controllerEvent(1, 46, 4));
    // Another channel, a number no control has, a value no position sends: nothing moves.
    ports.send(juce::MidiMessage::controllerEvent(2, 7, 90));
    // Were one of these taken for a setting, it would add a sixth move and the comparison below
    // would fail.
    ports.send(juce::MidiMessage::controllerEvent(1, 99, 90));
    ports.send(juce::MidiMessage::controllerEvent(1, 18, 64));
    // Five moves are enough to go on, but the further 100 ms give an unwanted sixth the time to
    // arrive before the lists are compared.
    ASSERT_TRUE(pumpUntil([&] { return receiver.moves.size() >= 5; }));
    pumpFor(100);
    // Tempo moves twice, once for each half. When the high 2 arrives the low half is still at its
    // start of 40, giving 2 × 128 + 40 = 296; the low 4 then makes it 260.
    const std::vector<std::pair<juce::String, double>> expected{
        {"level", 50}, {"depth", 40}, {"sync", 1}, {"tempo", 2 * 128 + 40}, {"tempo", 260}};
    EXPECT_EQ(receiver.moves, expected);
    EXPECT_EQ(controller->rememberedPosition("level"), 50.0);
    EXPECT_EQ(controller->rememberedPosition("tempo"), 260.0);
    EXPECT_TRUE(controlChanges(pedal->getReceived()).empty()) << "nothing went back to the pedal";
}

TEST_F(ControllerMemory, SendAllSendsEverySettingInTheDescriptionsOrder)
{
    plugPedal();
    ASSERT_TRUE(chooseOn(ports));
    ASSERT_TRUE(controller->sendControl(setting("level"), 40));
    // The first LEVEL must have arrived before the count is taken, or it would land among the
    // messages of sendAllControls.
    ASSERT_TRUE(pumpUntil([&] { return controlChanges(pedal->getReceived()).size() == 1; }));
    const auto before = controlChanges(pedal->getReceived()).size();
    // Forgets the earlier moves, so that the twelve counted below are those of sendAllControls.
    receiver.moves.clear();

    // Counts settings, not messages: the 12 settings give 13 control changes, as TEMPO takes two.
    // Its 40 goes out as 40 on number 46, then 0 on number 14.
    EXPECT_EQ(controller->sendAllControls(), 12);
    // The remembered LEVEL, then where the others start: TEMPO at 40, DIVISION's first entry 24.
    const std::vector<std::pair<int, int>> expected{{7, 40},  {12, 0},  {13, 7}, {46, 40}, {14, 0},
                                                    {15, 24}, {16, 0},  {17, 0}, {18, 0},  {19, 0},
                                                    {20, 0},  {102, 0}, {103, 0}};
    ASSERT_TRUE(
        pumpUntil([&] { return controlChanges(pedal->getReceived()).size() >= before + expected.size(); }));
    const auto all = controlChanges(pedal->getReceived());
    // Cuts off what the pedal had before, leaving the messages of sendAllControls to be compared
    // in order.
    const std::vector<std::pair<int, int>> sent(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(sent, expected);
    ASSERT_EQ(receiver.moves.size(), 12u) << "every control shows what was sent";
    EXPECT_EQ(receiver.moves.front(), std::make_pair(juce::String("level"), 40.0));
    // HOLD had never been sent, so sending its start position is what turns it from unknown to 0.
    EXPECT_EQ(controller->rememberedPosition("hold"), 0.0) << "now known";
}

TEST_F(ControllerMemory, AnUnplugBeforeThePatternIsConfirmedSaysSoAndKeepsTheEdits)
{
    options.replyLatencyMs = 60000; // the answer never comes in time
    plugPedal();
    ASSERT_TRUE(chooseOn(ports));
    Stompdeck::PatterAnimationData pattern;
    pattern.number = 2; // the page's "Pattern" entry 3
    pattern.steps = {8, 8, 8, 8, 8, 8, 8, 8};
    pattern.patterns = {0xFF, 0x0F, 0, 0, 0, 0, 0, 1};
    // The edit is noted first and then written; with the reply held back, the write is still
    // unconfirmed when the pedal goes.
    controller->patternEdited(pattern);
    controller->writePatternEditData(pattern);
    pedal->unplug();
    // The controller notices the unplug only while messages are pumped; an empty device name shows
    // that it has.
    ASSERT_TRUE(pumpUntil([&] { return controller->getCurrentConnectedDeviceName().isEmpty(); }));
    EXPECT_EQ(controller->takeUnplugLine(), "KV-20 was unplugged before it confirmed pattern 3.");
    EXPECT_EQ(controller->takeUnplugLine(), "") << "said once";

    pedal->plugIn();
    ASSERT_TRUE(chooseOn(ports));
    // The whole pattern has to come back, steps and masks included, after the pedal was unplugged
    // and chosen again.
    EXPECT_EQ(controller->takeUnsentPattern(), pattern);
    EXPECT_EQ(controller->takeUnplugLine(), "");

    // Nothing in flight: the plain line.
    pedal->unplug();
    // Taking the pattern did not send it again, so this time no write waits for an answer.
    ASSERT_TRUE(pumpUntil([&] { return controller->getCurrentConnectedDeviceName().isEmpty(); }));
    EXPECT_EQ(controller->takeUnplugLine(), "KV-20 was unplugged.");
}

// Makes the same two calls as the unplug test, but here the pedal answers. The reply is what ends
// the keeping, so the test waits for it before asking.
TEST_F(ControllerMemory, AConfirmedPatternIsNoLongerKept)
{
    plugPedal();
    ASSERT_TRUE(chooseOn(ports));
    Stompdeck::PatterAnimationData pattern;
    pattern.number = 5;
    pattern.steps = {4, 4, 4, 4, 4, 4, 4, 4};
    controller->patternEdited(pattern);
    controller->writePatternEditData(pattern);
    ASSERT_TRUE(pumpUntil([&] { return !receiver.writeReplies.isEmpty(); }));
    EXPECT_FALSE(controller->takeUnsentPattern().has_value());
}

// A memory that cannot be used is left alone with one line in the log; the pedal starts unknown.
TEST_F(ControllerMemory, AMemoryFileThatCannotBeUsedIsIgnoredWithOneLogLine)
{
    plugPedal();
    const auto file = Stompdeck::UserFolders::places().state.getChildFile("pedals").getChildFile(
        PedalMemory::fileNameFor("KV-20", ports.getIdentity().location));
    // The folder may not exist yet, and the file has to be in place before the pedal is chosen,
    // since that is when its memory is read.
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // Names this very pedal, so the cases that use it are refused for something else: a cut-off
    // end, another model, or a level of 400.
    const juce::String ofThisPedal = "\"pedal\": \"" + ports.getIdentity().location + "\"";
    const juce::String contents[] = {
        "",
        "{\"format\": 1, \"model\": \"KV-20\", " + ofThisPedal + ", \"controls\": {\"level\": 4",
        "not json at all",
        "{\"format\": 1, \"model\": \"SD-Echo\", " + ofThisPedal + ", \"controls\": {}}",
        "{\"format\": 1, \"model\": \"KV-20\", " + ofThisPedal + ", \"controls\": {\"level\": 400}}",
    };
    for (const auto& text : contents)
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(file.replaceWithText(text));
        // The log grows from case to case, so each case is measured by the one line it adds.
        const int linesBefore = logLinesWith("The memory of KV-20").size();
        ASSERT_TRUE(chooseOn(ports));
        EXPECT_FALSE(controller->rememberedPosition("level").has_value());
        controller->disconnect();
        EXPECT_EQ(logLinesWith("The memory of KV-20").size(), linesBefore + 1);
        // Read after the disconnect, so this also covers a write made on leaving the pedal.
        EXPECT_EQ(file.loadFileAsString(), text) << "left alone";
    }
}

// A state folder where nothing can be written: the pedal is still sent to and shown what it was
// sent while it is open, and the log says once that nothing is remembered.
TEST_F(ControllerMemory, AMemoryThatCannotBeWrittenLeavesThePedalWorking)
{
    // A plain file where the folder belongs makes every write beneath it fail, even for a user
    // whom permissions would not stop.
    const auto pedals = Stompdeck::UserFolders::places().state.getChildFile("pedals");
    ASSERT_TRUE(pedals.replaceWithText("not a folder"));
    plugPedal();
    ASSERT_TRUE(chooseOn(ports));
    // Five sends, each with its own flush, give five chances to log the failure; the single line
    // at the end shows it is not repeated.
    for (int value = 0; value < 5; ++value)
    {
        ASSERT_TRUE(controller->sendControl(setting("level"), value));
        controller->flushMemory(true);
    }
    // The last of the values 0 to 4, kept in memory although no flush could store it.
    EXPECT_EQ(controller->rememberedPosition("level"), 4.0);
    ASSERT_TRUE(pumpUntil([&] { return controlChanges(pedal->getReceived()).size() == 5; }));
    EXPECT_EQ(logLinesWith("Nothing is remembered: ").size(), 1);
}

// The window's memory goes to the next run; a file that is not one is ignored with a log line.
TEST_F(ControllerMemory, TheWindowsMemoryIsReadAtTheNextStart)
{
    const auto file = Stompdeck::UserFolders::places().state.getChildFile(WindowMemory::fileName);
    // Stands in for a new run by releasing the controller and initializing it on the same
    // platform. The notice receiver is detached first and is not set again in this test.
    const auto restart = [&]
    {
        controller->setNoticeReceiver(nullptr);
        controller->releaseInstance();
        controller->initialize(platform);
    };
    controller->rememberTab("KV-20", "PATTERN");
    controller->rememberWindow({10, 20, 1440, 900});
    restart();
    EXPECT_EQ(controller->rememberedTab("KV-20"), "PATTERN");
    EXPECT_EQ(controller->rememberedWindow(), (WindowBounds{10, 20, 1440, 900}));

    // Well-formed JSON with a format number is not enough: the file is ignored, and the tab reads
    // as empty rather than BACK.
    ASSERT_TRUE(file.replaceWithText("{\"format\": 1, \"tabs\": {\"KV-20\": \"BACK\"}}"));
    restart();
    EXPECT_EQ(controller->rememberedTab("KV-20"), "");
    // One line in total, so the first restart, which read a good file, is not expected to log any.
    EXPECT_EQ(logLinesWith("The window's memory is ignored: ").size(), 1);
}
