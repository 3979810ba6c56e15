/*
 * Shows the firmware version of one pedal, weighs it against the cloud's latest and starts an
 * update from a cloud download, a .syx file or an image kept from an interrupted update. setDevice
 * resets the page for a pedal, and setFirmwareVersion then decides what is offered. Files and kept
 * images go to the controller at once, whereas a cloud update only asks the client to download and
 * opens a waiting window with a time limit. downloadRequest marks that download as this page's;
 * cancelling, running out of time or changing the pedal withdraws it, and a finished download
 * counts only while it still matches.
 */
#include "Screens/DeviceUpdateComponent.h"
#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"
#include "Firmware/FirmwareFileCheck.h"
#include "Firmware/KeptImage.h"
#include "Firmware/UpdateController.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckLookAndFeel.h"

namespace
{
// Callers treat the client as optional and test for null; once cloudAnswered has returned true, it
// is there.
CorvantaCloud* cloud()
{
    return CoreController::getInstance()->cloud();
}
} // namespace

DeviceUpdateComponent::DeviceUpdateComponent() : releaseNote("Release Note", CloudSettings::defaultMakerUrl)
{
    versionLabel.setJustificationType(juce::Justification::centred);
    updateLabel.setJustificationType(juce::Justification::centred);
    releaseNote.setColour(juce::HyperlinkButton::textColourId, StompdeckLookAndFeel::amber);
    updateButton.addListener(this);
    fileButton.addListener(this);
    offeredFileButton.addListener(this);
    resumeButton.addListener(this);
    offeredFileLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(versionLabel);
    // Shown once the cloud service has told whether a newer version exists: before that its
    // text would promise an update nobody has offered.
    addChildComponent(updateLabel);
    // Its own line: the cloud's answer, when it comes, does not take the explanation's place.
    resumeLabel.setJustificationType(juce::Justification::centred);
    addChildComponent(resumeLabel);
    addChildComponent(releaseNote);
    releaseNote.setLink("Release Note", makerUrl());
    // These start hidden. setFirmwareVersion shows the update button, lookForKeptImage the resume
    // button, offerFile the offered file with its button, and resized the button for local files.
    addChildComponent(updateButton);
    addChildComponent(fileButton);
    addChildComponent(resumeButton);
    addChildComponent(offeredFileLabel);
    addChildComponent(offeredFileButton);
}

DeviceUpdateComponent::~DeviceUpdateComponent()
{
    // The timer's callback holds a bare pointer to this page, so it must not fire once destruction
    // has begun.
    waitingLimit.stopTimer();
    closeWaitingWindow();
    updateButton.removeListener(this);
    fileButton.removeListener(this);
    offeredFileButton.removeListener(this);
    resumeButton.removeListener(this);
}

juce::String DeviceUpdateComponent::makerUrl() const
{
    if (auto* client = cloud())
        return client->getSettings().makerUrl;
    return CloudSettings::defaultMakerUrl;
}

// Starts the page afresh for a pedal, or for none when d is null. The text fields and buttons are
// reset before the kept image is looked for, and the layout comes last because it depends on what
// is visible.
void DeviceUpdateComponent::setDevice(Device* d, bool bootLoader)
{
    // Before the device changes: the request still running belongs to the previous pedal.
    giveUpDownload();
    device = d;
    inBootLoader = bootLoader;
    // Nothing of the previous pedal's verdict stays: the page waits for this model's answer.
    closeWaitingWindow();
    // A version left from the previous pedal would be compared with this model's latest.
    firmwareVersion = {};
    // A boot loader is never asked for a version: waiting for one would never end.
    versionLabel.setText(inBootLoader ? juce::String(bootLoaderText) : "Obtaining the firmware version",
                         juce::dontSendNotification);
    updateLabel.setText("An update is available", juce::dontSendNotification);
    updateLabel.setVisible(false);
    updateButton.setVisible(false);
    releaseNote.setLink("Release Note", makerUrl());
    offeredFile = juce::File();
    offeredFileLabel.setVisible(false);
    offeredFileButton.setVisible(false);
    lookForKeptImage();
    resized();
}

// For a pedal that cannot tell its version there is nothing to compare, so whatever version the
// cloud names is offered.
bool DeviceUpdateComponent::offersWithoutVersion() const
{
    return inBootLoader || (device != nullptr && device->updatesWithoutReplies());
}

