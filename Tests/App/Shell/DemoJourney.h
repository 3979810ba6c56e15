#pragma once

// What the real-mouse journeys share: an X server of their own, xdotool and waiting.
#include "Support/GoldenImage.h"
#include "Support/X11Probe.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>

namespace DemoJourney
{
// Where the main window's content starts below the application's own title bar.
inline constexpr int titleBar = 54;

inline bool isLight(juce::Colour c)
{
    return c.getBrightness() > 0.75f && c.getSaturation() < 0.2f;
}

inline int xdotool(const juce::String& arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8());
}

// An X server of the journey's own: a real mouse must not wander into other tests' windows, nor
// theirs cover the application. DISPLAY points at it while it lives.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        if (const char* previous = std::getenv("DISPLAY"))
            saved = previous;
        for (int number = 140; number < 200 && name.isEmpty(); ++number)
        {
            if (juce::File("/tmp/.X11-unix/X" + juce::String(number)).exists() ||
                juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
                continue;
            if (!server.start(juce::StringArray{"Xvfb", ":" + juce::String(number), "-screen", "0",
                                                "1920x1080x24", "-nolisten", "tcp"},
                              0))
                return;
            for (int i = 0; i < 100 && !juce::File("/tmp/.X11-unix/X" + juce::String(number)).exists(); ++i)
                juce::Thread::sleep(50);
            name = ":" + juce::String(number);
        }
        if (name.isNotEmpty())
            ::setenv("DISPLAY", name.toRawUTF8(), 1);
    }
    ~PrivateDisplay()
    {
        server.kill();
        if (saved.isNotEmpty())
            ::setenv("DISPLAY", saved.toRawUTF8(), 1);
    }
    bool isRunning() const { return name.isNotEmpty(); }

private:
    juce::ChildProcess server;
    juce::String name, saved;
};

inline int countLines(const juce::File& log, const juce::String& text)
{
    int n = 0;
    for (const auto& line : juce::StringArray::fromLines(log.loadFileAsString()))
        n += line.contains(text) ? 1 : 0;
    return n;
}

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100, juce::Thread::sleep(100))
        if (condition())
            return true;
    return condition();
}
// Saves the window's picture as journey-<name>.png among the screenshots, and returns it.
inline juce::Image saveShot(const X11Probe& x11, unsigned long window, const juce::String& name)
{
    auto picture = x11.grabWindow(window);
    auto file = testOutputFolder("screenshots").getChildFile("journey-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(picture, out);
    return picture;
}

// The window's pixel as the X server holds it; transparent when it cannot be grabbed.
inline juce::Colour pixelOf(const X11Probe& x11, unsigned long window, int x, int y)
{
    auto picture = x11.grabWindow(window);
    return picture.isValid() ? picture.getPixelAt(x, y) : juce::Colour();
}

inline juce::String windowId(unsigned long window)
{
    return juce::String(static_cast<juce::int64>(window));
}

inline void clickAt(unsigned long window, juce::Point<int> point)
{
    xdotool("mousemove --window " + windowId(window) + " " + juce::String(point.x) + " " +
            juce::String(point.y) + " click 1");
}
} // namespace DemoJourney
