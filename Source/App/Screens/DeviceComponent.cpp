/*
 * Hosts one pedal's pages beside a menu and above a footer, with one page visible at a time.
 * setDevice() works out which pages the pedal's connection allows and opens one; menu choices then
 * go through menuSelected(), and leave() drops the state of the visit. Undo keys arrive as the
 * component's own key presses or through a listener on the top-level window, and go to the history
 * of the visible page. Cloud results come back as change messages, and a finished download is
 * handed to CoreController to start the update.
 */
#include "Screens/DeviceComponent.h"
#include "Firmware/UpdateController.h"
#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"
#include "Style/Dialogs.h"

namespace
{
// May be null; callers check it on each use.
CorvantaCloud* cloud()
{
    return CoreController::getInstance()->cloud();
}
} // namespace

DeviceComponent::DeviceComponent()
{
    addAndMakeVisible(footer);
    addAndMakeVisible(menu);
    addAndMakeVisible(general);
    addChildComponent(update);
    addChildComponent(pattern);
    menu.onSelect = [this](const juce::String& name) { menuSelected(name); };
    pattern.setHistory(&patternHistory);
    // The page takes the keys no control of it uses, such as undo.
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

void DeviceComponent::parentHierarchyChanged()
{
    // Without a parent the top-level component is this one; window then becomes null, so the page
    // never listens to its own keys twice.
    auto* top = getTopLevelComponent();
    if (top == window.getComponent())
        return;
    if (window != nullptr)
        window->removeKeyListener(this);
    window = top != this ? top : nullptr;
    if (window != nullptr)
        window->addKeyListener(this);
}

bool DeviceComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // The window reports its keys even while this page is hidden, and a hidden page must not undo
    // anything.
    return isShowing() && keyPressed(key);
}

void DeviceComponent::globalFocusChanged(juce::Component* focused)
{
    if (focused != nullptr && focused == getTopLevelComponent() && isShowing())
        grabKeyboardFocus();
}

juce::UndoManager* DeviceComponent::shownHistory()
{
    if (general.isVisible())
        return &general.getOptions().history();
    if (pattern.isVisible())
        return &patternHistory;
    // UPDATE has no history, so undo and redo do nothing there.
    return nullptr;
}

void DeviceComponent::stepHistory(bool back)
{
    auto* history = shownHistory();
    if (history == nullptr || !(back ? history->canUndo() : history->canRedo()))
        return;
    // An undo must reach the pedal as the edit did, or not happen.
    if (history != &patternHistory &&
        (device == nullptr || !CoreController::getInstance()->isConnectedPortOf(device->devicename)))
        return;
    if (back)
        history->undo();
    else
        history->redo();
}

void DeviceComponent::visibilityChanged()
{
    // Shown, it has the keyboard, so undo works before any control was chosen.
    if (isShowing())
        grabKeyboardFocus();
}

bool DeviceComponent::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool z = code == 'z' || code == 'Z';
    const bool y = code == 'y' || code == 'Y';
    if (mods.isCommandDown() && !mods.isAltDown() && (z || y))
    {
        // Z steps back; Shift+Z and Y, with or without Shift, step forward. The key counts as used
        // even when there is nothing to step to.
        stepHistory(z && !mods.isShiftDown());
        return true;
    }
    // Escape closes dialogs; on the page itself it does nothing.
    return code == juce::KeyPress::escapeKey;
}

DeviceComponent::~DeviceComponent()
{
    // The desktop, the window and the cloud client hold plain pointers to this component and
    // outlive it, so each registration has to end here.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (window != nullptr)
        window->removeKeyListener(this);
    if (auto* client = cloud())
        client->removeChangeListener(this);
}

void DeviceComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Footer and menu shrink to the space there is, which keeps the sizes left for the pages from
    // going negative.
    const int f = juce::jmin(h, footerHeight);
    const int m = juce::jmin(w, menuWidth);
    footer.setBounds(0, h - f, w, f);
    menu.setBounds(0, 0, m, h - f);
    for (juce::Component* page :
         {static_cast<juce::Component*>(&general), static_cast<juce::Component*>(&update),
          static_cast<juce::Component*>(&pattern)})
        page->setBounds(m, 0, w - m, h - f);
}

void DeviceComponent::setDevice(Device* d, bool updateMode)
{
    // A null device is stored too, but the pages keep what they showed.
    device = d;
    if (device == nullptr)
        return;
    const auto* controller = CoreController::getInstance();
    const bool normal = controller->isConnectedPortOf(device->devicename);
    // A pedal in its boot loader can only be updated: it opens on UPDATE, the only page it has.
    const bool bootLoader = updateMode || (!normal && controller->isConnectedPortOf(device->dfuname));
    const bool showPattern = device->pattern && normal;
    // A model that updates without replies gets UPDATE even when none of its ports is connected.
    const bool showUpdate = device->updatesWithoutReplies() || normal || bootLoader;
    menu.resetMenu(bootLoader, showPattern, showUpdate);

    general.setDevice(device);
    update.setDevice(device, bootLoader);
    footer.cloudFamily = device->cloudfamily;
    footer.cloudModel = device->cloudmodel;
    // The previous pedal's version must not stay on show until this one reports its own.
    firmwareVersion = {};
    footer.setFirmwareVersion({});
    general.getOptions().forgetHistory();
    pattern.startHistory();

    // The previous pedal's pattern page never stays on top of this one.
    showPage(bootLoader ? static_cast<juce::Component&>(update) : general);
    startCloudLookUp();
    // Then the tab last shown for the model, when this pedal has it.
    const auto tab = bootLoader ? juce::String() : controller->rememberedTab(device->devicename);
    if ((tab == "PATTERN" && showPattern) || (tab == "UPDATE" && showUpdate))
    {
        (tab == "PATTERN" ? menu.pattern : menu.update).setToggleState(true, juce::dontSendNotification);
        // showPage() above has already hidden the pattern page, so this call asks no question
        // about unsent edits. The button was set silently because the selection is made here
        // directly.
        menuSelected(tab);
    }
    if (isShowing())
        grabKeyboardFocus();
}

void DeviceComponent::startCloudLookUp()
{
    if (device != nullptr)
        CoreController::getInstance()->lookUpFirmware(*this, device->cloudfamily, device->cloudmodel);
}

void DeviceComponent::offerFirmwareFile(const juce::File& file)
{
    menu.update.setToggleState(true, juce::dontSendNotification);
    showPage(update);
    update.offerFile(file);
}

void DeviceComponent::setFirmwareVersion(const juce::String& version)
{
    // Kept so that changeListenerCallback() can hand it out again when the cloud's version code is
    // ready.
    firmwareVersion = version;
    footer.setFirmwareVersion(version);
    update.setFirmwareVersion(version);
}

void DeviceComponent::setPattern(const Stompdeck::PatterAnimationData& data)
{
    // A reply that arrives after the user left the page is dropped.
    if (!pattern.isVisible())
        return;
    unsigned long long masks[8];
    for (size_t i = 0; i < 8; ++i)
        masks[i] = data.patterns[i];
    // Only the low 32 bits of the 64-bit number count, read as signed: 0xFFFFFFFF becomes -1.
    pattern.setPattern(static_cast<int>(static_cast<std::int32_t>(data.number)), data.steps.data(), masks);
}

void DeviceComponent::showPage(juce::Component& page)
{
    for (juce::Component* each :
         {static_cast<juce::Component*>(&general), static_cast<juce::Component*>(&update),
          static_cast<juce::Component*>(&pattern)})
        each->setVisible(each == &page);
}

