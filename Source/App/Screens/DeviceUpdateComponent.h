#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Style/SafeLinkButton.h"

#include <functional>
#include <optional>

// The UPDATE page: the pedal's version, whether the cloud offers a newer one, and the ways to
// update it.
class DeviceUpdateComponent : public juce::Component, public juce::Button::Listener
{
public:
    DeviceUpdateComponent();
    ~DeviceUpdateComponent() override;

    // bootLoader: the pedal is in its boot loader, which gives no version.
    void setDevice(Device* device, bool bootLoader = false);
    void setFirmwareVersion(const juce::String& version);
    // True when the pedal's version needs no update.
    bool isLastestVersion(const juce::String& current, const juce::String& latest);
    // Ends the "Waiting" window, if one is open.
    void closeWaitingWindow();
    // Disowns the download this page asked for, if any: it will never start an update here.
    void giveUpDownload();
    // A firmware file opened from outside the page (the command line): shown with a button of its
    // own; checked and started as a file chosen with "Select file" is, and only on that click.
    void offerFile(const juce::File& file);
    // Whether the cloud client's finished download is the one this page asked for, for the model
    // it still shows.
    bool ownsFinishedDownload() const;
    // Tells the engine what the next update should leave on the pedal: the expected version when
    // known (the cloud's), and the version the page shows now.
    void expectVersion(const juce::String& expected) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    double waitingProgress = 1.1;
    Device* device = nullptr;
    bool inBootLoader = false;
    juce::String firmwareVersion;
    juce::TextButton updateButton{"Update Now"};
    juce::TextButton fileButton{"Select file"};
    juce::TextButton offeredFileButton{"Update from file"};
    juce::Label offeredFileLabel{"offered file", ""};
    juce::File offeredFile;
    static constexpr const char* bootLoaderText = "The device is in bootloader mode: its version is unknown";
    static constexpr const char* unreachableText = "The update service cannot be reached.";
    // Offered for a pedal in its boot loader when an interrupted update's image was kept.
    juce::TextButton resumeButton{"Resume update"};
    juce::Label resumeLabel{"resume", {}};
    juce::File resumeImage;
    juce::Label versionLabel{"version", "Obtaining the firmware version"};
    juce::Label updateLabel{"update", "An update is available"};
    SafeLinkButton releaseNote;
    juce::Component::SafePointer<juce::AlertWindow> waitingWindow;
    // How long the "Waiting" window waits for the download before it gives up.
    static inline int waitingLimitMs = 120000;

    struct DownloadRequest
    {
        juce::String family, model, version;
    };
    std::optional<DownloadRequest> downloadRequest;

private:
    juce::String makerUrl() const;
    // Whether the service's version is offered whatever the pedal has: a no-reply model, or a
    // pedal in its boot loader, gives no version to compare.
    bool offersWithoutVersion() const;
    // Whether the cloud service has answered for this page's model.
    bool cloudAnswered() const;
    void openWaitingWindow();
    int waitingGeneration = 0; // which opening of the window a time limit belongs to
    void waitingTimedOut(int generation);
    // The download's time limit: a timer of the page's own, so that none outlives the page.
    struct WaitingLimit : juce::Timer
    {
        std::function<void()> expired;
        void timerCallback() override
        {
            stopTimer();
            if (expired)
                expired();
        }
    };
    WaitingLimit waitingLimit;
    void showTips();
    void updateNow();
    void selectFile();
    // The checks and the start of an update from a file the user chose.
    void useFile(const juce::File& file);
    // Looks for a kept image of the model when the connected pedal is in its boot loader.
    void lookForKeptImage();
    void resume();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceUpdateComponent)
};
