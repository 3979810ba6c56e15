#include <gtest/gtest.h>

#include "Shell/XEventPump.h"
#include "Support/MessageLoop.h"
#include "Support/X11Probe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
struct KeyCatcher : juce::Component
{
    int keys = 0;
    bool keyPressed(const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
};
} // namespace

// A key that reached the program while another call waited for the X server's reply sits in
// Xlib's queue, where the framework's reader does not look until something else arrives: the pump
// has it delivered, without any further event.
TEST(XEventPump, AKeyReadAheadByAnotherCallIsStillDelivered)
{
    X11Probe x11;
    if (!x11.isOpen())
        GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed (Tools/setup-deps --dev installs it)";

    KeyCatcher catcher;
    catcher.setWantsKeyboardFocus(true);
    catcher.setSize(120, 80);
    catcher.addToDesktop(0);
    catcher.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return catcher.isShowing() && catcher.getPeer() != nullptr; }));
    catcher.grabKeyboardFocus();
    const auto window = reinterpret_cast<juce::pointer_sized_uint>(catcher.getPeer()->getNativeHandle());
    pumpFor(200);

    XEventPump pump;
    // Sent to the window itself, whichever window has the X focus: the server has queued the event
    // for this program when xdotool returns.
    ASSERT_EQ(std::system(("xdotool key --window " + juce::String(window) + " x").toRawUTF8()), 0);
    // A reply-awaiting call reads the key into Xlib's queue and leaves the socket empty.
    juce::ignoreUnused(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition(),
                       juce::ModifierKeys::getCurrentModifiersRealtime());
    EXPECT_TRUE(pumpUntil([&] { return catcher.keys > 0; })) << "the key was never delivered";
    catcher.removeFromDesktop();
}