void DeviceComponent::menuSelected(const juce::String& name)
{
    // Leaving PATTERN drops its grid (coming back reads the pedal again): edits not sent are
    // asked about first, and a "no" keeps the page.
    if (pattern.isVisible() && !name.equalsIgnoreCase("PATTERN"))
    {
        if (!pattern.confirmDiscard())
        {
            // The clicked button is already on, so PATTERN is switched back on to match the page
            // that stays.
            menu.pattern.setToggleState(true, juce::dontSendNotification);
            return;
        }
        pattern.startHistory();
    }
    // Stored in upper case because setDevice() compares the tab with "PATTERN" and "UPDATE"
    // exactly. Coming after the question above, it never remembers a page the user did not get to;
    // BACK is no page.
    if (device != nullptr && !name.equalsIgnoreCase("BACK"))
        CoreController::getInstance()->rememberTab(device->devicename, name.toUpperCase());
    if (name.equalsIgnoreCase("GENERAL"))
    {
        showPage(general);
    }
    else if (name.equalsIgnoreCase("UPDATE"))
    {
        showPage(update);
    }
    else if (name.equalsIgnoreCase("PATTERN"))
    {
        showPage(pattern);
        pattern.device = device;
        // Edits an unplug cut short come back instead of the pedal's pattern 1.
        if (const auto unsent = CoreController::getInstance()->takeUnsentPattern())
        {
            // Returning here skips the read below, whose reply would replace the restored edits
            // through setPattern().
            pattern.showUnsent(*unsent);
            return;
        }
        pattern.freq.setSelectedItemIndex(0, juce::sendNotificationAsync);
        pattern.pattern.setSelectedItemIndex(0, juce::sendNotificationAsync);
        // Asked for explicitly, since a combo box already on its first item reports no change.
        CoreController::getInstance()->readPatternEditData(1);
    }
    else if (name.equalsIgnoreCase("BACK"))
    {
        // The callback must not delete this component, as leave() still runs on it afterwards.
        if (onBack)
            onBack();
        leave();
    }
}

void DeviceComponent::leave()
{
    update.giveUpDownload();
    pattern.grid.clear();
    // The history belongs to this visit of the pedal's page.
    general.getOptions().forgetHistory();
    pattern.startHistory();
    // Hiding the pattern page also makes setPattern() ignore a read still on its way.
    showPage(general);
    if (auto* client = cloud())
        client->removeAllChangeListeners();
    setFirmwareVersion({});
}

void DeviceComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    auto* client = cloud();
    if (client == nullptr || source != client)
        return;
    // Only the download this page asked for, for the model it still shows, reaches the engine.
    if (client->m_bDownloadDone && update.ownsFinishedDownload())
    {
        cloudDownloadDone();
        return;
    }
    if (client->isVersionCodeReady())
    {
        // The pedal's version is the same as before; footer and update page get it again now that
        // the cloud's version code is there.
        footer.setFirmwareVersion(firmwareVersion);
        update.setFirmwareVersion(firmwareVersion);
    }
}

void DeviceComponent::cloudDownloadDone()
{
    // Copied before reset() destroys the request that holds it.
    const auto expected =
        update.downloadRequest.has_value() ? update.downloadRequest->version : juce::String();
    update.downloadRequest.reset();
    update.closeWaitingWindow();
    auto* client = cloud();
    // A missing client gives an empty list and so ends in the same failure message as an empty
    // download.
    auto items = client != nullptr ? client->getFirmwareDatas() : juce::Array<Stompdeck::FirmwareItem>();
    if (items.isEmpty())
    {
        Stompdeck::showFailure("Warning", "Upgrade failure");
        return;
    }
    auto* controller = CoreController::getInstance();
    // Set before the update starts, so the expected version is in place whichever way it runs.
    // Without a device the path that waits for replies is taken.
    update.expectVersion(expected);
    const bool started = device != nullptr && device->updatesWithoutReplies()
                             ? controller->startUpdateFirmwareWithNoReplyFromDevice(items)
                             : controller->startUpdateFirmware(items);
    // The download passed its checks but holds nothing the pedal could take.
    if (!started)
        Stompdeck::showFailure("Warning", "Upgrade failure");
}
