#include <gtest/gtest.h>

#include "App/Shell/DemoJourney.h"
#include "Support/ChildApp.h"
#include "Support/GoldenImage.h"
#include "Support/TempFolder.h"
#include "Support/X11Probe.h"

#include <csignal>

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

// What a grab of the splash shows: the radial gradient just above the centred logo, the one
// expected there, and how many light pixels the logo's rectangle holds.
struct SplashLook
{
    juce::Colour aboveLogo;
    int expectedGrey = 0;
    int lightLogoPixels = 0;
};

SplashLook lookAt(const juce::Image& image)
{
    SplashLook look;
    if (!image.isValid())
        return look;
    const int w = image.getWidth(), h = image.getHeight();
    // Above the logo's top edge (h/2 - 59); the gradient fades from grey 45 at the centre to black at w/2.
    constexpr int aboveCentre = 70;
    look.aboveLogo = image.getPixelAt(w / 2, h / 2 - aboveCentre);
    look.expectedGrey = juce::roundToInt(45.0 * (1.0 - aboveCentre / (w / 2.0)));
    const auto logo =
        juce::Rectangle<int>(536, 117).withCentre({w / 2, h / 2}).getIntersection(image.getBounds());
    for (int y = logo.getY(); y < logo.getBottom(); ++y)
        for (int x = logo.getX(); x < logo.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() > 3 * 120)
                ++look.lightLogoPixels;
        }
    return look;
}

bool isDrawn(const SplashLook& look)
{
    for (const auto value : {look.aboveLogo.getRed(), look.aboveLogo.getGreen(), look.aboveLogo.getBlue()})
        if (std::abs(value - look.expectedGrey) > 6)
            return false;
    return look.lightLogoPixels > 200;
}

void writeModel(const juce::File& devices, const juce::String& name)
{
    auto folder = devices.getChildFile(name);
    folder.createDirectory();
    folder.getChildFile("config.json").replaceWithText("{\"devicename\": \"" + name + "\"}");
}
} // namespace

