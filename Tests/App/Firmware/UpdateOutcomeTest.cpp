#include <gtest/gtest.h>

#include "Firmware/UpdateOutcome.h"

// What counts as the version asked for: the expected one when known, otherwise anything but the
// version before; a shorter text of the same release is the same version.
TEST(UpdateOutcomeVersion, TheExpectedVersionOrAtLeastNotTheOneBefore)
{
    struct Case
    {
        const char* version;
        const char* expected;
        const char* before;
        bool differs;
    };
    const Case cases[] = {
        {"1.3.0", "1.3.0", "1.2.3", false}, {"1.3", "1.3.0", "1.2.3", false},
        {"1.5.0", "1.3.0", "1.2.3", true},  {"1.2.3", "1.3.0", "1.2.3", true},
        {"1.3.0", "", "1.2.3", false},      {"1.2.3", "", "1.2.3", true},
        {"1.2.3", "", "", false}, // from the boot loader: nothing to compare with
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.version) + " expected " + c.expected + " before " + c.before);
        UpdateOutcome outcome;
        outcome.version = c.version;
        outcome.expectedVersion = c.expected;
        outcome.versionBefore = c.before;
        EXPECT_EQ(outcome.versionDiffers(), c.differs);
        EXPECT_EQ(outcome.successText().startsWith("The update finished, but"), c.differs)
            << outcome.successText();
    }
}
