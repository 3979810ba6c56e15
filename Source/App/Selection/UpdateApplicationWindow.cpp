/*
 * Runs the update check as a state machine on a background thread, one step per pass. The thread
 * asks the cloud client for the latest version, offers it and idles until the download click sets
 * the folder and moves the state on; later passes request the installer, collect it and write it
 * to disk. The client is touched only with the message thread locked, while messages and button
 * changes go back through post(), which queues show(). Closing the dialog calls finish(), and so
 * does the destructor, which then waits for the thread to end.
 */
#include "Selection/UpdateApplicationWindow.h"

#include "Catalogue/StompdeckConstants.h"
#include "Controller/CoreController.h"
#include "Firmware/ApplicationRelease.h"
#include "Firmware/CorvantaCloud.h"
#include "Style/Dialogs.h"

namespace Stompdeck
{
namespace
{
// How long the destructor waits for the thread to leave by itself; after that JUCE stops it by
// force.
constexpr int stopTimeoutMs = 1000;

// Looked up again at each use and not kept, and the result may be null, so callers test it first.
CorvantaCloud* cloud()
{
    return CoreController::getInstance()->cloud();
}
} // namespace

UpdateComponent::UpdateComponent() : juce::Thread("ProgressThread")
{
    messageLabel.setFont(juce::Font(18.0f, juce::Font::plain));
    messageLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(messageLabel);
    addAndMakeVisible(progressBar);

    downloadButton.onClick = [this] { downloadClicked(); };
    // Added hidden, as is the folder button: show() reveals each when its step is reached.
    addChildComponent(downloadButton);
    openFolderButton.onClick = [this] { openFolderClicked(); };
    addChildComponent(openFolderButton);

    // Last, because the thread begins its first pass as soon as it can take the lock.
    startThread();
}

UpdateComponent::~UpdateComponent()
{
    // Before the wait: the exit signal also makes a pending MessageManagerLock give up. Otherwise
    // the thread could wait for the message thread while the message thread waits here.
    finish();
    stopThread(stopTimeoutMs);
}

void UpdateComponent::finish()
{
    signalThreadShouldExit();
    // Wakes the thread from the pause between passes, so that closing need not sit out the
    // interval.
    notify();
    // The thread touches the client only with the message thread locked, and it will not lock it
    // again now, so this is the last word on the flags.
    clearCloudFlags();
}

// Used at both ends of a check, so that neither an answer nor a download request is carried over
// into the next one.
void UpdateComponent::clearCloudFlags()
{
    if (auto* client = cloud())
    {
        client->forgetAnswers();
        client->setNeedDownFW(false);
    }
}

void UpdateComponent::resized()
{
    auto area = getLocalBounds().reduced(20);

    const auto buttons = area.removeFromBottom(30);
    const auto buttonBounds = buttons.withSizeKeepingCentre(100, 30);
    // Both buttons share one place, since the download button is hidden before the folder button
    // appears.
    downloadButton.setBounds(buttonBounds);
    openFolderButton.setBounds(buttonBounds);

    auto labelBand = area.removeFromTop(80);
    labelBand.removeFromTop(30);
    messageLabel.setBounds(labelBand.withHeight(juce::jmin(50, labelBand.getHeight())));

    const auto barBand = area.removeFromTop(50);
    const auto h = juce::jmax(20, barBand.getHeight());
    // With the full band of 50 the bar starts (50 - 10) / 2 = 20 below its top and, being 30 high,
    // ends exactly at its bottom.
    progressBar.setBounds(barBand.getX() + (barBand.getWidth() - 360) / 2, barBand.getY() + (h - 10) / 2, 360,
                          30);
}

void UpdateComponent::run()
{
    // Asked here, before any pass takes the message thread's lock: it runs another program.
    packaged = installedByPackageManager && installedByPackageManager();
    while (!threadShouldExit())
    {
        pass();
        // After saved and noConnection the pass itself signals the exit without a notify(), so
        // waiting here would only delay the end by one interval.
        if (threadShouldExit())
            break;
        wait(passIntervalMs);
    }
}

void UpdateComponent::pass()
{
    // Declared outside the locked block because the bytes outlive it: they are moved in under the
    // lock and written after it is released.
    juce::MemoryBlock installer;
    juce::String installerUrl;
    bool haveInstaller = false;
    {
        // Once the application is quitting the client may go at any moment, and the lock would
        // never be granted.
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            return;
        // Given this thread, the lock stops trying once the thread is told to exit; the pass then
        // returns and run() leaves its loop.
        const juce::MessageManagerLock lock(this);
        if (!lock.lockWasGained())
            return;

        auto* client = cloud();
        // Only in the first pass, and before the state is looked at, so that a leftover answer is
        // not taken for this check's.
        if (!flagsCleared)
        {
            clearCloudFlags();
            flagsCleared = true;
        }

        switch (state.load())
        {
        case connecting:
            passConnecting(client);
            break;
        case waitingForVersion:
            passWaitingForVersion(client);
            break;
        case downloading:
            haveInstaller = passDownloading(client, installer, installerUrl);
            break;
        case saved:
        case noConnection:
            post(state == saved ? Display::completed : Display::connectionFailure);
            clearCloudFlags();
            signalThreadShouldExit();
            break;
        // offerShown waits for the click and finished for the dialog to close; neither has work
        // for the thread.
        default:
            break;
        }
    }

    if (!haveInstaller)
        return;
    // Written without the lock: the message thread stays free while the file goes to disk.
    if (store(installer, installerUrl))
    {
        // Only the state changes here. The next pass posts the completion and clears the client's
        // flags, which needs the lock again.
        state = saved;
    }
    else if (!threadShouldExit())
    {
        state = finished;
        post(writeFailure.isNotEmpty() ? Display::notWritten : Display::noDownload);
    }
}

void UpdateComponent::passConnecting(CorvantaCloud* client)
{
    progressBar.setTextToDisplay("Connecting...");
    if (client != nullptr && client->isGotToken())
    {
        client->setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, brand, cloudFamily,
                                     cloudModel);
        state = waitingForVersion;
    }
    else if (passesWithoutToken >= passLimit)
    {
        // With the defaults, 31 passes count up and the 32nd, about 15.5 seconds in, gives up; the
        // pass after it shows the failure. A missing client counts like a missing token.
        state = noConnection;
    }
    else
    {
        ++passesWithoutToken;
    }
}

