#include <gtest/gtest.h>

#include "Pedal/UpdateDriver.h"
#include "Support/FirmwareImage.h"

#include <random>

namespace
{
juce::MemoryBlock image()
{
    return FirmwareImage::build(
        {0x00, 0x01, 0x57}, {{0x04, 0}, {0x03, 0x30}, {0x0A, 1}, {0x0A, 2}, {0x0A, 3}, {0x0B, 0}}, {0x01});
}
} // namespace

// The driver the fuzz target uses: an undisturbed run succeeds, which shows it can.
TEST(UpdateDriver, AnUndisturbedRunSucceeds)
{
    UpdateDriver driver(image());
    using S = UpdateDriver::Step;
    for (const int step : {S::deliver, S::deliver, S::passTime, S::deliver, S::deliver, S::deliver,
                           S::deliver, S::passTime, S::deliver})
        driver.step(step);
    EXPECT_TRUE(driver.succeeded());
}

// Random disturbances never break the two rules (the fuzz target's check, on fixed seeds here).
TEST(UpdateDriver, RandomDisturbancesNeverGiveAFalseSuccessOrASendAfterFailed)
{
    std::mt19937 random(20261217);
    int successes = 0;
    for (int run = 0; run < 200; ++run)
    {
        UpdateDriver driver(image());
        // Mostly replies and time passing, so that some runs get through.
        std::discrete_distribution<int> pick({40, 6, 12, 3, 3, 1, 1, 2, 2});
        for (int i = 0; i < 60; ++i)
        {
            driver.step(pick(random));
            ASSERT_TRUE(driver.succeededOnlyWhenBooted()) << "run " << run << " step " << i;
            ASSERT_TRUE(driver.nothingSentAfterFailed()) << "run " << run << " step " << i;
        }
        successes += driver.succeeded() ? 1 : 0;
    }
    EXPECT_GT(successes, 0);
}