void DeviceUpdateComponent::lookForKeptImage()
{
    // Hidden first, so that each early return below leaves no offer from an earlier look.
    resumeButton.setVisible(false);
    resumeLabel.setVisible(false);
    resumeImage = juce::File();
    auto* controller = CoreController::getInstance();
    // Only the pedal on its boot-loader ports: another of the model in its normal firmware is not
    // the one that was interrupted.
    if (device == nullptr || !controller->isConnectedPortOf(device->dfuname) ||
        controller->isConnectedPortOf(device->devicename))
        return;
    KeptImage::Found found;
    // A usable image gets the label and the button; a deleted one gets only the explanation, since
    // there is nothing left to resume.
    switch (controller->findKeptImage(found))
    {
    case KeptImage::Look::found:
        resumeImage = found.image;
        resumeLabel.setText("An interrupted update can be finished: " + found.label,
                            juce::dontSendNotification);
        resumeLabel.setVisible(true);
        resumeButton.setVisible(true);
        break;
    case KeptImage::Look::deleted:
        resumeLabel.setText("The kept firmware image failed its check and was deleted.",
                            juce::dontSendNotification);
        resumeLabel.setVisible(true);
        break;
    case KeptImage::Look::none:
        break;
    }
}

void DeviceUpdateComponent::resume()
{
    // Checked again on the click, because the file may have gone since it was found.
    if (device == nullptr || !resumeImage.existsAsFile())
        return;
    auto* controller = CoreController::getInstance();
    // No version is named for a kept image or a local file. This goes before the start, so that
    // the controller has it when the update begins.
    expectVersion({});
    if (device->updatesWithoutReplies())
        controller->startUpdateFirmwareWithNoReplyFromDevice(resumeImage);
    else
        controller->startUpdateFirmware(resumeImage);
}

// Hands over the version to come and the one the pedal has now; in the boot loader no current
// version is known, so that one is empty.
void DeviceUpdateComponent::expectVersion(const juce::String& expected) const
{
    CoreController::getInstance()->expectVersion(expected, inBootLoader ? juce::String() : firmwareVersion);
}

// The answer must be for this pedal's family and model; one fetched for another pedal does not
// count. True also means that the client and the device are not null.
bool DeviceUpdateComponent::cloudAnswered() const
{
    auto* client = cloud();
    return client != nullptr && device != nullptr &&
           client->hasAnswerFor(device->cloudfamily, device->cloudmodel);
}

void DeviceUpdateComponent::closeWaitingWindow()
{
    // Ends with 0, which is not the Cancel button's result, so the window's callback leaves the
    // download running. The window deletes itself once dismissed.
    if (waitingWindow != nullptr)
        waitingWindow->exitModalState(0);
    waitingWindow = nullptr;
}

// Takes the pedal's version, empty when it could not be read, and works out the offer from it.
void DeviceUpdateComponent::setFirmwareVersion(const juce::String& version)
{
    closeWaitingWindow();
    firmwareVersion = version;
    const juce::String unknown = inBootLoader ? bootLoaderText : "Can't get the firmware version";
    versionLabel.setText(version.isEmpty() ? unknown : "Your current version is " + version,
                         juce::dontSendNotification);
    // Without the cloud's answer only the version text changes; the offer needs another call once
    // the answer is there.
    if (!cloudAnswered())
        return;

    auto* client = cloud();
    const auto latest = client->getlatestVersion();
    // A pedal that replies must have told a version older than the latest: with its version empty
    // nothing is offered, even if the cloud has one. An empty latest rules out an offer for every
    // pedal.
    const bool offered =
        latest.isNotEmpty() &&
        (offersWithoutVersion() || (version.isNotEmpty() && !isLastestVersion(version, latest)));
    // An empty version is the client giving up, not an answer that there is nothing newer.
    updateLabel.setText(offered            ? "An update is available\nVersion " + latest
                        : latest.isEmpty() ? juce::String(unreachableText)
                                           : juce::String("No new version Available"),
                        juce::dontSendNotification);
    updateLabel.setVisible(true);
    releaseNote.setLink(offered ? "Release Note" : "More", offered ? client->getReleaseNote() : makerUrl());
    updateButton.setVisible(offered);
    resized();
}

// True when current is not older than latest, so a pedal ahead of the cloud counts as up to date
// too. The loop only writes the compared parts to the log, up to the first difference; the result
// comes from isNewerVersion.
bool DeviceUpdateComponent::isLastestVersion(const juce::String& current, const juce::String& latest)
{
    // The footer's rule, so that the page and the footer never disagree.
    const auto mine = juce::StringArray::fromTokens(current, ".", "");
    const auto theirs = juce::StringArray::fromTokens(latest, ".", "");
    auto* controller = CoreController::getInstance();
    for (int i = 0; i < Stompdeck::comparedVersionParts; ++i)
    {
        // A part that is not there reads as 0, so 1.4 is logged like 1.4.0.
        const int a = mine[i].getIntValue();
        const int b = theirs[i].getIntValue();
        controller->writeToLog("arr_ver[i]:" + juce::String(a) + " arr_cloud[i]:" + juce::String(b));
        if (a != b)
            break;
    }
    return !Stompdeck::isNewerVersion(mine, theirs);
}

