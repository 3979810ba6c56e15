#pragma once

#include <juce_core/juce_core.h>

// Where a firmware update stands, and how it ended: what the progress window and the final box
// say.
struct UpdateOutcome
{
    enum class Stage
    {
        idle,
        restartingIntoBootLoader,
        writing,
        restartingIntoNewFirmware
    };

    enum class Reason
    {
        none,
        cancelled,       // the user stopped it
        unplugged,       // the pedal went and was not found again
        noAnswer,        // a packet was not answered in time
        noBootLoader,    // the boot loader never appeared
        notBooted,       // the pedal did not come back with a version after the last packet
        pedalLeft,       // the pedal dropped off and came back during a no-reply update
        tooManyRestarts, // it kept dropping off in its boot loader
        nothingSent,     // the image held nothing the pedal takes
        refused,         // the pedal answered a packet with a failure code
        answeredTwice    // more answers came than packets went out: none could be trusted
    };

    Reason reason = Reason::none;
    Stage stage = Stage::idle; // where the update stood when it ended
    int packet = 0;            // 1-based position in the image of the packet in flight or last sent
    int total = 0;
    juce::String version;         // the version the pedal reported afterwards
    juce::String expectedVersion; // the version to expect, when known
    juce::String versionBefore;   // the pedal's before the update, when it reported one

    // The body of the final box.
    juce::String failureText() const;
    juce::String successText() const;
    // A known expected version the pedal does not report; without one, the pedal back on the
    // version it had before.
    bool versionDiffers() const;
    // What the progress window calls the stage.
    static juce::String describe(Stage stage);
};
