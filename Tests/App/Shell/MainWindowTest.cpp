#include "Shell/Main.h"

#include <gtest/gtest.h>

// Full screen hides the title bar's buttons, so the keyboard is the way out: Escape and F11 leave
// it, F11 enters it, and other keys are left to the window.
TEST(MainWindow, EscapeAndF11LeaveFullScreen)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display (run the tests under Xvfb)";
    juce::Component desk;
    desk.setSize(1000, 700);
    juce::DocumentWindow window("Stompdeck", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    desk.addAndMakeVisible(window);
    window.setBounds(10, 10, 800, 500);
    using Window = StompdeckApplication::MainWindow;
    const juce::KeyPress escape(juce::KeyPress::escapeKey), f11(juce::KeyPress::F11Key);

    EXPECT_FALSE(Window::fullScreenKey(window, escape)) << "Escape outside full screen is the window's";
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(Window::fullScreenKey(window, f11));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(Window::fullScreenKey(window, juce::KeyPress('a')));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(Window::fullScreenKey(window, escape));
    EXPECT_FALSE(window.isFullScreen());
    window.setFullScreen(true);
    EXPECT_TRUE(Window::fullScreenKey(window, f11));
    EXPECT_FALSE(window.isFullScreen());
}
