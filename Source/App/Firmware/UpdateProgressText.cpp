/*
 * Measures the packet rate between the first and the latest packet change and words the time left
 * for the progress window; without samples of two different packets there is no estimate.
 */
#include "Firmware/UpdateProgressText.h"

#include <algorithm>
#include <cmath>

void UpdateProgressText::sample(int packet, double nowMs)
{
    // A packet count that goes back (the boot-loader part started over) starts a new measure.
    if (firstPacket < 0 || packet < lastPacket)
    {
        firstPacket = packet;
        firstMs = nowMs;
    }
    // Repeated samples of one packet keep the time it was first seen, so they do not stretch the
    // measured span.
    if (packet != lastPacket)
    {
        lastPacket = packet;
        lastMs = nowMs;
    }
}

std::optional<double> UpdateProgressText::secondsLeft(int packet, int total, double) const
{
    if (firstPacket < 0 || lastPacket <= firstPacket || lastMs <= firstMs)
        return std::nullopt;
    // Packet 10 at 1000 ms and packet 20 at 3000 ms give 200 ms each; with 30 packets to go that
    // is 6 s.
    const double msPerPacket = (lastMs - firstMs) / (lastPacket - firstPacket);
    return std::max(0, total - packet) * msPerPacket / 1000.0;
}

juce::String UpdateProgressText::describe(UpdateOutcome::Stage stage, int packet, int total,
                                          std::optional<double> secondsLeft)
{
    auto line = UpdateOutcome::describe(stage);
    if (total > 0)
        line << ": packet " << packet << " of " << total;
    if (secondsLeft.has_value() && stage == UpdateOutcome::Stage::writing)
    {
        const auto seconds = static_cast<int>(std::ceil(*secondsLeft));
        // Minutes round up, so 61 s becomes (61 + 59) / 60 = 2 min; 0 s still shows as 1 s.
        line << (seconds < 60 ? ", about " + juce::String(juce::jmax(1, seconds)) + " s left"
                              : ", about " + juce::String((seconds + 59) / 60) + " min left");
    }
    return line + ".\n" + warning;
}
