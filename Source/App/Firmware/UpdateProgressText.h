#pragma once

#include "Firmware/UpdateOutcome.h"

#include <optional>

// What the progress window says: the stage, packet k of n, the time left from the measured rate,
// and not to unplug the pedal.
class UpdateProgressText
{
public:
    // The packet the update is at, seen at nowMs (the millisecond counter).
    void sample(int packet, double nowMs);
    // Seconds left for the packets after packet, from the rate measured so far; none before two
    // packets were seen.
    std::optional<double> secondsLeft(int packet, int total, double nowMs) const;

    static juce::String describe(UpdateOutcome::Stage stage, int packet, int total,
                                 std::optional<double> secondsLeft);
    static constexpr const char* warning = "Do not unplug the pedal or close the application.";

private:
    int firstPacket = -1;
    double firstMs = 0;
    int lastPacket = -1;
    double lastMs = 0;
};