void UpdateComponent::passWaitingForVersion(CorvantaCloud* client)
{
    // Only the answer for the application, not a device page's late one.
    if (client == nullptr || !client->hasAnswerFor(cloudFamily, cloudModel))
        return;
    const auto latest = client->getlatestVersion();
    if (ApplicationRelease::isNewerThanCurrent(latest) && packaged)
    {
        // No second copy beside the package manager's: it says what there is and who installs it.
        state = finished;
        post(Display::packageManager);
    }
    else if (ApplicationRelease::isNewerThanCurrent(latest))
    {
        latestVersion = latest;
        // Set before the button can appear, because downloadClicked() ignores clicks in any other
        // state.
        state = offerShown;
        post(Display::offer);
    }
    else
    {
        state = finished;
        post(Display::upToDate);
    }
}

bool UpdateComponent::passDownloading(CorvantaCloud* client, juce::MemoryBlock& installer, juce::String& url)
{
    if (client == nullptr)
        return false;
    // A device's firmware finishing meanwhile is not the installer.
    if (client->hasDownloadFor(cloudFamily, cloudModel, latestVersion))
    {
        auto items = client->getFirmwareDatas();
        // A finished download can still hold nothing; that ends the check before any folder is
        // created.
        if (items.isEmpty() || items[0].data == nullptr || items[0].downloaded == 0)
        {
            state = finished;
            post(Display::noDownload);
            return false;
        }
        // Swapped, not copied, so the lock is not held while a whole installer is duplicated.
        installer.swapWith(*items.getReference(0).data);
        url = items[0].url;
        return true;
    }
    if (client->m_bDownloading)
    {
        progressBar.setTextToDisplay("Downloading...");
    }
    else if (!downloadAsked)
    {
        // Once: the client clears its own request before it starts, and a second one would
        // fetch the installer again.
        post(Display::waiting);
        client->setNeedDownFW(true);
        downloadAsked = true;
    }
    return false;
}

