/*
 * Switches the window between a carousel of plugged-in pedals and the page of the one that is
 * open, and answers the controller's notices. Each port list rebuilds the maps keyed by input
 * identifier; a choice on the carousel reads them to open the port, and the open result decides
 * which of the two screens shows. Whether the device page is visible is the test for "a pedal is
 * open" in most of the code. The ways back to the carousel disconnect the controller first and
 * then forget the current device and identifier. While a firmware update runs, its progress window
 * keeps a lost port from closing the page.
 */
#include "Screens/MainComponent.h"
#include "Controller/CoreController.h"
#include "Controller/ModelRecognition.h"
#include "Screens/DeviceComponent.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckFileChooser.h"
#include "Firmware/FirmwareFileCheck.h"
#include "Firmware/UpdateController.h"
#include "Screens/UpdateFirmwareWindow.h"
#include "Selection/SwipingComponent.h"

MainComponent::MainComponent(int width, int height, juce::Array<Device*>& deviceList) : devices(&deviceList)
{
    // Calls resized() at once, while both child components are still null, which is why resized()
    // tests them and the two configure methods set the bounds themselves.
    setSize(width, height);
    auto* controller = CoreController::getInstance();
    controller->initialize();
    controller->setFileChooser(std::make_shared<StompdeckFileChooser>(
        "Select the .syx file...",
        controller->rememberedFolder("syx", juce::File::getSpecialLocation(juce::File::userHomeDirectory)),
        "*.syx"));
    CoreController::getInstance()->setNoticeReceiver(this);
    configureSwipingImageComponent();
    configureDeviceComponent();
}

MainComponent::~MainComponent()
{
    *alive = false;
    // Nothing may reach this component once it is gone.
    CoreController::getInstance()->setNoticeReceiver(nullptr);
    updateFirmwareWindow.reset();
    deviceComponent.reset();
    swipingComponent.reset();
    recognisedDevices.clear();
    outputIdentifiers.clear();
    bootLoaderPorts.clear();
    unrecognisedDevices.clear();
}

void MainComponent::configureSwipingImageComponent()
{
    swipingComponent = std::make_unique<SwipingComponent>(devices);
    swipingComponent->setBounds(getLocalBounds());
    // The identifier is the input port's key in the maps; it may be empty, and deviceChosen() then
    // skips its check that the port still exists.
    swipingComponent->onDeviceSelected = [this](Device* device, const juce::String& identifier)
    { deviceChosen(device, identifier); };
    addAndMakeVisible(*swipingComponent);
}

void MainComponent::configureDeviceComponent()
{
    deviceComponent = std::make_unique<DeviceComponent>();
    deviceComponent->setBounds(getLocalBounds());
    deviceComponent->onBack = [this]
    {
        // Left by choice: edits not sent are let go, as the grid is.
        CoreController::getInstance()->forgetUnsentPatterns();
        CoreController::getInstance()->disconnect();
        backToCarousel();
    };
    // Added without being shown: the page becomes visible only in midiDeviceOpenResult(true).
    addChildComponent(*deviceComponent);
}

void MainComponent::resized()
{
    if (swipingComponent != nullptr)
        swipingComponent->setBounds(getLocalBounds());
    if (deviceComponent != nullptr)
        deviceComponent->setBounds(getLocalBounds());
}

Stompdeck::DeviceConfigParams MainComponent::convertToDeviceParams(Device* device)
{
    if (device == nullptr)
        return {};
    return Stompdeck::makeDeviceConfigParams(*device);
}

void MainComponent::deviceChosen(Device* device, const juce::String& identifier)
{
    // No model to open (an empty devices folder): nothing to do.
    if (device == nullptr)
        return;
    // A port chosen in a box that has gone while the box was open does not open.
    if (identifier.isNotEmpty() && !outputIdentifiers.contains(identifier))
    {
        // Takes the same way out as a port that failed to open: the error box, a disconnect and
        // the carousel.
        midiDeviceOpenResult(false);
        return;
    }
    // Set before the port is opened, because a failed open goes through backToCarousel(), which
    // clears both; set afterwards, they would name a pedal that is not open.
    currentDevice = device;
    currentIdentifier = identifier;
    swipingComponent->showNote({});
    // Unrecognised ports are not entered in bootLoaderPorts, so a model picked by hand for one of
    // them opens as a pedal that is not in its boot loader.
    const bool bootLoader = bootLoaderPorts.contains(identifier) ? bootLoaderPorts[identifier] : false;
    const auto output =
        outputIdentifiers.contains(identifier) ? outputIdentifiers[identifier] : juce::String();
    // A pedal that did not open has already been left (after its "Error" box): its page is not set
    // up behind the carousel.
    if (CoreController::getInstance()->setCurrentConnectedDeviceByIdentifier(
            identifier, output, convertToDeviceParams(device), device))
        deviceComponent->setDevice(device, bootLoader);
}

