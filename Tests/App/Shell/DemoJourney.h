#pragma once

// What the real-mouse journeys share: an X server of their own, xdotool and waiting.
#include "Support/ChildApp.h"
#include "Support/GoldenImage.h"
#include "Support/MessageLoop.h"
#include "Support/X11Probe.h"

#include <juce_graphics/juce_graphics.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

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
        // One test at a time picks a number, until its server holds it: another that looked in
        // between would take the same free number and remove the starting server's lock and socket.
        const Choosing choosing;
        for (int number = 140; number < 200 && name.isEmpty(); ++number)
        {
            if (inUse(number))
                continue;
            // What a server that is gone left behind.
            ::unlink(lockOf(number).getFullPathName().toRawUTF8());
            ::unlink(socketOf(number).getFullPathName().toRawUTF8());
            const auto candidate = ":" + juce::String(number);
            // -noreset: else the server resets as the readiness probe leaves, and the journey's own
            // connection may come in mid-reset and be refused.
            if (!server.start(juce::StringArray{"Xvfb", candidate, "-screen", "0", "1920x1080x24",
                                                "-nolisten", "tcp", "-noreset"},
                              0))
                break;
            // Ready once it takes a connection; one that ended lost the number to another.
            ::setenv("DISPLAY", candidate.toRawUTF8(), 1);
            for (int i = 0; i < 200 && server.isRunning() && name.isEmpty(); ++i)
            {
                if (X11Probe().isOpen())
                {
                    name = candidate;
                    this->number = number;
                }
                else
                    juce::Thread::sleep(50);
            }
            if (name.isEmpty())
                server.kill();
        }
        if (name.isEmpty())
            restore();
    }
    ~PrivateDisplay()
    {
        // Killed, the server leaves its lock and socket behind: they go with it, or the numbers
        // run out after a few dozen runs and the journeys are skipped.
        server.kill();
        server.waitForProcessToFinish(5000);
        if (number >= 0)
        {
            ::unlink(lockOf(number).getFullPathName().toRawUTF8());
            ::unlink(socketOf(number).getFullPathName().toRawUTF8());
        }
        restore();
    }
    bool isRunning() const { return name.isNotEmpty(); }

private:
    juce::ChildProcess server;
    juce::String name, saved;
    int number = -1;

    struct Choosing
    {
        Choosing() : file(::open("/tmp/.stompdeck-private-display.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666))
        {
            if (file >= 0)
                ::flock(file, LOCK_EX);
        }
        ~Choosing()
        {
            if (file >= 0)
                ::close(file);
        }
        Choosing(const Choosing&) = delete;
        Choosing& operator=(const Choosing&) = delete;
        int file;
    };

    static juce::File lockOf(int number) { return juce::File("/tmp/.X" + juce::String(number) + "-lock"); }
    static juce::File socketOf(int number) { return juce::File("/tmp/.X11-unix/X" + juce::String(number)); }

    void restore() const
    {
        if (saved.isNotEmpty())
            ::setenv("DISPLAY", saved.toRawUTF8(), 1);
        else
            ::unsetenv("DISPLAY");
    }

    // A display whose lock names a running process; what a server that is gone left does not
    // count.
    static bool inUse(int number)
    {
        const auto lock = lockOf(number);
        if (!lock.exists())
            return false;
        const int pid = lock.loadFileAsString().trim().getIntValue();
        return pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH;
    }
};

inline int countLines(const juce::File& log, const juce::String& text)
{
    int n = 0;
    for (const auto& line : juce::StringArray::fromLines(log.loadFileAsString()))
        n += line.contains(text) ? 1 : 0;
    return n;
}

// The application is a process of its own, so nothing is pumped here; a sanitizer's build of it
// is slower, and the limit grows with it.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const int limit = std::max(timeoutMs, shortestFailureLimitMs) * slowBuildFactor;
    for (int waited = 0; waited < limit; waited += 100, juce::Thread::sleep(100))
        if (condition())
            return true;
    return condition();
}
// Starts the application in demo mode with the shipped models and the KV-20 simulated, and gives
// its main window once it shows; 0 when it never did.
inline unsigned long startDemo(ChildApp& app, const X11Probe& x11)
{
    juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices").copyDirectoryTo(app.getDevicesFolder());
    app.arguments = {"--demo", "KV-20"};
    unsigned long window = 0;
    if (app.start())
        waitFor([&] { return (window = x11.findViewableWindow("Stompdeck (demo)", app.getPid())) != 0; },
                15000);
    return window;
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
