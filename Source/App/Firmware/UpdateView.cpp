/*
 * Gives a view its text and tells whether two views differ enough to show again.
 */
#include "Firmware/UpdateView.h"
#include "Firmware/UpdateProgressText.h"

#include <cmath>

juce::String UpdateView::text() const
{
    return UpdateProgressText::describe(stage, packet, total, secondsLeft);
}

bool UpdateView::differsFrom(const UpdateView& other) const
{
    // Rounds up, so 11.2 and 11.9 both count as 12 and cause no change. No estimate is -1,
    // distinct from 0 seconds left.
    const auto wholeSeconds = [](const std::optional<double>& seconds)
    { return seconds.has_value() ? static_cast<long>(std::ceil(*seconds)) : -1L; };
    return status != other.status || running != other.running || stage != other.stage ||
           packet != other.packet || total != other.total ||
           wholeSeconds(secondsLeft) != wholeSeconds(other.secondsLeft) || progress != other.progress ||
           wroteFirmware != other.wroteFirmware || outcome.reason != other.outcome.reason ||
           outcome.version != other.outcome.version;
}
