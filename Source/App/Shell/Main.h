#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Catalogue/Device.h"
#include "Midi/MidiPlatform.h"
#include "Shell/XEventPump.h"
#include "Style/StompdeckLookAndFeel.h"

// Rounds the native window's corners where the platform has such a call; a no-op elsewhere.
void setRoundedCorners(void* nativeView, bool isFullScreen);

class DemoPedals;

class StompdeckApplication : public juce::JUCEApplication
{
public:
    StompdeckApplication();
    ~StompdeckApplication() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow(const juce::String& name, juce::Array<Device*>& devices);
        ~MainWindow() override;

        void resized() override;
        void closeButtonPressed() override;
        void moved() override;
        void addToDesktop(int windowStyleFlags, void* nativeWindowToAttachTo = nullptr) override;
        bool keyPressed(const juce::KeyPress& key) override;

        // Full screen hides the title bar's buttons: Escape and F11 leave it, and F11 enters it.
        // True when the key was one of them.
        static bool fullScreenKey(juce::ResizableWindow& window, const juce::KeyPress& key);

        static constexpr int titleBarHeight = 54;

    private:
        void showIconToDesktop();
        // Moves the window to where it was last, unless that is off every screen.
        void placeAsRemembered();

        StompdeckLookAndFeel lookAndFeel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // min(user area, 1440 x 900) of the main display.
    static juce::Rectangle<int> getWindowSize();

    static constexpr int mainWindowDelayMs = 2000;
    static constexpr int demoPlugDelayMs = 2000;

private:
    // A delayed call owned by the application, so that a quit before it is due cancels it
    // instead of leaving it behind.
    class Later : private juce::Timer
    {
    public:
        void call(int delayMs, std::function<void()> callback);
        void cancel();
        ~Later() override { cancel(); }

    private:
        void timerCallback() override;
        std::function<void()> pending;
    };

    void showMainWindowWhenDue();

    StompdeckLookAndFeel defaultLookAndFeel;
    juce::Component::SafePointer<juce::Component> splash;
    bool splashGone = false;
    bool mainWindowDue = false;
    // "--demo [MODEL...]": simulated pedals on an in-process MIDI system instead of real ports.
    std::unique_ptr<DemoPedals> demo;
    std::unique_ptr<MainWindow> mainWindow;
    juce::Array<Device*> devices;
    // "stompdeck FILE.syx": offered once the main window is up.
    juce::File firmwareFile;
    Later mainWindowDelay, demoPlugDelay;
    std::unique_ptr<XEventPump> xEvents;
};
