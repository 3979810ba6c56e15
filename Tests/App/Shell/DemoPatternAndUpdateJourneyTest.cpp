#include <gtest/gtest.h>

#include "Catalogue/ModelLoading.h"
#include "Support/ChildApp.h"
#include "Support/FirmwareImage.h"
#include "Support/GoldenImage.h"
#include "Support/TempFolder.h"
#include "Support/X11Probe.h"

#include "App/Shell/DemoJourney.h"

using namespace DemoJourney;

namespace
{
bool isAmber(juce::Colour c)
{
    return c.getRed() > 230 && c.getGreen() > 150 && c.getGreen() < 200 && c.getBlue() < 60;
}

// The amber push buttons of a window, left to right, from its pixels: the runs of amber just
// above the lowest amber row, each followed upwards along its left edge (the text sits mid-button).
std::vector<juce::Rectangle<int>> amberButtons(const juce::Image& image)
{
    const auto runsIn = [&](int y)
    {
        std::vector<juce::Range<int>> runs;
        for (int x = 0; x < image.getWidth();)
        {
            int end = x;
            while (end < image.getWidth() && isAmber(image.getPixelAt(end, y)))
                ++end;
            if (end - x >= 30)
                runs.push_back({x, end});
            x = end + 1;
        }
        return runs;
    };
    int bottom = image.getHeight() - 1;
    while (bottom >= 2 && runsIn(bottom).empty())
        --bottom;
    std::vector<juce::Rectangle<int>> buttons;
    if (bottom < 2)
        return buttons;
    for (const auto run : runsIn(bottom - 2))
    {
        const int x = run.getStart() + 4;
        int top = bottom - 2;
        while (top > 0 && isAmber(image.getPixelAt(x, top - 1)))
            --top;
        buttons.push_back({run.getStart(), top, run.getLength(), bottom - top + 1});
    }
    return buttons;
}

} // namespace