void MainComponent::midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                                   const juce::Array<juce::MidiDeviceInfo>& outputs,
                                                   const bool&)
{
    recognisedDevices.clear();
    outputIdentifiers.clear();
    bootLoaderPorts.clear();
    unrecognisedDevices.clear();

    // The controller follows the open pedal to new ports (its boot loader, a USB reset).
    const auto& following = CoreController::getInstance()->getCurrentInputIdentifier();
    // Without this, a pedal that comes back under a new identifier, as in an update, would be
    // missing from the list below and taken for unplugged.
    if (currentIdentifier.isNotEmpty() && following.isNotEmpty())
        currentIdentifier = following;

    bool currentPresent = false;
    for (int i = 0; i < inputs.size(); ++i)
    {
        const auto& name = inputs.getReference(i).name;
        const auto& key = inputs.getReference(i).identifier;
        // Inputs and outputs are paired by index. With three inputs and two outputs, the third
        // input is kept with an empty output identifier.
        const auto output = i < outputs.size() ? outputs.getReference(i).identifier : juce::String();
        if (currentIdentifier.isNotEmpty() && currentIdentifier.equalsIgnoreCase(key))
            currentPresent = true;

        const auto recognised =
            Stompdeck::recogniseModel(*CoreController::getInstance(), inputs.getReference(i), *devices);
        if (recognised.device != nullptr)
        {
            recognisedDevices.set(key, recognised.device);
            outputIdentifiers.set(key, output);
            bootLoaderPorts.set(key, recognised.bootLoader);
        }
        else
        {
            unrecognisedDevices.set(key, name);
            // Kept for unrecognised ports too, since deviceChosen() refuses an identifier that is
            // not in this map.
            outputIdentifiers.set(key, output);
        }
    }

    if (swipingComponent != nullptr)
        swipingComponent->connectedDevice(recognisedDevices, unrecognisedDevices);

    // The page it opens is of a pedal just listed.
    if (!deviceComponent->isVisible() && offerWaitingFirmware())
        return;
    // The page stays if its pedal is still listed, or if an update is running, when the port may
    // vanish for a while. With no page open there is nothing to close.
    if (currentPresent || isProgressWindowRunning() || !deviceComponent->isVisible())
        return;
    CoreController::getInstance()->disconnect();
    backToCarousel();
    swipingComponent->showNote(CoreController::getInstance()->takeUnplugLine());
}

void MainComponent::openFirmwareFile(const juce::File& file)
{
    // Replaces the models of any file that was waiting before; a refused file also drops that
    // earlier file, so at most one waits.
    waitingFirmwareModels = Stompdeck::modelsForFirmwareFile(file, *devices);
    if (waitingFirmwareModels.isEmpty())
    {
        waitingFirmware = juce::File();
        Stompdeck::showMessage(
            "Error", file.getFullPathName() + " is not a firmware file for any model this application knows.",
            juce::MessageBoxIconType::WarningIcon);
        return;
    }
    waitingFirmware = file;
    // With a page open the file keeps waiting. It is tried again at the next port list that
    // arrives while no page is visible, not on the return to the carousel itself.
    if (!deviceComponent->isVisible())
        offerWaitingFirmware();
}

bool MainComponent::offerWaitingFirmware()
{
    if (waitingFirmware == juce::File() || isProgressWindowRunning())
        return false;
    // The order is that of the hash map, not of plugging in, so with two matching pedals connected
    // either may be the one opened.
    for (juce::HashMap<juce::String, Device*>::Iterator it(recognisedDevices); it.next();)
    {
        if (!waitingFirmwareModels.contains(it.getValue()))
            continue;
        const auto file = waitingFirmware;
        // Cleared before the open, so the file gets one attempt: if the port fails to open, later
        // port lists do not try it again.
        waitingFirmware = juce::File();
        deviceChosen(it.getValue(), it.getKey());
        // A failed open has hidden the page and set currentDevice to null, so both tests together
        // tell that this very pedal is showing.
        const bool opened = deviceComponent->isVisible() && currentDevice == it.getValue();
        if (opened)
        {
            deviceComponent->offerFirmwareFile(file);
            CoreController::getInstance()->writeToLog("offered " + file.getFullPathName() +
                                                      " on the UPDATE page of " + it.getValue()->devicename);
        }
        return opened;
    }
    return false;
}

// Only changes the screens and forgets the current pedal. It does not close the port: callers
// disconnect the controller before calling it.
void MainComponent::backToCarousel()
{
    swipingComponent->setVisible(true);
    deviceComponent->setVisible(false);
    deviceComponent->leave();
    currentDevice = nullptr;
    currentIdentifier = {};
}

void MainComponent::midiDeviceOpenResult(const bool& opened)
{
    if (opened)
    {
        swipingComponent->setVisible(false);
        deviceComponent->setVisible(true);
        return;
    }
    Stompdeck::showFailure(
        "Error",
        "Failed to open the midi device, the midi device maybe has been occupied by other applications. "
        "Quit other applications and then try again.");
    CoreController::getInstance()->disconnect();
    backToCarousel();
}

