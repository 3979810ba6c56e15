#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

// Looks at an X display from outside the application, as a window manager would.
class X11Probe
{
public:
    X11Probe();
    ~X11Probe();

    bool isOpen() const { return display != nullptr; }

    // The first viewable top-level window with this exact title (and of this process, when pid
    // is not 0), or 0.
    unsigned long findViewableWindow(const std::string& title, long pid = 0) const;
    // Size of a window, from its attributes.
    bool getWindowSize(unsigned long window, int& width, int& height) const;
    // The window's WM_CLASS class part (what a desktop entry's StartupWMClass names), or empty.
    std::string getWindowClass(unsigned long window) const;
    // The size of the first image in the window's _NET_WM_ICON, false when it has none.
    bool getIconSize(unsigned long window, int& width, int& height) const;
    // The window manager's close request (WM_DELETE_WINDOW).
    void sendCloseRequest(unsigned long window) const;
    // The window's pixels as the X server holds them, or an invalid image.
    juce::Image grabWindow(unsigned long window) const;

private:
    void* display = nullptr;
};