// The real binary in demo mode, as a user: a step set on the PATTERN page and sent, then an
// update from a .syx file chosen in the real file chooser, all with a real mouse and keyboard.
TEST(DemoJourney, PatternIsSentAndTheFirmwareUpdatedFromAFile)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed (Tools/setup-deps --dev installs it)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop's file chooser (zenity or kdialog) replaces the framework's here";
    PrivateDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    X11Probe x11;
    ASSERT_TRUE(x11.isOpen());

    ChildApp app(uniqueTempFolder("demo-journey"));
    juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices").copyDirectoryTo(app.getDevicesFolder());
    juce::OwnedArray<Device> owned;
    juce::Array<Device*> models;
    Stompdeck::loadDevices(app.getDevicesFolder(), models);
    for (auto* m : models)
        owned.add(m);
    const auto kv20 =
        std::find_if(models.begin(), models.end(), [](auto* m) { return m->devicename == "KV-20"; });
    ASSERT_NE(kv20, models.end());
    const auto image = app.getFolder().getChildFile("kv-20-1.3.0.syx");
    const auto bytes = FirmwareImage::build(**kv20, FirmwareImage::replyMode);
    ASSERT_TRUE(image.replaceWithData(bytes.getData(), bytes.getSize()));

    app.arguments = {"--demo", "KV-20"};
    ASSERT_TRUE(app.start());
    unsigned long window = 0;
    ASSERT_TRUE(waitFor(
        [&] { return (window = x11.findViewableWindow("Stompdeck (demo)", app.getPid())) != 0; }, 15000));
    const auto grab = [&](unsigned long w, const juce::String& name) { return saveShot(x11, w, name); };
    const auto pixel = [&](int x, int y) { return pixelOf(x11, window, x, y); };
    // A box of the application, found by its title; its buttons are clicked by their pixels.
    const auto waitForBox = [&](const std::string& title)
    {
        unsigned long box = 0;
        waitFor([&] { return (box = x11.findViewableWindow(title, app.getPid())) != 0; }, 20000);
        juce::Thread::sleep(300);
        return box;
    };
    const auto log = [&] { return app.getLogFile().loadFileAsString(); };

    int width = 0, height = 0;
    ASSERT_TRUE(x11.getWindowSize(window, width, height));
    const int contentHeight = height - titleBar;
    const juce::Point<int> getStarted{width / 2, titleBar + contentHeight - 50 - 140 - 50 + 15};
    // Tabs: GENERAL, PATTERN, UPDATE, BACK, spaced evenly down the menu.
    const int gap = (contentHeight - 50 - 4 * 160) / 4;
    const auto tab = [&](int index) {
        return juce::Point<int>{80, titleBar + gap / 2 + index * (160 + gap) + 80};
    };
    ASSERT_TRUE(waitFor([&] { return isLight(pixel(80, titleBar + 10)); }, 10000)) << "no carousel";
    ASSERT_TRUE(waitFor([&] { return !isLight(pixel(getStarted.x, getStarted.y)); }, 15000))
        << "the simulated pedal was never detected";
    clickAt(window, getStarted);
    ASSERT_TRUE(waitFor([&] { return !isLight(pixel(80, titleBar + 10)); }, 5000)) << "the page never opened";

    // PATTERN: the page reads pattern 1; the first step of the top row is set with a left click.
    clickAt(window, tab(1));
    juce::Thread::sleep(800);
    grab(window, "4-pattern-page");
    // The grid starts 80 + 160 from the left and 90 below the content's top; cells are 46 apart.
    const juce::Point<int> firstStep{160 + 80 + 26, titleBar + 90 + 26};
    const auto before = pixel(firstStep.x, firstStep.y);
    clickAt(window, firstStep);
    ASSERT_TRUE(waitFor([&] { return pixel(firstStep.x, firstStep.y) != before; }, 3000))
        << "the step was not set";
    grab(window, "5-step-set");

    // SEND, then "Continue" in the "Notice" box; the pedal's answer brings "Tips".
    clickAt(window, {160 + 480 + 30, titleBar + 20 + 15});
    const auto notice = waitForBox("Notice");
    ASSERT_NE(notice, 0u) << "no Notice box";
    const auto noticeButtons = amberButtons(grab(notice, "6-notice"));
    ASSERT_EQ(noticeButtons.size(), 2u) << "Continue and Cancel";
    clickAt(notice, noticeButtons[0].getCentre());
    const auto tips = waitForBox("Tips");
    ASSERT_NE(tips, 0u) << "the pedal did not confirm the pattern\n" << log();
    const auto tipsButtons = amberButtons(grab(tips, "7-pattern-sent"));
    ASSERT_EQ(tipsButtons.size(), 1u);
    clickAt(tips, tipsButtons[0].getCentre());
    ASSERT_TRUE(waitFor([&] { return x11.findViewableWindow("Tips", app.getPid()) == 0; }, 5000));

    // UPDATE: "Select file" sits in the middle of the page, below the version.
    clickAt(window, tab(2));
    juce::Thread::sleep(500);
    grab(window, "8-update-page");
    clickAt(window, {160 + 640, titleBar + 418});
    const auto chooser = waitForBox("Select the .syx file...");
    ASSERT_NE(chooser, 0u) << "no file chooser";
    // Only "Cancel" is lit until a file is chosen; the file name box runs along the bottom of the
    // browser, just above the buttons.
    const auto cancel = amberButtons(grab(chooser, "9-chooser"));
    ASSERT_EQ(cancel.size(), 1u);
    clickAt(chooser, {cancel[0].getCentreX(), cancel[0].getY() - 25});
    xdotool("type --delay 5 '" + image.getFullPathName() + "'");
    xdotool("key Return");
    // A slow build (a sanitizer's) takes a while to light "Open".
    std::vector<juce::Rectangle<int>> chooserButtons;
    waitFor([&] { return (chooserButtons = amberButtons(grab(chooser, "10-file-typed"))).size() == 2; },
            5000);
    ASSERT_EQ(chooserButtons.size(), 2u) << "Open is lit once the file is chosen";
    clickAt(chooser, chooserButtons.back().getCentre());

    const auto congratulations = waitForBox("Congratulations");
    ASSERT_NE(congratulations, 0u) << "the update did not succeed\n" << log();
    const auto okButtons = amberButtons(grab(congratulations, "11-updated"));
    ASSERT_EQ(okButtons.size(), 1u);
    clickAt(congratulations, okButtons[0].getCentre());
    ASSERT_TRUE(waitFor([&] { return isLight(pixel(80, titleBar + 10)); }, 5000))
        << "not back on the carousel";
    grab(window, "12-back-on-carousel");

    // Back from its boot loader, the pedal reports the version the image brought.
    juce::Thread::sleep(2500);
    ASSERT_TRUE(waitFor([&] { return !isLight(pixel(getStarted.x, getStarted.y)); }, 10000));
    clickAt(window, getStarted);
    ASSERT_TRUE(waitFor([&] { return !isLight(pixel(80, titleBar + 10)); }, 5000));
    juce::Thread::sleep(800);
    grab(window, "13-new-version");
    const auto text = log();
    EXPECT_TRUE(text.contains("switch to KV-20 Bootloader")) << text;
    EXPECT_TRUE(text.contains("09 00 01 03 00")) << "the new version, 1.3.0, was reported\n" << text;
    x11.sendCloseRequest(window);
    EXPECT_EQ(app.waitForExit(10000), 0);
}
