#include "Support/ScreenFixture.h"

#include "Log/Common.h"
#include "Midi/JuceMidiPlatform.h"

namespace
{
class NoSequencer : public VirtualMidiPlatform
{
public:
    juce::String describeUnavailable() override { return "MIDI is not available: no sequencer here."; }
};
} // namespace

// The framework's MIDI tells whether the ALSA sequencer can be opened, and why not.
TEST(MidiUnavailable, FrameworkPlatformSaysWhyWhenTheSequencerCannotBeOpened)
{
    JuceMidiPlatform platform;
    const auto reason = platform.describeUnavailable();
    if (juce::File("/dev/snd/seq").exists())
        EXPECT_EQ(reason, "") << "(a sequencer that this user cannot open fails here too)";
    else
        EXPECT_EQ(reason, "MIDI is not available: the ALSA sequencer cannot be opened (No such file or "
                          "directory), so no pedal can be found.");
}

class MidiUnavailableScreen : public ScreenFixture
{
protected:
    NoSequencer noSequencer;
};

// The selection footer shows the reason for as long as no pedal is there, and the log has it.
TEST_F(MidiUnavailableScreen, FooterAndLogSayWhy)
{
    Stompdeck::Log::getLogFile().deleteFile();
    MidiPlatform::setDefault(&noSequencer);
    open();
    EXPECT_EQ(carousel().getFoot().message, noSequencer.describeUnavailable());
    // The port lists come back empty: the line stays.
    pumpFor(1500);
    EXPECT_EQ(carousel().getFoot().message, noSequencer.describeUnavailable());
    EXPECT_TRUE(
        Stompdeck::Log::getLogFile().loadFileAsString().contains("-" + noSequencer.describeUnavailable()));
}
