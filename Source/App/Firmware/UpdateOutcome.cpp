/*
 * Puts the end of an update into words and decides whether the pedal came back with the wrong
 * version. That decision, versionDiffers, also picks the wording in successText, so the text and
 * the verdict cannot disagree. The functions only read the outcome's fields, so those must be
 * filled in first.
 */
#include "Firmware/UpdateOutcome.h"

namespace
{
const char* const finishLater =
    "Plug the pedal in again if it is not, and open it: its UPDATE page can finish "
    "the update.";
}

juce::String UpdateOutcome::failureText() const
{
    // Stays empty when the total is unknown, so a sentence never says "packet 0 of 0". With packet
    // 4 of 8 the text reads "The pedal stopped answering at packet 4 of 8."
    const auto at =
        total > 0 ? " at packet " + juce::String(packet) + " of " + juce::String(total) : juce::String();
    switch (reason)
    {
    case Reason::noAnswer:
        return "The pedal stopped answering" + at + ". " + finishLater;
    case Reason::noBootLoader:
        return "The pedal did not restart into its boot loader" + at +
               ". Its firmware was not changed: unplug it, plug it in again and try the update again.";
    case Reason::notBooted:
        // Names no packet, since the last one had already gone out. The String is needed because
        // two plain C strings cannot be added.
        return "The pedal did not come back with its new firmware after the last packet. " +
               juce::String(finishLater);
    case Reason::cancelled:
        return "The update was cancelled" + at + ". " + finishLater;
    case Reason::unplugged:
        return "The pedal was disconnected" + at + ". " + finishLater;
    case Reason::pedalLeft:
        return "The pedal dropped off and came back" + at + ", so not every packet reached it. " +
               finishLater;
    case Reason::tooManyRestarts:
        return "The pedal kept dropping off" + at + ". Try another USB port or cable, then " +
               "open the pedal: its UPDATE page can finish the update.";
    case Reason::refused:
        return "The pedal refused packet " + juce::String(packet) + " of " + juce::String(total) + ". " +
               finishLater;
    case Reason::answeredTwice:
        return "The pedal answered more often than it was asked" + at +
               ", so no answer could be trusted and the firmware may be incomplete. " + finishLater;
    case Reason::nothingSent:
        return "The image held nothing the pedal takes. Nothing was sent.";
    // No reason was recorded, so the general sentence below is used.
    case Reason::none:
        break;
    }
    return "The update stopped" + at + ". " + finishLater;
}

juce::String UpdateOutcome::successText() const
{
    // Comes first, so the texts below are used only when nothing speaks against the version. With
    // no expected version, the only mismatch is the pedal still on its old one, hence the two
    // wordings.
    if (versionDiffers())
        return expectedVersion.isNotEmpty()
                   ? "The update finished, but the pedal reports firmware version " + version +
                         " instead of " + expectedVersion + "."
                   : "The update finished, but the pedal still reports firmware version " + version +
                         ", the version it had before.";
    // An empty version gets this far because versionDiffers is false for it. The text then names
    // what was written, not what the pedal reports.
    if (version.isEmpty())
        return expectedVersion.isEmpty() ? juce::String("Upgrade successfully")
                                         : "Upgrade successfully\nFirmware version " + expectedVersion +
                                               " was written to the pedal.";
    return "Upgrade successfully\nThe pedal reports firmware version " + version + ".";
}

namespace
{
// The pedal reports three numbers; a shorter or longer text of the same release is no change.
bool sameRelease(const juce::String& a, const juce::String& b)
{
    const auto mine = juce::StringArray::fromTokens(a, ".", "");
    const auto other = juce::StringArray::fromTokens(b, ".", "");
    for (int i = 0; i < 3; ++i)
        if (mine[i].getIntValue() != other[i].getIntValue())
            return false;
    return true;
}
} // namespace

bool UpdateOutcome::versionDiffers() const
{
    // A pedal that reports no version says nothing against the one it was given.
    if (version.isEmpty())
        return false;
    // A known expected version settles it alone, so writing 1.1.0 again over 1.1.0 is no
    // difference.
    if (expectedVersion.isNotEmpty())
        return !sameRelease(version, expectedVersion);
    // Here the same release is the bad sign: 1.1.0 before and 1.1.0 after means the update did not
    // take. Without a version from before, nothing can be said.
    return versionBefore.isNotEmpty() && sameRelease(version, versionBefore);
}

// Idle, like a value outside the enum, reads as "Starting".
juce::String UpdateOutcome::describe(Stage stage)
{
    switch (stage)
    {
    case Stage::restartingIntoBootLoader:
        return "Restarting into the boot loader";
    case Stage::writing:
        return "Writing the firmware";
    case Stage::restartingIntoNewFirmware:
        return "Restarting into the new firmware";
    case Stage::idle:
        break;
    }
    return "Starting";
}
