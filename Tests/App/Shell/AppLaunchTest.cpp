#include <gtest/gtest.h>

#include "Support/ChildApp.h"
#include "Support/X11Probe.h"

namespace
{
// The framework may replace a native window while it sets it up: wait until the one we see stays.
unsigned long settledWindow(const X11Probe& x11, long pid)
{
    unsigned long window = 0;
    int stableFor = 0;
    for (int i = 0; i < 250 && stableFor < 10; ++i, juce::Thread::sleep(50))
    {
        const auto now = x11.findViewableWindow("Stompdeck", pid);
        stableFor = (now != 0 && now == window) ? stableFor + 1 : 0;
        window = now;
    }
    return window;
}

void writeModel(const juce::File& devices, const juce::String& name)
{
    auto folder = devices.getChildFile(name);
    folder.createDirectory();
    folder.getChildFile("config.json").replaceWithText("{\"devicename\": \"" + name + "\"}");
}
} // namespace

// The built binary, as a user starts it: splash, then the main window after about two seconds,
// one log line for the model folder without a description, and a clean exit on a close request.
TEST(AppLaunch, MainWindowAfterSplashThenCleanExitOnClose)
{
    X11Probe x11;
    if (!x11.isOpen())
        GTEST_SKIP() << "no X display (run the tests under Xvfb)";

    juce::TemporaryFile scratch;
    scratch.getFile().createDirectory();
    ChildApp app(scratch.getFile());
    auto devices = app.getDevicesFolder();
    devices.createDirectory();
    writeModel(devices, "Alpha Drive");
    writeModel(devices, "Beta Delay");
    devices.getChildFile("Gamma Broken").createDirectory();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(app.start());

    bool sawSplash = false;
    unsigned long window = 0;
    while (window == 0 && juce::Time::getMillisecondCounterHiRes() - started < 15000)
    {
        sawSplash = sawSplash || x11.findViewableWindow("Splash Screen Component", app.getPid()) != 0;
        window = x11.findViewableWindow("Stompdeck", app.getPid());
        if (window == 0)
            juce::Thread::sleep(20);
    }
    const double shownAfterMs = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_NE(window, 0u) << "the main window never appeared";
    EXPECT_TRUE(sawSplash);
    EXPECT_GE(shownAfterMs, 1900.0);
    EXPECT_LE(shownAfterMs, 8000.0);

    int width = 0, height = 0;
    ASSERT_TRUE(x11.getWindowSize(window, width, height));
    EXPECT_LE(width, 1440);
    EXPECT_LE(height, 900);

    const auto log = app.getLogFile().loadFileAsString();
    const auto missing = devices.getChildFile("Gamma Broken/config.json").getFullPathName();
    EXPECT_EQ(log.indexOf(" is not exists or a directory."),
              log.lastIndexOf(" is not exists or a directory."));
    EXPECT_TRUE(log.contains("-initialise-")) << log;
    EXPECT_TRUE(log.contains(missing + " is not exists or a directory.")) << log;
    EXPECT_FALSE(log.contains("Alpha Drive/config.json")) << log;

    x11.sendCloseRequest(settledWindow(x11, app.getPid()));
    EXPECT_EQ(app.waitForExit(10000), 0);
}

TEST(AppLaunch, StartsWithoutDevicesFolderAndSaysSo)
{
    X11Probe x11;
    if (!x11.isOpen())
        GTEST_SKIP() << "no X display (run the tests under Xvfb)";

    juce::TemporaryFile scratch;
    scratch.getFile().createDirectory();
    ChildApp app(scratch.getFile());
    ASSERT_TRUE(app.start());

    unsigned long window = 0;
    for (int i = 0; i < 750 && window == 0; ++i, juce::Thread::sleep(20))
        window = x11.findViewableWindow("Stompdeck", app.getPid());
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app.getLogFile().loadFileAsString().contains(app.getDevicesFolder().getFullPathName() +
                                                             " is not exists or not a directory."));
    x11.sendCloseRequest(settledWindow(x11, app.getPid()));
    EXPECT_EQ(app.waitForExit(10000), 0);
}