void DeviceUpdateComponent::buttonClicked(juce::Button* button)
{
    if (button == &resumeButton)
        resume();
    else if (button == &fileButton)
        selectFile();
    else if (button == &offeredFileButton)
        useFile(offeredFile);
    else if (button == &updateButton)
        updateNow();
}

void DeviceUpdateComponent::selectFile()
{
    auto* controller = CoreController::getInstance();
    const auto file = Stompdeck::Dialogs::get().chooseFileToOpen(
        "Select the .syx file...",
        controller->rememberedFolder("syx", juce::File::getSpecialLocation(juce::File::userHomeDirectory)),
        "*.syx");
    // An empty file means the user cancelled: nothing is remembered or started.
    if (file == juce::File())
        return;
    // Before the check in useFile, so the folder is remembered even if the file is then refused.
    controller->rememberFolder("syx", file);
    useFile(file);
}

// Only shows the file; it is read and checked when the user clicks its button.
void DeviceUpdateComponent::offerFile(const juce::File& file)
{
    offeredFile = file;
    offeredFileLabel.setText("Opened: " + file.getFileName(), juce::dontSendNotification);
    offeredFileLabel.setVisible(true);
    offeredFileButton.setVisible(true);
    resized();
}

void DeviceUpdateComponent::useFile(const juce::File& file)
{
    // Read once: what is checked is what is sent and kept.
    const auto image = Stompdeck::UpdateImage::read(file);
    if (device != nullptr)
    {
        // Refused here, before the engine sees it: a file it cannot use would start an update
        // that sends nothing, or that the pedal ignores.
        const auto problem = image.check(Stompdeck::makeDeviceConfigParams(*device));
        if (problem != Stompdeck::FirmwareFileProblem::none)
        {
            Stompdeck::showMessage("Error",
                                   Stompdeck::describeFirmwareFileProblem(problem, device->devicename),
                                   juce::MessageBoxIconType::WarningIcon);
            return;
        }
    }
    auto* controller = CoreController::getInstance();
    expectVersion({});
    // A pedal that sends no replies needs the controller's other way of sending, which does not
    // wait for them.
    if (device != nullptr && device->updatesWithoutReplies())
        controller->startUpdateFirmwareWithNoReplyFromDevice(image);
    else
        controller->startUpdateFirmware(image);
}

void DeviceUpdateComponent::updateNow()
{
    if (downloadRequest.has_value())
        return; // one download at a time
    auto* client = cloud();
    // Asked again on the click instead of relying on the offer shown, as the client may hold
    // another answer by now.
    const auto latest = cloudAnswered() ? client->getlatestVersion() : juce::String();
    // Such a pedal cannot report its state, so the user has to confirm it. The box is
    // asynchronous: this method returns at once and the download starts from the callback.
    if (device != nullptr && device->updatesWithoutReplies() && latest.isNotEmpty())
    {
        Stompdeck::DialogBox box;
        box.title = "Attention";
        box.text = "Ensure that the device is currently in bootloader mode.";
        box.icon = juce::MessageBoxIconType::QuestionIcon;
        box.background = StompdeckLookAndFeel::fillLight;
        box.buttons = {{"Update", 1}, {"Cancel", 0}};
        // The page may be deleted while the box is open; the pointer is then null and the answer
        // is dropped.
        juce::Component::SafePointer<DeviceUpdateComponent> self(this);
        Stompdeck::Dialogs::get().showAsync(box,
                                            [self](const Stompdeck::DialogAnswer& answer)
                                            {
                                                if (answer.result != 0 && self != nullptr)
                                                    self->openWaitingWindow();
                                            });
        return;
    }
    // The rule setFirmwareVersion uses for its offer, applied to the versions known now.
    if (latest.isNotEmpty() &&
        (inBootLoader || (firmwareVersion.isNotEmpty() && !isLastestVersion(firmwareVersion, latest))))
        openWaitingWindow();
    else
        showTips();
}

