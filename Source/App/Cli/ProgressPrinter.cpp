#include "Cli/ProgressPrinter.h"

namespace Stompdeck::Cli
{
ProgressPrinter::ProgressPrinter(std::ostream& s, bool t, juce::String n, bool e)
    : stream(s), terminal(t), name(std::move(n)), everyPacket(e)
{
}

juce::String ProgressPrinter::describe(const juce::String& name, int sent, int total, double seconds)
{
    const int percent = total > 0 ? sent * 100 / total : 0;
    juce::String text = name + ": " + juce::String(sent) + "/" + juce::String(total) + " packets, " +
                        juce::String(percent) + "%";
    // Time left only once there is a pace to go by.
    if (sent > 0 && sent < total)
        text << ", about " << juce::String(juce::roundToInt(seconds / sent * (total - sent))) << " s left";
    return text;
}

void ProgressPrinter::show(int sent, int total, double seconds)
{
    if (total <= 0)
        return;
    if (terminal)
    {
        // Cleared to the end of the line, so a shorter text leaves nothing behind.
        stream << "\r" << describe(name, sent, total, seconds) << "\x1b[K" << std::flush;
        shown = true;
        return;
    }
    const int tenth = everyPacket ? sent : sent * 10 / total;
    if (tenth == lastTenth)
        return;
    lastTenth = tenth;
    stream << describe(name, sent, total, seconds) << std::endl;
}

void ProgressPrinter::finish()
{
    if (terminal && shown)
        stream << std::endl;
    shown = false;
}
} // namespace Stompdeck::Cli