void MainComponent::firmwareVersionResponse(const juce::String& version)
{
    // Components may be touched off the message thread only under this lock; if it is not gained,
    // the version is dropped.
    const juce::MessageManagerLock lock;
    if (lock.lockWasGained())
        deviceComponent->setFirmwareVersion(version);
}

void MainComponent::firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status)
{
    switch (status)
    {
    case Stompdeck::FirmwareUpdateStatus::Updating:
        // Made for each update: a hidden progress window keeps timers running and costs idle CPU.
        if (updateFirmwareWindow == nullptr)
            updateFirmwareWindow = std::make_shared<UpdateFirmwareWindow>();
        if (auto* window = updateFirmwareWindow->getAlertWindow())
            window->setCentrePosition(getScreenBounds().getCentre());
        updateFirmwareWindow->launch();
        break;
    case Stompdeck::FirmwareUpdateStatus::Succeeded:
        // Either ending releases the progress window, so the next Updating status makes a new one.
        updateFinished(true);
        break;
    case Stompdeck::FirmwareUpdateStatus::Failed:
        updateFinished(false);
        break;
    default:
        break;
    }
}

void MainComponent::stopUpdateForQuit()
{
    CoreController::getInstance()->stopUpdate(UpdateOutcome::Reason::cancelled);
}

void MainComponent::requestQuit(std::function<void()> quit)
{
    // Three cases: with no update running, quit runs at once; with one that has written nothing
    // yet, the update is stopped and quit runs without a question; once firmware has been written,
    // the user decides.
    const auto& update = CoreController::getInstance()->getUpdateView();
    if (!update.running)
    {
        quit();
        return;
    }
    if (!update.wroteFirmware)
    {
        stopUpdateForQuit();
        quit();
        return;
    }
    // The later request's callback is dropped; the question already open still holds the first
    // one.
    if (askingToQuit)
        return; // one question at a time
    askingToQuit = true;
    // The flag is captured as a shared pointer of its own, so it can still be read after this
    // component is destroyed, when the destructor has set it to false.
    UpdateFirmwareWindow::askToStop(
        [this, alive = alive, quit = std::move(quit)](bool stop)
        {
            if (!*alive)
                return;
            // Reset before the answer is looked at, so that after a "no" a later request can ask
            // again.
            askingToQuit = false;
            if (!stop)
                return;
            stopUpdateForQuit();
            quit();
        });
}

bool MainComponent::isProgressWindowRunning() const
{
    return updateFirmwareWindow != nullptr && updateFirmwareWindow->isThreadRunning();
}

void MainComponent::updateFinished(bool succeeded)
{
    // The order matters: the question and the progress window go before the result box appears,
    // and the outcome and note are read before the disconnect.
    UpdateFirmwareWindow::withdrawStopQuestion();
    if (updateFirmwareWindow != nullptr)
        updateFirmwareWindow->stopThread(200);
    updateFirmwareWindow.reset();
    auto* controller = CoreController::getInstance();
    // Copied, not referenced, because it is used after disconnect() for the texts below.
    const auto outcome = controller->getUpdateView().outcome;
    const juce::String note =
        controller->wasFollowedByModelOnly() ? "\n" + juce::String(CoreController::notToldApartText) : "";
    controller->disconnect();
    backToCarousel();
    // A success whose version differs from the expected one is still reported with the success
    // text, but as a warning.
    if (succeeded && outcome.versionDiffers())
        Stompdeck::showMessage("Warning", outcome.successText() + note,
                               juce::MessageBoxIconType::WarningIcon);
    else if (succeeded)
        Stompdeck::showMessage("Congratulations", outcome.successText() + note,
                               juce::MessageBoxIconType::InfoIcon);
    else
        Stompdeck::showFailure("Warning", "Upgrade failure\n" + outcome.failureText());
}

void MainComponent::writePatternDeviceReply(std::uint8_t status)
{
    if (status == 0)
        Stompdeck::showMessage("Tips", "Send pattern successfully!", juce::MessageBoxIconType::InfoIcon);
    else
        Stompdeck::showMessage("Warning", "Send pattern failure", juce::MessageBoxIconType::WarningIcon);
}

void MainComponent::readPatternDeviceReply(std::uint8_t, const Stompdeck::PatterAnimationData& data)
{
    // A pattern that arrives after the user has left the page is dropped.
    if (deviceComponent != nullptr && deviceComponent->isVisible())
        deviceComponent->setPattern(data);
}

void MainComponent::controlMovedOnPedal(const juce::String& optionName, double position)
{
    if (deviceComponent != nullptr && deviceComponent->device != nullptr)
        deviceComponent->general.getOptions().showPosition(optionName, position);
}