// The built binary, as a user starts it: a drawn splash (on a bare X server too), then the main
// window no sooner than two seconds later, one log line for the model folder without a description, and a
// clean exit on a close request.
TEST(AppLaunch, MainWindowAfterSplashThenCleanExitOnClose)
{
    // The grab shows what is on screen there: on the shared display another test's window may
    // cover the splash.
    DemoJourney::PrivateDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no X server of the test's own could be started";
    X11Probe x11;
    if (!x11.isOpen())
        GTEST_SKIP() << "no X display (run the tests under Xvfb)";

    ChildApp app(uniqueTempFolder("app"));
    auto devices = app.getDevicesFolder();
    devices.createDirectory();
    writeModel(devices, "Alpha Drive");
    writeModel(devices, "Beta Delay");
    devices.getChildFile("Gamma Broken").createDirectory();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(app.start());

    bool sawSplash = false;
    juce::Image splash; // the last grab; the first ones may come before the first paint
    unsigned long window = 0;
    // The splash stays two seconds from its first paint, so a drawn frame is there to be grabbed
    // however slowly the machine starts the program; the limit only ends a broken run.
    while (window == 0 && juce::Time::getMillisecondCounterHiRes() - started < 90000)
    {
        if (const auto splashWindow = x11.findViewableWindow("Splash Screen Component", app.getPid()))
        {
            sawSplash = true;
            if (!isDrawn(lookAt(splash)))
                if (auto grab = x11.grabWindow(splashWindow); grab.isValid())
                    splash = grab;
        }
        window = x11.findViewableWindow("Stompdeck", app.getPid());
        if (window == 0)
            juce::Thread::sleep(20);
    }
    const double shownAfterMs = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_NE(window, 0u) << "the main window never appeared";
    EXPECT_TRUE(sawSplash);

    // Written for reviewers to look at.
    const auto shot = testOutputFolder("screenshots").getChildFile("splash.png");
    EXPECT_TRUE(splash.isValid()) << "the splash window could not be grabbed";
    if (splash.isValid())
    {
        shot.getParentDirectory().createDirectory();
        shot.deleteFile();
        if (juce::FileOutputStream out(shot); out.openedOk())
            juce::PNGImageFormat().writeImageToStream(splash, out);
    }
    const auto look = lookAt(splash);
    EXPECT_TRUE(isDrawn(look)) << "grey above the logo: " << look.aboveLogo.toDisplayString(false)
                               << ", expected about " << look.expectedGrey
                               << " each; light logo pixels: " << look.lightLogoPixels << " (see "
                               << shot.getFullPathName() << ")";
    EXPECT_GE(shownAfterMs, 1900.0);

    int width = 0, height = 0;
    ASSERT_TRUE(x11.getWindowSize(window, width, height));
    EXPECT_LE(width, 1440);
    EXPECT_LE(height, 900);

    // The desktop ties the window to its menu entry by class, and shows the window's own icon.
    const auto entry = juce::StringArray::fromLines(
        juce::File(STOMPDECK_SOURCE_DIR "/Resources/linux/com.aldmere.Stompdeck.desktop").loadFileAsString());
    EXPECT_TRUE(entry.contains("StartupWMClass=" + juce::String(x11.getWindowClass(window))))
        << x11.getWindowClass(window);
    int iconWidth = 0, iconHeight = 0;
    EXPECT_TRUE(x11.getIconSize(window, iconWidth, iconHeight));
    EXPECT_EQ(iconWidth, 128);
    EXPECT_EQ(iconHeight, 128);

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

    ChildApp app(uniqueTempFolder("app"));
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

// A session logout (SIGTERM) or Ctrl+C (SIGINT) asks the application to quit as its close button
// does: the shutdown runs to its end, no thread is killed, and the exit status is 0.
TEST(AppLaunch, TerminationSignalsQuitLikeTheCloseButton)
{
    X11Probe x11;
    if (!x11.isOpen())
        GTEST_SKIP() << "no X display (run the tests under Xvfb)";

    struct Case
    {
        int signal;
        juce::String name;
    };
    for (const auto& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}})
    {
        SCOPED_TRACE(c.name);
        ChildApp app(uniqueTempFolder("app-signal"));
        app.getDevicesFolder().createDirectory();
        writeModel(app.getDevicesFolder(), "Alpha Drive");
        ASSERT_TRUE(app.start());
        ASSERT_NE(settledWindow(x11, app.getPid()), 0u) << "the main window never appeared";

        ASSERT_TRUE(app.sendSignal(c.signal));
        EXPECT_EQ(app.waitForExit(10000), 0);

        const auto log = app.getLogFile().loadFileAsString();
        const auto requested = log.indexOf("-systemRequestedQuit-");
        const auto finished = log.indexOf("-shutdown-");
        EXPECT_GE(requested, 0) << log;
        EXPECT_TRUE(log.contains("received " + c.name + ", quitting as the close button does.")) << log;
        EXPECT_GT(finished, requested) << log;
        EXPECT_TRUE(log.contains("shut down after " + c.name + ".")) << log;
        EXPECT_FALSE(log.contains("killing thread by force")) << log;
    }
}

// A quit before the main window or the demo's pedal is due cancels what was waiting for it: the
// process ends cleanly, with nothing left behind for the leak checker to find.
TEST(AppLaunch, AQuitBeforeADelayedStepIsDueEndsCleanly)
{
    X11Probe x11;
    if (!x11.isOpen())
        GTEST_SKIP() << "no X display (run the tests under Xvfb)";

    struct Case
    {
        juce::String name;
        bool waitForTheMainWindow;
    };
    for (const auto& c :
         {Case{"while the splash shows", false}, Case{"before the demo pedal is plugged", true}})
    {
        SCOPED_TRACE(c.name);
        ChildApp app(uniqueTempFolder("app-early-quit"));
        juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices").copyDirectoryTo(app.getDevicesFolder());
        app.arguments = {"--demo", "KV-20"};
        ASSERT_TRUE(app.start());
        // The demo's log line follows the quit signals' set-up.
        ASSERT_TRUE(DemoJourney::waitFor(
            [&] { return app.getLogFile().loadFileAsString().contains("demo mode: simulated pedals"); },
            60000));
        if (c.waitForTheMainWindow)
            ASSERT_TRUE(DemoJourney::waitFor(
                [&] { return x11.findViewableWindow("Stompdeck (demo)", app.getPid()) != 0; }, 60000));
        else
            EXPECT_EQ(x11.findViewableWindow("Stompdeck (demo)", app.getPid()), 0u);

        ASSERT_TRUE(app.sendSignal(SIGTERM));
        EXPECT_EQ(app.waitForExit(10000), 0);
    }
}
