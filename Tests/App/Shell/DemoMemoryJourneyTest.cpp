/*
 * Drives the real application with a real mouse through two runs that share one home folder, to
 * check what it remembers. The first run turns a knob, leaves the page and opens it again,
 * comparing screenshots and the stored JSON; then it moves the window and closes it. The second
 * run only has to open at the same place. The steps build on each other, so their order matters,
 * and screen positions are worked out from the window's size and the page's fixed measures.
 */
#include <gtest/gtest.h>

#include "Catalogue/JsonReader.h"
#include "Support/ChildApp.h"
#include "Support/TempFolder.h"
#include "Support/X11Probe.h"

#include "App/Shell/DemoJourney.h"

using namespace DemoJourney;

namespace
{
// Pixels of the amber that draws a knob's value (its arc and pointer) in the area.
int amberPixels(const juce::Image& picture, const juce::Rectangle<int>& area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Green is bounded on both sides, which keeps out reds below and yellows or white
            // above: (230, 160, 40) counts, (255, 255, 255) does not. A point outside the picture
            // reads as transparent and is not counted.
            const auto c = picture.getPixelAt(x, y);
            count += c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 210 && c.getBlue() < 90 ? 1 : 0;
        }
    return count;
}

// The top left corner of the window as the X server places it, or none.
std::optional<juce::Point<int>> positionOf(unsigned long window)
{
    juce::ChildProcess geometry;
    if (!geometry.start("xdotool getwindowgeometry " + windowId(window)))
        return std::nullopt;
    const auto text = geometry.readAllProcessOutput();
    const auto numbers =
        text.fromFirstOccurrenceOf("Position: ", false, false).upToFirstOccurrenceOf(" ", false, false);
    // xdotool prints "Position: 37,41 (screen: 0)", cut above to "37,41". Without that label the
    // text is empty, has no comma, and gives none instead of a false 0,0.
    if (!numbers.contains(","))
        return std::nullopt;
    return juce::Point<int>(numbers.upToFirstOccurrenceOf(",", false, false).getIntValue(),
                            numbers.fromFirstOccurrenceOf(",", false, false).getIntValue());
}
} // namespace

