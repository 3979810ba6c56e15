#pragma once

#include "Firmware/ApplicationRelease.h"
#include "Selection/AboutWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class CorvantaCloud;

namespace Stompdeck
{
// Asks the cloud client for the latest release of the application, offers it, and stores the
// installer in a folder the user picks. The check runs on the component's own thread; the installer
// is only stored, never run.
class UpdateComponent : public juce::Component, public juce::Thread
{
public:
    // The steps of the check.
    enum : int
    {
        connecting = 0,
        waitingForVersion = 1,
        offerShown = 2,
        downloading = 3,
        saved = 4,
        noConnection = 5,
        finished = 6
    };

    // Pause between passes of the check, and the passes without a token before it gives up.
    // Atomic: a test may change them while a check's thread reads them.
    static inline std::atomic<int> passIntervalMs{500};
    static inline std::atomic<int> passLimit{31};

    static constexpr const char* cloudFamily = "stompdeck";
#if JUCE_MAC
    static constexpr const char* cloudModel = "mac";
#else
    static constexpr const char* cloudModel = "linux";
#endif
    // Whether the package manager installed this program, which then updates it: asked once as the
    // check starts (tests replace it).
    static inline std::function<bool()> installedByPackageManager =
        &ApplicationRelease::runningFromPackageManager;
    static constexpr const char* packageManagerText = "A new version of Stompdeck is available\nYour package "
                                                      "manager installs it, as it installed this one.";
    static constexpr const char* folderChooserTitle =
        "Please select the location into which you would like to download the new version";

    // Starts the check.
    UpdateComponent();
    ~UpdateComponent() override;

    void resized() override;
    void run() override;

    // Ends the check: the thread is told to exit and woken, and the cloud client's flags are
    // cleared. Called on the message thread by the window when it closes, and on destruction.
    void finish();

    int getState() const
    {
        return state;
    }

private:
    enum class Display
    {
        offer,
        upToDate,
        noDownload,
        notWritten,
        waiting,
        completed,
        connectionFailure,
        packageManager
    };

    // One pass of the check. The cloud client is only touched with the message thread locked, so
    // it cannot be released under the thread's feet.
    void pass();
    // The steps of a pass, with the message thread locked; the last one true when the installer
    // has arrived and was moved into the arguments.
    void passConnecting(CorvantaCloud* client);
    void passWaitingForVersion(CorvantaCloud* client);
    bool passDownloading(CorvantaCloud* client, juce::MemoryBlock& installer, juce::String& url);
    // Stores the downloaded block in the download folder; creates the folder if needed and
    // removes what it created when the file cannot be written (the path and why in writeFailure).
    bool store(const juce::MemoryBlock& data, const juce::String& url);
    void post(Display display);
    void show(Display display);
    void downloadClicked();
    void openFolderClicked();
    static void clearCloudFlags();

    std::atomic<int> state{connecting};
    double progress = 1.1; // above 1: the bar shows its busy animation
    juce::String downloadFolder;
    juce::Label messageLabel{"Checking for update...", "Checking for update..."};
    juce::ProgressBar progressBar{progress};
    juce::TextButton downloadButton{"Download"};
    juce::TextButton openFolderButton{"Open Folder"};

    // The offered version, checked before it was accepted; only the thread uses it.
    juce::String latestVersion;
    // Set by the thread before it posts notWritten.
    juce::String writeFailure;
    int passesWithoutToken = 0;
    bool packaged = false; // only the thread uses it
    bool flagsCleared = false;
    bool downloadAsked = false; // under the message thread's lock
    // Made on the message thread; the thread posts through copies of it.
    const juce::Component::SafePointer<UpdateComponent> self{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateComponent)
};

// The "Check for update" dialog. Closing it (close button or escape) ends the check and deletes it
// exactly once, as the About window does.
class UpdateApplicationWindow : public DialogWindowBase
{
public:
    UpdateApplicationWindow();

    // Shows a new dialog modally with the keyboard focus; it deletes itself when dismissed.
    static void open();

private:
    void aboutToClose() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateApplicationWindow)
};
} // namespace Stompdeck
