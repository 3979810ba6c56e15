#include <gtest/gtest.h>

#include "Support/ChildApp.h"
#include "Support/GoldenImage.h"
#include "Support/TempFolder.h"
#include "Support/X11Probe.h"

#include "App/Shell/DemoJourney.h"
#include "Support/FirmwareImage.h"

#include <iostream>

using namespace DemoJourney;

// The real binary in demo mode, driven with a real mouse: the simulated pedal is detected, its
// page opens and shows the version it reports, and BACK returns to the carousel.
TEST(DemoJourney, GetStartedOpensTheSimulatedPedalAndBackReturns)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed (Tools/setup-deps --dev installs it)";
    PrivateDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    X11Probe x11;
    ASSERT_TRUE(x11.isOpen());

    ChildApp app(uniqueTempFolder("demo"));
    auto window = startDemo(app, x11);
    ASSERT_NE(window, 0u) << "the main window never showed";
    const auto grab = [&](const juce::String& name) { return saveShot(x11, window, name); };
    int width = 0, height = 0;
    ASSERT_TRUE(x11.getWindowSize(window, width, height));
    const int contentHeight = height - titleBar;
    // "Get Started" sits in the band above the dots, the dots above the footer (50 + 140 + 50).
    const int getStartedX = width / 2;
    const int getStartedY = titleBar + contentHeight - 50 - 140 - 50 + 15;
    const auto pixel = [&](int x, int y) { return pixelOf(x11, window, x, y); };

    // The carousel is drawn first (a fresh window is black until its first paint).
    ASSERT_TRUE(waitFor([&] { return isLight(pixel(80, titleBar + 10)); }, 10000))
        << "the carousel never showed";
    // The pedal is plugged in two seconds after the window opens: "Get Started" appears.
    ASSERT_TRUE(waitFor([&] { return !isLight(pixel(getStartedX, getStartedY)); }, 10000))
        << "the simulated pedal was never detected";
    grab("1-detected");

    clickAt(window, {getStartedX, getStartedY});
    // The device page's menu column is dark where the carousel is light. On a machine loaded far
    // beyond its cores the click is at times not seen; a person clicks again, and so does this.
    const auto pageOpen = [&] { return !isLight(pixel(80, titleBar + 10)); };
    for (int wait = 0; wait < 100 && !pageOpen(); ++wait)
        juce::Thread::sleep(100);
    if (!pageOpen())
    {
        grab("1b-click-not-seen");
        std::cout << "Get Started was clicked again: the first click opened nothing in 10 s" << std::endl;
        clickAt(window, {getStartedX, getStartedY});
    }
    ASSERT_TRUE(waitFor(pageOpen, 5000)) << "the page never opened";
    ASSERT_TRUE(waitFor([&] { return app.getLogFile().loadFileAsString().contains("send: "); }, 5000));
    juce::Thread::sleep(500);
    grab("2-device-page");

    // The control changes the application sent, in order, from line index from on: (name, value).
    const auto sentSince = [&](int from)
    {
        std::vector<std::pair<juce::String, int>> sent;
        int index = 0;
        for (const auto& line : juce::StringArray::fromLines(app.getLogFile().loadFileAsString()))
            if (line.contains("send: Controller") && index++ >= from)
            {
                const auto description = line.fromFirstOccurrenceOf("send: Controller ", false, false);
                sent.emplace_back(description.upToLastOccurrenceOf(":", false, false),
                                  description.fromLastOccurrenceOf(": ", false, false).getIntValue());
            }
        return sent;
    };
    const auto controllerLines = [&] { return countLines(app.getLogFile(), "send: Controller"); };
    const auto id = windowId(window);
    const auto mouseTo = [&](int x, int y)
    { xdotool("mousemove --window " + id + " " + juce::String(x) + " " + juce::String(y)); };

    // LEVEL, top left of the editor. A click where the knob's angle would be about 70 sends
    // nothing: the drag that follows starts from 0.
    const int knobX = 779, knobY = titleBar + 158;
    const int before = controllerLines();
    mouseTo(knobX + 30, knobY - 30);
    xdotool("click 1");
    // A real drag up from its centre (too far from the click to make a double-click) then sends
    // its control changes, rising from where it was.
    mouseTo(knobX, knobY);
    xdotool("mousedown 1");
    for (int step = 1; step <= 6; ++step)
        mouseTo(knobX, knobY - 10 * step);
    xdotool("mouseup 1");
    ASSERT_TRUE(
        waitFor([&] { return !sentSince(before).empty() && sentSince(before).back().second == 30; }, 5000))
        << "the knob's drag did not reach 30";
    const auto dragged = sentSince(before);
    for (size_t i = 0; i < dragged.size(); ++i)
    {
        EXPECT_EQ(dragged[i].first, dragged[0].first);
        EXPECT_GT(dragged[i].second, i == 0 ? 0 : dragged[i - 1].second) << "a jump, or a click that sent";
        EXPECT_LE(dragged[i].second, 30);
    }
    const auto level = dragged[0].first;
    grab("2b-knob-turned");

    // Three wheel notches over the knob scroll the page (the editor's picture moves) and send
    // nothing: the next control change is the undo's.
    const auto editorColumn = [&]
    {
        juce::Array<juce::uint32> samples;
        const auto picture = x11.grabWindow(window);
        for (int y = titleBar; y < titleBar + contentHeight - 50 && y < picture.getHeight(); y += 3)
            samples.add(picture.getPixelAt(width - 300, y).getARGB());
        return samples;
    };
    const auto unscrolled = editorColumn();
    const int beforeWheel = controllerLines();
    mouseTo(knobX, knobY);
    xdotool("click 5 click 5 click 5");
    EXPECT_TRUE(waitFor([&] { return editorColumn() != unscrolled; }, 5000)) << "the page did not scroll";
    grab("2c-page-scrolled");

    // Ctrl+Z puts LEVEL back where the drag found it, and sends it.
    xdotool("key ctrl+z");
    EXPECT_TRUE(waitFor([&] { return !sentSince(beforeWheel).empty(); }, 5000)) << "the undo sent nothing";
    EXPECT_EQ(sentSince(beforeWheel), (std::vector<std::pair<juce::String, int>>{{level, 0}}));

    // Tab through the four tabs, the A/B bar and "Send all" to LEVEL; each Up is one step, sent in
    // order.
    const int beforeKeys = controllerLines();
    for (int tab = 0; tab < 9; ++tab)
        xdotool("key Tab");
    xdotool("key Up Up Up");
    EXPECT_TRUE(waitFor([&] { return sentSince(beforeKeys).size() >= 3; }, 5000))
        << "the arrows sent nothing";
    EXPECT_EQ(sentSince(beforeKeys),
              (std::vector<std::pair<juce::String, int>>{{level, 1}, {level, 2}, {level, 3}}));
    grab("2d-level-focused");

    // BACK is the last of the four tabs, spaced evenly down the menu.
    const int menuHeight = contentHeight - 50;
    const int gap = (menuHeight - 4 * 160) / 4;
    const int backY = titleBar + gap / 2 + 3 * (160 + gap) + 80;
    clickAt(window, {80, backY});
    ASSERT_TRUE(waitFor([&] { return isLight(pixel(80, titleBar + 10)); }, 5000)) << "BACK did not return";
    grab("3-back-on-carousel");

    const auto log = app.getLogFile().loadFileAsString();
    EXPECT_TRUE(log.contains("demo mode")) << log;
    EXPECT_TRUE(log.contains("send: ")) << log;
    x11.sendCloseRequest(window);
    EXPECT_EQ(app.waitForExit(10000), 0);
}

