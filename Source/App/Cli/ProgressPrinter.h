#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace Stompdeck::Cli
{
// Shows an update's progress on standard error: on a terminal one line rewritten in place with
// packets, percent and time left; otherwise a plain line at every tenth of the way, or at every
// packet when told to.
class ProgressPrinter
{
public:
    ProgressPrinter(std::ostream& stream, bool terminal, juce::String pedalName, bool everyPacket = false);
    void show(int sent, int total, double seconds);
    // Ends the line on a terminal.
    void finish();

    // The text of one report, for both kinds of output.
    static juce::String describe(const juce::String& name, int sent, int total, double seconds);

private:
    std::ostream& stream;
    const bool terminal;
    const juce::String name;
    const bool everyPacket;
    int lastTenth = -1;
    bool shown = false;
};
} // namespace Stompdeck::Cli