bool UpdateComponent::store(const juce::MemoryBlock& data, const juce::String& url)
{
    const juce::File folder(downloadFolder);
    // The folders this creates, innermost first, so that a failure can take them away again.
    juce::Array<juce::File> created;
    // Climbs to the first folder that exists; the root, being its own parent, ends the loop. For
    // /data/new/deep with only /data present, the list is deep, then new.
    for (auto f = folder; !f.exists() && f != f.getParentDirectory(); f = f.getParentDirectory())
        created.add(f);
    const auto target = folder.getChildFile(ApplicationRelease::installerFileName(latestVersion, url));
    // Doubles as the failure flag: empty means stored, which is why a failed save without a reason
    // still gets a text.
    juce::String why;
    // The path named in the failure: the folder while it is being created, then the installer
    // file.
    auto where = folder;
    if (const auto made = folder.createDirectory(); made.failed())
        why = made.getErrorMessage();
    else if (where = target; !ApplicationRelease::saveAtomically(&data, target, &why) && why.isEmpty())
        why = "not written";
    if (why.isNotEmpty())
    {
        // A failure while the dialog is closing is neither kept nor logged, but the created
        // folders are still removed.
        if (!threadShouldExit())
        {
            writeFailure = where.getFullPathName() + " (" + why + ")";
            juce::Logger::writeToLog("The installer could not be written: " + writeFailure);
        }
        // Innermost first, since an outer folder is empty only once the inner one has gone.
        for (const auto& f : created)
            f.deleteFile(); // only empty folders go
        return false;
    }
    return true;
}

void UpdateComponent::post(Display display)
{
    // Returns at once. The queued call may run after the component is deleted; the pointer is then
    // null and nothing is shown.
    juce::MessageManager::callAsync(
        [target = self, display]
        {
            if (auto* component = target.getComponent())
                component->show(display);
        });
}

void UpdateComponent::show(Display display)
{
    const auto setMessage = [this](const juce::String& text)
    { messageLabel.setText(text, juce::dontSendNotification); };

    switch (display)
    {
    case Display::offer:
        setMessage(juce::String("A new version of Stompdeck is available") +
                   "\nWould you like to download it? ");
        progressBar.setVisible(false);
        downloadButton.setVisible(true);
        break;
    case Display::upToDate:
        setMessage(juce::String("No New Version Available") + "\nYour Stompdeck version is up to date.");
        progressBar.setVisible(false);
        break;
    case Display::noDownload:
        setMessage(juce::String("Failed to find any new downloads") + "\nPlease try again in a few minutes.");
        progressBar.setVisible(false);
        break;
    case Display::notWritten:
        setMessage("The installer could not be written:\n" + writeFailure);
        progressBar.setVisible(false);
        break;
    case Display::waiting:
        setMessage("Please wait for a moment.");
        downloadButton.setVisible(false);
        // The offer hid the bar, so it has to come back for the download.
        progressBar.setVisible(true);
        break;
    case Display::completed:
        setMessage("Download completes.");
        progressBar.setVisible(false);
        openFolderButton.setVisible(true);
        break;
    case Display::packageManager:
        setMessage(packageManagerText);
        progressBar.setVisible(false);
        break;
    case Display::connectionFailure:
        setMessage(juce::String("Failed to connect to the server.") + "\nPlease check the network.");
        progressBar.setVisible(false);
        break;
    }
}

void UpdateComponent::downloadClicked()
{
    // The button stays visible until the thread's next pass hides it, so a second click can arrive
    // with the state already at downloading.
    if (state != offerShown)
        return;
    const juce::Component::SafePointer<UpdateComponent> alive(this);
    auto* controller = CoreController::getInstance();
    const auto chosen = Dialogs::get().chooseFolder(
        folderChooserTitle,
        controller->rememberedFolder("download", juce::File::getCurrentWorkingDirectory()));
    // The chooser may run a loop of its own, during which the dialog can go.
    if (alive == nullptr || chosen == juce::File() || state != offerShown)
        return;
    controller->rememberFolder("download", chosen);
    // Written before the state: the thread reads the folder only after it has seen downloading, so
    // it finds the complete string.
    downloadFolder = chosen.getFullPathName();
    state = downloading;
}

void UpdateComponent::openFolderClicked()
{
    if (downloadFolder.isNotEmpty())
        if (const juce::File folder(downloadFolder); folder.isDirectory())
            Dialogs::get().openFolder(folder);
    // Last: closing may delete this component.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
}

UpdateApplicationWindow::UpdateApplicationWindow()
    : DialogWindowBase("Check for update", new UpdateComponent())
{
}

void UpdateApplicationWindow::open()
{
    (new UpdateApplicationWindow())->enterModalState(true, nullptr, true);
}

void UpdateApplicationWindow::aboutToClose()
{
    // Ends the check as the dialog closes, without waiting for the thread; the component's
    // destructor does that.
    if (auto* content = dynamic_cast<UpdateComponent*>(getContentComponent()))
        content->finish();
}
} // namespace Stompdeck
