#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Style/StompdeckLookAndFeel.h"

#include <functional>

namespace Stompdeck
{
// One box as the user sees it: what it says, its icon and its buttons (text, result) in order.
struct DialogBox
{
    juce::String title;
    juce::String text;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    std::vector<std::pair<juce::String, int>> buttons{{"OK", 0}};
    juce::Colour background = StompdeckLookAndFeel::fillDark;
    // Combo boxes of a selection box: component name and entries; the first entry starts selected.
    std::vector<std::pair<juce::String, juce::StringArray>> lists;
    // Text blocks shown before each list, in the same order (may be shorter than lists).
    juce::StringArray listCaptions;
    juce::LookAndFeel* lookAndFeel = nullptr;
};

// What the user answered: the button's result and the index chosen in each list (-1 for none).
struct DialogAnswer
{
    int result = 0;
    juce::Array<int> chosen;
};

// Every message box, confirmation and file or folder chooser of the screens goes through here,
// so that tests can answer them. All calls are made on the message thread.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Shows the box modally and returns when it is dismissed. A failure's box ("Error",
    // "Warning") is written to the log first, so that the log holds what the box points to.
    DialogAnswer show(const DialogBox& box);
    // Shows the box without blocking; done runs on the message thread when it is dismissed.
    void showAsync(const DialogBox& box, std::function<void(const DialogAnswer&)> done);
    // Closes every box with this title shown without blocking and still open, as its last (safe)
    // button would: a question that the events have answered does not outlive them.
    virtual void closeAsync(const juce::String& title) = 0;
    // A file to open; a non-existent File when the user cancels.
    virtual juce::File chooseFileToOpen(const juce::String& title, const juce::File& initial,
                                        const juce::String& pattern) = 0;
    // A file to write, after a warning when it exists; a non-existent File when the user cancels.
    virtual juce::File chooseFileToSave(const juce::String& title, const juce::File& initial,
                                        const juce::String& pattern) = 0;
    // A folder; a non-existent File when the user cancels.
    virtual juce::File chooseFolder(const juce::String& title, const juce::File& initial) = 0;
    // Opens an address the link rule allowed in the system's browser, without a shell.
    virtual void openLink(const juce::String& url) = 0;
    // Shows a folder in the system's file manager, without a shell.
    virtual void openFolder(const juce::File& folder) = 0;

    // The dialogs in use: the framework's unless a test installed others.
    static Dialogs& get();
    // Installs dialogs (not owned); null goes back to the framework's.
    static void install(Dialogs* dialogs);

    // The log line for a box, empty for one that reports no failure.
    static juce::String logLineFor(const DialogBox& box);

protected:
    virtual DialogAnswer showBox(const DialogBox& box) = 0;
    virtual void showBoxAsync(const DialogBox& box, std::function<void(const DialogAnswer&)> done) = 0;
};

// A modal box with one "OK" button.
void showMessage(const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon);

// text, then a line naming the log file, where the details of a failure are.
juce::String withLogFileNote(const juce::String& text);
// A modal warning box with one "OK" button for a failure: the text with withLogFileNote.
void showFailure(const juce::String& title, const juce::String& text);

// The framework's alert windows and native choosers.
class NativeDialogs : public Dialogs
{
public:
    void closeAsync(const juce::String& title) override;
    juce::File chooseFileToOpen(const juce::String& title, const juce::File& initial,
                                const juce::String& pattern) override;
    juce::File chooseFileToSave(const juce::String& title, const juce::File& initial,
                                const juce::String& pattern) override;
    juce::File chooseFolder(const juce::String& title, const juce::File& initial) override;
    // Both through the Launcher: the path or address is one argument, the environment is
    // without the cloud settings, and the child is reaped.
    void openLink(const juce::String& url) override;
    void openFolder(const juce::File& folder) override;

    // The alert window for a box, not yet shown; the caller owns it.
    static std::unique_ptr<juce::AlertWindow> createWindow(const DialogBox& box);
    static DialogAnswer answerOf(juce::AlertWindow& window, const DialogBox& box, int result);

protected:
    DialogAnswer showBox(const DialogBox& box) override;
    void showBoxAsync(const DialogBox& box, std::function<void(const DialogAnswer&)> done) override;

private:
    struct OpenBox
    {
        juce::String title;
        int safeResult = 0;
        juce::Component::SafePointer<juce::AlertWindow> window;
    };
    std::vector<OpenBox> openBoxes;
};
} // namespace Stompdeck