// The real binary in demo mode: a knob turned with the mouse is shown again after BACK, the others
// stay unknown; the window opens where it was left.
TEST(DemoJourney, ThePageShowsWhatThePedalWasSentAndTheWindowItsPlace)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed (Tools/setup-deps --dev installs it)";
    // Comes before the probe and the application because both find their server through the
    // DISPLAY it sets. Being declared first, it is also destroyed last, after they are done with
    // the server.
    PrivateDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    X11Probe x11;
    ASSERT_TRUE(x11.isOpen());

    ChildApp app(uniqueTempFolder("demo-memory"));
    auto window = startDemo(app, x11);
    ASSERT_NE(window, 0u) << "the main window never showed";
    int width = 0, height = 0;
    ASSERT_TRUE(x11.getWindowSize(window, width, height));
    const int contentHeight = height - titleBar;
    // The same spot as in the other journeys: in a window 854 high the content is 800, and y is 54
    // + 800 - 240 + 15 = 629.
    const juce::Point<int> getStarted(width / 2, titleBar + contentHeight - 50 - 140 - 50 + 15);
    const auto pixel = [&](int x, int y) { return pixelOf(x11, window, x, y); };
    const auto openPage = [&]
    {
        // The light carousel has to be seen first: a window not painted yet is black, and would
        // pass the next check as if the pedal were there.
        EXPECT_TRUE(waitFor([&] { return isLight(pixel(80, titleBar + 10)); }, 10000)) << "no carousel";
        EXPECT_TRUE(waitFor([&] { return !isLight(pixel(getStarted.x, getStarted.y)); }, 10000))
            << "no pedal";
        clickAt(window, getStarted);
        EXPECT_TRUE(waitFor([&] { return !isLight(pixel(80, titleBar + 10)); }, 5000))
            << "the page never opened";
        juce::Thread::sleep(500); // its first paint
    };
    const int knobX = 779, knobY = titleBar + 158;
    // The box around LEVEL spans x 724 to 834. DEPTH's is the same box 139 further right, from
    // 863, so the two never share a pixel.
    const auto level = juce::Rectangle<int>(knobX - 55, knobY - 55, 110, 95);
    const auto depth = level.translated(139, 0);

    openPage();
    auto shot = saveShot(x11, window, "memory-1-unknown");
    EXPECT_LT(amberPixels(shot, level), 5) << "LEVEL was never sent: no arc";
    const auto id = windowId(window);
    xdotool("mousemove --window " + id + " " + juce::String(knobX) + " " + juce::String(knobY) +
            " mousedown 1");
    // The pointer rises 60 pixels in six steps, so the application sees a drag and not a single
    // jump.
    for (int step = 1; step <= 6; ++step)
        xdotool("mousemove --window " + id + " " + juce::String(knobX) + " " +
                juce::String(knobY - 10 * step));
    xdotool("mouseup 1");

    // BACK, the last of the four tabs.
    const int gap = (contentHeight - 50 - 4 * 160) / 4;
    // With 800 of content the gap is (800 - 50 - 640) / 4 = 27, so the click lands at 54 + 13 +
    // 561 + 80 = 708, the middle of the fourth tab.
    clickAt(window, {80, titleBar + gap / 2 + 3 * (160 + gap) + 80});
    const auto memory = app.getHome().getChildFile(".local/state/Stompdeck/demo-pedals");
    ASSERT_TRUE(waitFor(
        [&]
        {
            // The count is checked first, so the file is read only when there is exactly one.
            // Waiting for its text as well covers a file that exists before its content does.
            return memory.findChildFiles(juce::File::findFiles, false, "KV-20_*.json").size() == 1 &&
                   memory.findChildFiles(juce::File::findFiles, false, "KV-20_*.json")[0]
                       .loadFileAsString()
                       .contains("\"level\"");
        },
        5000))
        << "the turned knob was not remembered on leaving the page";
    const auto kept = Stompdeck::Json::parse(
        memory.findChildFiles(juce::File::findFiles, false, "KV-20_*.json")[0].loadFileAsString());
    EXPECT_GT(static_cast<double>(kept["controls"]["level"]), 0.0);

    openPage();
    shot = saveShot(x11, window, "memory-2-remembered");
    // The lower limit asks for a drawn arc, not stray pixels. DEPTH is checked in the same
    // picture, so a page that drew a value for both knobs would fail.
    EXPECT_GT(amberPixels(shot, level), 50) << "LEVEL shows the value it was sent";
    EXPECT_LT(amberPixels(shot, depth), 5) << "DEPTH was never sent";

    // Moved, the window is remembered where it was left.
    xdotool("windowmove --sync " + id + " 37 41");
    // The move above waits for the window to have moved before the close request goes out. The
    // file is read only after the process has ended.
    const auto place = app.getHome().getChildFile(".local/state/Stompdeck/window.json");
    x11.sendCloseRequest(window);
    ASSERT_EQ(app.waitForExit(10000), 0);
    const auto window_ = Stompdeck::Json::parse(place.loadFileAsString())["window"];
    ASSERT_TRUE(window_.isArray()) << place.loadFileAsString();
    EXPECT_EQ(static_cast<int>(window_[0]), 37);
    EXPECT_EQ(static_cast<int>(window_[1]), 41);

    // The same ChildApp starts again with its home and arguments, so the stored place is there to
    // be found. The window is a new one, and its id must be looked up afresh.
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitFor(
        [&] { return (window = x11.findViewableWindow("Stompdeck (demo)", app.getPid())) != 0; }, 15000));
    // A position that could not be read is none, which equals no point, so that fails here too.
    EXPECT_EQ(positionOf(window), juce::Point<int>(37, 41));
    // Closed once it shows the carousel, as a user would.
    EXPECT_TRUE(waitFor([&] { return isLight(pixelOf(x11, window, 80, titleBar + 10)); }, 10000));
    x11.sendCloseRequest(window);
    EXPECT_EQ(app.waitForExit(10000), 0);
}