void DeviceUpdateComponent::openWaitingWindow()
{
    closeWaitingWindow();
    auto* window =
        new juce::AlertWindow("Waiting", "Downloading firmware...", juce::MessageBoxIconType::NoIcon);
    // The bar keeps a reference to waitingProgress and reads it while the window is open, so that
    // must stay a member and not become a local variable.
    window->addProgressBarComponent(waitingProgress);
    // Differs from the 0 that closeWaitingWindow passes, so only the user's Cancel withdraws the
    // download.
    constexpr int cancelled = 2;
    window->addButton("Cancel", cancelled);
    juce::Component::SafePointer<DeviceUpdateComponent> self(this);
    window->enterModalState(false,
                            juce::ModalCallbackFunction::create(
                                [self](int result)
                                {
                                    if (result == cancelled && self != nullptr)
                                    {
                                        self->giveUpDownload();
                                        self->waitingWindow = nullptr;
                                    }
                                }),
                            true);
    waitingWindow = window;
    // Ties the time limit to this window: if a download is cancelled and started again, an expiry
    // that carries 1 is ignored when the count stands at 2.
    const int generation = ++waitingGeneration;
    waitingLimit.expired = [this, generation] { waitingTimedOut(generation); };
    waitingLimit.startTimer(waitingLimitMs);
    auto* client = cloud();
    if (client == nullptr || device == nullptr)
        return;
    // The download is this page's, for this model and the version offered.
    downloadRequest = DownloadRequest{device->cloudfamily, device->cloudmodel,
                                      cloudAnswered() ? client->getlatestVersion() : juce::String()};
    // Last, so that the request is already there to be matched when the client delivers.
    client->setNeedDownFW(true);
}

void DeviceUpdateComponent::waitingTimedOut(int generation)
{
    // The download still runs (its window may have closed when a version text came).
    if (generation != waitingGeneration || !downloadRequest.has_value())
        return;
    // Withdrawn before the message appears, so a download that finishes while the user reads it is
    // no longer taken as this page's.
    giveUpDownload();
    closeWaitingWindow();
    // Rounded up to whole seconds: 1500 ms is told as 2 s, 60000 ms as 60 s.
    Stompdeck::showFailure("Warning", "The download did not finish within " +
                                          juce::String((waitingLimitMs + 999) / 1000) +
                                          " s. Check the network connection and try again.");
}

// Does nothing without a request, so it can be called at any time and does not clear the client's
// flag for a download this page did not ask for.
void DeviceUpdateComponent::giveUpDownload()
{
    if (!downloadRequest.has_value())
        return;
    downloadRequest.reset();
    if (auto* client = cloud())
        client->setNeedDownFW(false);
}

// Three things must hold: the request was not withdrawn, the pedal shown is still of the model it
// was made for, and the client's download is of the version asked for. A download that ends after
// Cancel fails the first.
bool DeviceUpdateComponent::ownsFinishedDownload() const
{
    auto* client = cloud();
    return client != nullptr && downloadRequest.has_value() && device != nullptr &&
           downloadRequest->family == device->cloudfamily && downloadRequest->model == device->cloudmodel &&
           client->hasDownloadFor(downloadRequest->family, downloadRequest->model, downloadRequest->version);
}

void DeviceUpdateComponent::showTips()
{
    Stompdeck::showMessage("Tips", "It is the latest version now!", juce::MessageBoxIconType::InfoIcon);
}

void DeviceUpdateComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::fillMid);
}

void DeviceUpdateComponent::resized()
{
    const bool local = device != nullptr && device->localupdate;
    // Set here and not in setDevice, so the layout has to run after each change of device, as
    // setDevice sees to.
    fileButton.setVisible(local);
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.justifyContent = juce::FlexBox::JustifyContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.items.add(juce::FlexItem(versionLabel).withWidth(400).withHeight(20));
    // Added even while hidden, so its 40 pixels stay reserved and the controls below do not jump
    // when the cloud answers.
    box.items.add(juce::FlexItem(updateLabel).withWidth(300).withHeight(40));
    if (resumeLabel.isVisible())
        box.items.add(juce::FlexItem(resumeLabel).withWidth(300).withHeight(40));
    if (resumeButton.isVisible())
        box.items.add(juce::FlexItem(resumeButton).withWidth(140).withHeight(30).withMargin(10));
    if (updateButton.isVisible())
        box.items.add(juce::FlexItem(updateButton).withWidth(140).withHeight(30).withMargin(10));
    if (local)
        box.items.add(juce::FlexItem(fileButton).withWidth(140).withHeight(30).withMargin(10));
    // offerFile and setDevice switch the label and the button together, so one test serves for
    // both.
    if (offeredFileButton.isVisible())
    {
        box.items.add(juce::FlexItem(offeredFileLabel).withWidth(400).withHeight(20));
        box.items.add(juce::FlexItem(offeredFileButton).withWidth(140).withHeight(30).withMargin(10));
    }
    box.items.add(juce::FlexItem(releaseNote).withWidth(200).withHeight(20));
    // Centred as one column: with only the local file button, 20 + 40 + (30 + 2 * 10) + 20 = 130
    // pixels, which start at y 135 on a page 400 high.
    box.performLayout(getLocalBounds());
}