// "stompdeck FILE.syx", as the file manager starts it, in demo mode: once the simulated pedal of
// the file's model is plugged in, its UPDATE page opens with the file offered, and nothing is sent.
TEST(DemoJourney, AFirmwareFileOnTheCommandLineOpensTheUpdatePageOfItsModel)
{
    PrivateDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    X11Probe x11;
    ASSERT_TRUE(x11.isOpen());

    ChildApp app(uniqueTempFolder("demo-file"));
    const auto devices = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    devices.copyDirectoryTo(app.getDevicesFolder());
    const auto reading = Device::readJsonFile(devices.getChildFile("KV-20/config.json"));
    ASSERT_TRUE(reading.ok());
    auto json = reading.value;
    auto folder = devices.getChildFile("KV-20");
    std::unique_ptr<Device> kv20(Device::parse(json, folder));
    ASSERT_NE(kv20, nullptr);
    const auto image = FirmwareImage::build(*kv20, FirmwareImage::replyMode);
    const auto file = app.getFolder().getChildFile("KV-20-1.3.0.syx");
    ASSERT_TRUE(file.replaceWithData(image.getData(), image.getSize()));
    app.arguments = {file.getFullPathName().toStdString(), "--demo", "KV-20"};
    ASSERT_TRUE(app.start());

    unsigned long window = 0;
    ASSERT_TRUE(waitFor(
        [&] { return (window = x11.findViewableWindow("Stompdeck (demo)", app.getPid())) != 0; }, 15000));
    const auto offered = "offered " + file.getFullPathName() + " on the UPDATE page of KV-20";
    ASSERT_TRUE(waitFor([&] { return app.getLogFile().loadFileAsString().contains(offered); }, 15000))
        << app.getLogFile().loadFileAsString();
    // The device page's menu column is dark where the carousel is light.
    EXPECT_TRUE(waitFor([&] { return !isLight(pixelOf(x11, window, 80, titleBar + 10)); }, 5000));
    saveShot(x11, window, "opened-file-update-page");
    const auto log = app.getLogFile().loadFileAsString();
    EXPECT_FALSE(log.contains("Bootloader")) << "an update started without a click";
    x11.sendCloseRequest(window);
    EXPECT_EQ(app.waitForExit(10000), 0);
}
