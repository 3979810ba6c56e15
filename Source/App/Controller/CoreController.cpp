/*
 * Holds the connection to one pedal and keeps it on the right ports while the pedal restarts,
 * moves or is unplugged. New port lists arrive in changeListenerCallback, which first follows the
 * pedal and then tells the notice receiver. Connecting swaps in a new wrapper, and the firmware
 * version is asked for once the ports are open, except of a boot loader. During an update this
 * class finds the pedal's new ports and leaves their meaning to the update engine. Name,
 * parameters and wrapper are replaced under deviceLock; initialize builds the parts and
 * releaseInstance takes them down in a fixed order.
 */
#include "Controller/CoreController.h"

#include "Catalogue/PatternEntry.h"
#include "Firmware/CorvantaCloud.h"
#include "Firmware/KeptImage.h"
#include "Firmware/UpdateController.h"
#include "Firmware/UpdateHistory.h"
#include "Midi/MidiPortMatch.h"
#include "Log/Common.h"
#include "Log/UserFolders.h"

CoreController::~CoreController() = default;

// keepImage and findKeptImage both use this key, so an image stored before a restart is found
// again at the same place; empty selects the model's record.
juce::String CoreController::keptPedalKey() const
{
    // A pedal known only by its port's name is not known after a restart: its model's record. The
    // place on the bus alone, as the boot loader may give another serial.
    return m_currentIdentity.isLasting() ? m_currentIdentity.location : juce::String();
}

// Looks under the pedal's own key first and, for a pedal in its boot loader, then under its model.
// keptForModel tells that this second look found the image; it is cleared first so that an earlier
// search leaves no trace.
KeptImage::Look CoreController::findKeptImage(KeptImage::Found& found)
{
    keptForModel = false;
    const auto model = getCurrentConnectedDeviceConfigParam().deviceName;
    if (m_pKeptImages == nullptr || model.isEmpty())
        return KeptImage::Look::none;
    const auto pedal = keptPedalKey();
    const auto look = m_pKeptImages->find(model, pedal, found);
    // A pedal cut short before images were kept per pedal has only its model's record.
    if (look != KeptImage::Look::none || pedal.isEmpty() || !isConnectedToBootLoader())
        return look;
    // The empty key names the model's record. Had the pedal's own key been empty, the first search
    // would have been this one already.
    const auto old = m_pKeptImages->find(model, {}, found);
    keptForModel = old == KeptImage::Look::found;
    return old;
}

// A place on the bus outlasts a change of port number, so a version read before a replug is still
// found; without a lasting identity only the port's identifier is left as key.
juce::String CoreController::versionKey(const PedalIdentity& identity, const juce::String& inputId)
{
    return identity.isLasting() ? identity.location : inputId;
}

// Lists each recognised pedal once: first those the watcher pairs, in its order, with identity and
// port name, then the rest with neither.
juce::Array<PedalLineup::Pedal>
CoreController::describePedals(const juce::HashMap<juce::String, Device*>& recognised) const
{
    juce::Array<PedalLineup::Pedal> pedals;
    juce::StringArray listed;
    const auto add = [&](const juce::String& inputId, Device* device, const MidiPortMatch::Pair* pair)
    {
        PedalLineup::Pedal pedal;
        pedal.identifier = inputId;
        pedal.device = device;
        if (pair != nullptr)
        {
            pedal.identity = pair->input.owner.identity;
            pedal.portName = pair->input.info.name;
        }
        // A pedal whose version has not been read is listed all the same, with the version left at
        // its default.
        if (const auto found = versionsRead.find(versionKey(pedal.identity, inputId));
            found != versionsRead.end())
            pedal.version = found->second;
        pedals.add(pedal);
        listed.add(inputId);
    };
    if (m_pMidiDeviceManager != nullptr)
        for (const auto& pair : m_pMidiDeviceManager->getCurrentPairs())
            if (recognised.contains(pair.input.info.identifier))
                add(pair.input.info.identifier, recognised[pair.input.info.identifier], &pair);
    // Ports the watcher no longer lists come last, as they are.
    for (juce::HashMap<juce::String, Device*>::Iterator it(recognised); it.next();)
        if (!listed.contains(it.getKey()))
            add(it.getKey(), it.getValue(), nullptr);
    return pedals;
}

// keptModel and keptPedal name the record this call wrote. They are cleared first, so after an
// early return or a failed write they do not point at the image of an earlier update.
void CoreController::keepImage(const juce::MemoryBlock& image, const juce::String& label)
{
    keptModel = {};
    keptPedal = {};
    keptForModel = false;
    const auto model = getCurrentConnectedDeviceConfigParam().deviceName;
    if (m_pKeptImages == nullptr || model.isEmpty())
        return;
    // Without a writable cache the update still runs; it just cannot be resumed.
    if (m_pKeptImages->keep(model, keptPedalKey(), image, label))
    {
        keptModel = model;
        keptPedal = keptPedalKey();
    }
    else
        writeToLog("CoreController::keepImage-- cannot write " +
                   m_pKeptImages->getFolder().getFullPathName() + ": this update cannot be resumed");
}

// Built at the first call and kept until the process ends; releaseInstance empties the object but
// does not destroy it.
CoreController* CoreController::getInstance()
{
    static CoreController instance;
    return &instance;
}

// The function holds the controller, not the logger, and looks the logger up for every line: parts
// that still hold it after releaseInstance write nothing instead of reaching a closed log. The
// controller must outlive them.
Stompdeck::LogFunction CoreController::logFunction()
{
    return [this](const juce::String& line) { writeToLog(line); };
}

// The log comes first, so that the parts built after it can report through logFunction.
void CoreController::initialize(MidiPlatform& midiPlatform)
{
    platform = &midiPlatform;

    // The shared pointer owns the logger; JUCE keeps a plain pointer to it, which releaseInstance
    // must clear before the logger goes.
    std::shared_ptr<juce::FileLogger> logger(Stompdeck::Log::openLogger());
    m_pLogger.store(logger);
    juce::Logger::setCurrentLogger(logger.get());

    m_pUpdateController = std::make_unique<UpdateController>(*this);
    updateWatch.watch(m_pUpdateController.get());
    m_pKeptImages = std::make_unique<KeptImage>();
    historyFile = Stompdeck::UpdateHistory::defaultFile();

    // Listening begins before the thread starts, so the first list of ports cannot be announced to
    // nobody.
    m_pMidiDeviceManager = std::make_shared<MidiDeviceManager>(midiPlatform, logFunction());
    m_pMidiDeviceManager->addChangeListener(this);
    m_pMidiDeviceManager->startThread();

    const auto state = Stompdeck::UserFolders::places().state;
    // A state folder that cannot be written is said once, whichever memory finds it first.
    const auto refusalSaid = std::make_shared<std::atomic<bool>>(false);
    // The pedals' memory gets a folder of its own inside the state folder, while the second writer
    // works in the state folder itself.
    m_pMemoryWriter = std::make_shared<MemoryWriter>(state.getChildFile(pedalsFolderName), logFunction(),
                                                     writeGapMs, refusalSaid);
    m_pMemory = std::make_unique<ControlMemory>(m_pMemoryWriter, logFunction());
    m_pStateWriter = std::make_shared<MemoryWriter>(state, logFunction(), writeGapMs, refusalSaid);
    loadWindowMemory();

    useCloud(std::make_unique<CorvantaCloud>());
}

// Takes over the client and starts its thread. A running predecessor is stopped first, because the
// assignment destroys it and its thread must not be at work then. Null leaves the controller
// without a client, and lookUpFirmware then does nothing.
void CoreController::useCloud(std::unique_ptr<CorvantaCloud> client)
{
    if (m_pCloud != nullptr && m_pCloud->isThreadRunning())
        m_pCloud->cancelAndStop();
    m_pCloud = std::move(client);
    if (m_pCloud != nullptr)
        m_pCloud->startThread();
}

// One question at a time: answers and listeners of the previous one are dropped, so a late answer
// does not reach whoever asked before. The new listener is added before the request is set, or a
// quick answer could pass unheard.
void CoreController::lookUpFirmware(juce::ChangeListener& listener, const juce::String& family,
                                    const juce::String& model)
{
    auto* client = cloud();
    if (client == nullptr)
        return;
    client->forgetAnswers();
    client->removeAllChangeListeners();
    client->addChangeListener(&listener);
    client->setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand, family, model);
}

// Takes down what initialize built: first the parts with threads, then the connection, then the
// memories, and the log last so that the others can still write to it.
void CoreController::releaseInstance()
{
    if (m_pCloud != nullptr)
    {
        // The request in flight is cancelled first: a thread killed inside curl leaves it broken.
        if (m_pCloud->isThreadRunning())
            m_pCloud->cancelAndStop();
        m_pCloud.reset();
    }
    // Unhooked before it is released: the watcher is held by a shared pointer, and another holder
    // could keep it alive and announcing.
    if (m_pMidiDeviceManager != nullptr)
        m_pMidiDeviceManager->removeChangeListener(this);
    m_pMidiDeviceManager.reset();
    m_pMidiInputCallback.reset();
    {
        // getCurrentConnection copies this pointer under the same lock, so a caller gets either a
        // whole wrapper or none; one that already has a copy keeps its wrapper alive until it is
        // done.
        const juce::SpinLock::ScopedLockType guard(deviceLock);
        m_pMidiDeviceWrapper.reset();
    }
    m_pFileChooser.reset();
    versionsRead.clear();
    // What the pedals were sent is on disk before the log closes.
    m_pMemory.reset();
    // The writers go after ControlMemory, which was built on the first of them.
    m_pMemoryWriter.reset();
    m_pStateWriter.reset();
    windowMemory = {};
    if (m_pLogger.load() != nullptr)
    {
        // JUCE's plain pointer is cleared before the owning one, or it would for a moment point to
        // a destroyed logger.
        juce::Logger::setCurrentLogger(nullptr);
        m_pLogger.store(nullptr);
    }
}

// The local shared pointer keeps the logger alive for this line even if releaseInstance drops it
// meanwhile. With no logger the message is dropped.
void CoreController::writeToLog(const juce::String& message)
{
    if (auto logger = m_pLogger.load())
        logger->logMessage(message);
}

// An empty identifier is turned down before anything changes, so the present connection stays. If
// the ports do not open, the previous connection is already gone and forgetFailedOpen has cleared
// the state.
bool CoreController::setCurrentConnectedDeviceByIdentifier(const juce::String& inputId,
                                                           const juce::String& outputId,
                                                           Stompdeck::DeviceConfigParams params,
                                                           const Device* model)
{
    if (inputId.isEmpty() || outputId.isEmpty())
        return false;
    stopFollowing(); // a wait for another device's ports does not carry over
    followedByModelOnly = false;
    // The parameters go in before the ports are opened, as isConnectedToBootLoader below compares
    // the port with the model's two names.
    connectedDeviceConfigParamUpdate(std::move(params));
    if (!connectDeviceByIdentifier(inputId, outputId))
        return false;
    openMemory(model);
    // A boot loader gives no version: its query would wait for an answer that never comes.
    if (!isConnectedToBootLoader())
        queryFirmwareVersion();
    return true;
}

// Makes the pair the current connection, for a new choice as well as for reconnect. Name and
// identity come from the watcher's lists; a port it does not list gets an empty name and a default
// identity.
bool CoreController::connectDeviceByIdentifier(const juce::String& inputId, const juce::String& outputId)
{
    m_strCurrentInputIdentifier = inputId;
    m_strCurrentOutputIdentifier = outputId;
    const auto name =
        m_pMidiDeviceManager != nullptr
            ? getMidiDeviceInfoByIdentifier(m_pMidiDeviceManager->getCurrentInputDevice(), inputId).name
            : juce::String();
    const auto* pair = m_pMidiDeviceManager != nullptr ? m_pMidiDeviceManager->findPair(inputId) : nullptr;
    m_currentIdentity = pair != nullptr ? pair->input.owner.identity : PedalIdentity();

    m_pMidiInputCallback = std::make_shared<MidiInputCallback>(*this, logFunction());
    // The new connection opens before the previous one lets go of its ports.
    auto connection = std::make_shared<MidiDeviceWrapper>(
        inputId, outputId, m_pMidiInputCallback, platform != nullptr ? *platform : MidiPlatform::getDefault(),
        logFunction());
    {
        // Name and wrapper change together, so nobody sees the new name with the old connection.
        // The lock covers just the swap: the old wrapper is let go after it, since closing ports
        // is too slow for others to spin on.
        const juce::SpinLock::ScopedLockType guard(deviceLock);
        m_strCurrentConnectedDeviceName = name;
        std::swap(m_pMidiDeviceWrapper, connection);
    }
    connection.reset();

    const bool opened = m_pMidiDeviceWrapper->deviceOpened;
    if (!opened)
        forgetFailedOpen();
    // Told last, so a receiver that looks at the controller from this call finds either the open
    // connection or the state already cleared.
    if (m_pNoticeReceiver != nullptr)
        m_pNoticeReceiver->midiDeviceOpenResult(opened);
    return opened;
}

// Returns to having no device: the empty name is what queryFirmwareVersion and followCurrentPedal
// take for not connected. Unlike disconnect, it keeps the model's parameters and does not touch
// the update engine.
void CoreController::forgetFailedOpen()
{
    // Written first, while the two identifiers still say which ports failed.
    writeToLog("CoreController::connectDeviceByIdentifier-- " + m_strCurrentInputIdentifier + " / " +
               m_strCurrentOutputIdentifier + " did not open; nothing more is sent there");
    std::shared_ptr<MidiDeviceWrapper> connection;
    {
        const juce::SpinLock::ScopedLockType guard(deviceLock);
        m_strCurrentConnectedDeviceName = {};
        std::swap(connection, m_pMidiDeviceWrapper);
    }
    m_strCurrentInputIdentifier = {};
    m_strCurrentOutputIdentifier = {};
    m_currentIdentity = {};
    stopFollowing();
    if (m_pMemory != nullptr)
        m_pMemory->close();
}

// Opens the current identifiers anew with a fresh wrapper and callback, or does nothing when there
// are none. For a pedal that has moved, adoptPorts has to run before it, or the old ports would be
// tried.
void CoreController::reconnect()
{
    if (m_strCurrentInputIdentifier.isNotEmpty() && m_strCurrentOutputIdentifier.isNotEmpty())
        connectDeviceByIdentifier(m_strCurrentInputIdentifier, m_strCurrentOutputIdentifier);
}

// Ends any wait for the pedal, clears everything that says which one is connected, and then resets
// an update that was running.
void CoreController::disconnect()
{
    stopFollowing();
    std::shared_ptr<MidiDeviceWrapper> connection;
    {
        const juce::SpinLock::ScopedLockType guard(deviceLock);
        m_strCurrentConnectedDeviceName = {};
        m_currentDeviceConfigParams = {};
        std::swap(connection, m_pMidiDeviceWrapper);
    }
    m_strCurrentInputIdentifier = {};
    m_strCurrentOutputIdentifier = {};
    m_currentIdentity = {};
    // Released outside the lock, and before the engine is reset further down, so this class no
    // longer offers a connection by then.
    connection.reset();
    if (m_pMemory != nullptr)
        m_pMemory->close();
    patternAwaitingAnswer.reset();
    // The recorded status arrives asynchronously: an unplug right after a start finds it not yet
    // Updating, so the engine's own word counts too.
    const bool updating = m_nFirmwareUpdateStatus.load() ==
                              static_cast<std::int32_t>(Stompdeck::FirmwareUpdateStatus::Updating) ||
                          (m_pUpdateController != nullptr && m_pUpdateController->isUpdating());
    if (updating && m_pUpdateController != nullptr)
        m_pUpdateController->resetUpdateOriginalState();
}

// True means that the question was handed to the engine, not that the pedal answered; the answer
// comes later, if at all.
bool CoreController::queryFirmwareVersion()
{
    if (getCurrentConnectedDeviceName().isEmpty())
    {
        writeToLog(
            "CoreController::getCurrentDeviceFirmwareVersion--m_strCurrentConnectedDeviceName is null");
        return false;
    }
    if (m_pUpdateController == nullptr)
    {
        writeToLog("CoreController::getCurrentDeviceFirmwareVersion--m_pUpdateController is null");
        return false;
    }
    m_pUpdateController->queryFirmwareVersion();
    return true;
}

bool CoreController::checkCurrentLoginDeviceConnectStatus()
{
    // By the ports themselves: another pedal of the same model has ports of the same name.
    const auto name = getCurrentConnectedDeviceName();
    if (name.isEmpty() || m_pMidiDeviceManager == nullptr)
        return false;
    // The kernel gives a USB device that comes back on the same socket the same client number:
    // under another name it is another port, and our subscription to the old one is gone.
    const auto* pair =
        m_pMidiDeviceManager->findPair(m_strCurrentInputIdentifier, m_strCurrentOutputIdentifier);
    // A pedal that restarts into its boot loader may keep its port number but shows another name:
    // the result is then false, and followCurrentPedal goes to work.
    return pair != nullptr && pair->input.info.name == name;
}

bool CoreController::isPortOf(const juce::MidiDeviceInfo& input, const juce::String& modelName) const
{
    if (const auto* pair =
            m_pMidiDeviceManager != nullptr ? m_pMidiDeviceManager->findPair(input.identifier) : nullptr)
        return MidiPortMatch::belongsTo(pair->input, modelName);
    // A port the watcher does not list has no known owner, so it is matched with an empty one.
    return MidiPortMatch::belongsTo({input, {}, false}, modelName);
}

bool CoreController::isConnectedPortOf(const juce::String& modelName) const
{
    return m_pMidiDeviceManager != nullptr &&
           m_pMidiDeviceManager->portBelongsTo(m_strCurrentInputIdentifier, modelName);
}

// The model's ordinary name is tested first and wins: a port that fits both names counts as the
// running pedal, not as its boot loader.
bool CoreController::isConnectedToBootLoader() const
{
    const auto params = getCurrentConnectedDeviceConfigParam();
    return !isConnectedPortOf(params.deviceName) && isConnectedPortOf(params.dfuName);
}

// An identifier that is not in the list gives an empty info, and so an empty name.
juce::MidiDeviceInfo
CoreController::getMidiDeviceInfoByIdentifier(const juce::Array<juce::MidiDeviceInfo>& list,
                                              const juce::String& identifier)
{
    for (const auto& info : list)
        if (info.identifier == identifier)
            return info;
    return {};
}

bool CoreController::isBootLoaderModeByDeviceName(const juce::String& name)
{
    return IFirmwareHost::isBootLoaderName(name);
}

// A copy made under the lock, so a caller can go on reading it while the connection changes.
Stompdeck::DeviceConfigParams CoreController::getCurrentConnectedDeviceConfigParam() const
{
    const juce::SpinLock::ScopedLockType guard(deviceLock);
    return m_currentDeviceConfigParams;
}

// The model's own time when it sets one; zero or less counts as unset and gives the controller's
// default.
int CoreController::getBootLoaderWaitMs() const
{
    const auto fromModel = getCurrentConnectedDeviceConfigParam().bootLoaderWaitMs;
    return fromModel > 0 ? fromModel : bootLoaderWaitMs;
}

juce::String CoreController::getCurrentConnectedDeviceName() const
{
    const juce::SpinLock::ScopedLockType guard(deviceLock);
    return m_strCurrentConnectedDeviceName;
}

// The copied shared pointer keeps the connection alive for the caller, even if disconnect swaps it
// out right afterwards.
std::shared_ptr<MidiDeviceWrapper> CoreController::getCurrentConnection() const
{
    const juce::SpinLock::ScopedLockType guard(deviceLock);
    return m_pMidiDeviceWrapper;
}

// Only records where the pedal is now: the open wrapper still belongs to the old ports until
// reconnect replaces it.
void CoreController::adoptPorts(const MidiPortMatch::Pair& pair)
{
    m_strCurrentInputIdentifier = pair.input.info.identifier;
    m_strCurrentOutputIdentifier = pair.output.info.identifier;
    m_currentIdentity = pair.input.owner.identity;
    const juce::SpinLock::ScopedLockType guard(deviceLock);
    m_strCurrentConnectedDeviceName = pair.input.info.name;
}

void CoreController::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (m_pMidiDeviceManager == nullptr || source != m_pMidiDeviceManager.get())
        return;

    // The pedal is followed first, so the screens hear of the lists with the ports it now has.
    followCurrentPedal();

    if (m_pNoticeReceiver != nullptr)
    {
        const bool available = m_pMidiDeviceManager->devicesAvailable.load();
        m_pNoticeReceiver->midiDeviceConnectStatusChanged(m_pMidiDeviceManager->getCurrentInputDevice(),
                                                          m_pMidiDeviceManager->getCurrentOutputDevice(),
                                                          available);
    }
}

// Decides what a new list of ports means for the connected pedal. If its ports are unchanged,
// nothing happens. During an update, or when it was in its boot loader, it is waited for across
// several calls. Otherwise it must already be back on new ports in this list, or it counts as
// unplugged.
void CoreController::followCurrentPedal()
{
    const auto name = getCurrentConnectedDeviceName();
    // Once the pedal has left, its old port number coming back is no proof that it is ours.
    if (name.isEmpty() || (!following && checkCurrentLoginDeviceConnectStatus()))
        return;

    const auto params = getCurrentConnectedDeviceConfigParam();
    const bool updating = m_nFirmwareUpdateStatus.load() ==
                              static_cast<std::int32_t>(Stompdeck::FirmwareUpdateStatus::Updating) ||
                          (m_pUpdateController != nullptr && m_pUpdateController->isUpdating());
    // Judged by the name recorded while it was connected, since the pedal may have no port at all
    // now.
    const bool bootLoader = isBootLoaderModeByDeviceName(name);
    if (updating)
    {
        // Into or out of its boot loader, or off the bus and back: the engine decides what the
        // pedal's new ports mean for the update; it never simply carries on.
        followPedalTo({params.dfuName, params.deviceName},
                      [this](const juce::String& newName)
                      {
                          // The new ports are opened before the engine hears of the return, as its
                          // next step may be to send to the pedal.
                          writeToLog("CoreController::changeListenerCallback-- switch to " + newName);
                          reconnect();
                          if (m_pUpdateController != nullptr)
                              m_pUpdateController->pedalCameBack(isBootLoaderModeByDeviceName(newName));
                      });
        return;
    }
    if (!bootLoader)
    {
        // Off the bus and back at once (a loose cable, a USB reset): the same pedal on new ports.
        if (const auto* back = returnedPedal(params.deviceName))
        {
            // The order matters: adoptPorts sets the identifiers, reconnect opens them, and the
            // version can be asked for only over the new connection.
            writeToLog("CoreController::changeListenerCallback-- back on " + back->input.info.identifier);
            adoptPorts(*back);
            reconnect();
            queryFirmwareVersion();
            return;
        }
        // Worded before disconnect, which clears the pattern still waiting for its answer.
        unplugLine = patternAwaitingAnswer
                         ? params.deviceName + " was unplugged before it confirmed pattern " +
                               Stompdeck::Patterns::shownName(*patternAwaitingAnswer) + "."
                         : params.deviceName + " was unplugged.";
        writeToLog("CoreController::changeListenerCallback-- " + unplugLine);
        disconnect();
        return;
    }
    // A pedal leaving its boot loader takes as long to restart as one entering it.
    followPedalTo({params.deviceName},
                  [this](const juce::String&)
                  {
                      reconnect();
                      queryFirmwareVersion();
                  });
}

// Looks for the pedal among ports that the previous list did not have. A lasting identity must
// match; without one, the model's name has to do, and then just a single newcomer is accepted. Two
// pedals of one model appearing together give null, and the pedal is treated as unplugged.
const MidiPortMatch::Pair* CoreController::returnedPedal(const juce::String& modelName) const
{
    const auto& before = m_pMidiDeviceManager->getPreviousInputIdentifiers();
    const MidiPortMatch::Pair* found = nullptr;
    for (const auto& pair : m_pMidiDeviceManager->getCurrentPairs())
    {
        if (before.contains(pair.input.info.identifier) || !MidiPortMatch::belongsTo(pair.input, modelName))
            continue;
        if (m_currentIdentity.isLasting() && !pair.input.owner.identity.isSamePedalAs(m_currentIdentity))
            continue;
        if (found != nullptr)
            return nullptr; // two new ones: which is ours cannot be told
        found = &pair;
    }
    return found;
}

// The start time and identity may stay as they are: followPedalTo sets both afresh when it begins
// the next wait.
void CoreController::stopFollowing()
{
    following = false;
    followExcluded.clear();
    followPassedOver.clear();
}

// A lasting identity decides alone, whatever the port number. Without one, a port is accepted
// unless it was already there when the wait began, as those belong to other pedals.
bool CoreController::isFollowedPedal(const MidiPortMatch::Pair& pair)
{
    const auto& identity = pair.input.owner.identity;
    if (!followIdentity.isLasting())
        return !followExcluded.contains(pair.input.info.identifier);
    if (identity.isSamePedalAs(followIdentity))
        return true;
    // The ports are looked at again and again during a wait, so each pairing of port and identity
    // is logged once per wait.
    const auto key = pair.input.info.identifier + " " + identity.toString();
    if (!followPassedOver.contains(key))
    {
        followPassedOver.add(key);
        writeToLog("CoreController::followPedalTo-- waiting on: " + pair.input.info.name + " at " +
                   (identity.isKnown() ? identity.toString() : juce::String("an unknown place")) +
                   " is another pedal, not " + followIdentity.toString());
    }
    return false;
}

// One step of a wait spread over many port notices, so nothing blocks. Each call ends in one of
// three ways: the pedal is found and resume runs, the time is up and the pedal is let go, or
// another look is asked for.
void CoreController::followPedalTo(const juce::StringArray& modelNames,
                                   const std::function<void(const juce::String&)>& resume)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (!following)
    {
        // Fixed at the first step, because the watcher's previous list moves on with later
        // changes. The pedal's own old identifier is taken out of the excluded ones: it may come
        // back under the same number.
        following = true;
        followStartedMs = now;
        followIdentity = m_currentIdentity;
        followExcluded = m_pMidiDeviceManager->getPreviousInputIdentifiers();
        followExcluded.removeString(m_strCurrentInputIdentifier);
    }
    for (const auto& pair : m_pMidiDeviceManager->getCurrentPairs())
    {
        bool ofModel = false;
        // An empty name is skipped, as a model may have no boot loader name to look for.
        for (const auto& modelName : modelNames)
            ofModel = ofModel || (modelName.isNotEmpty() && MidiPortMatch::belongsTo(pair.input, modelName));
        if (!ofModel || !isFollowedPedal(pair))
            continue;
        // The flag outlives this wait and is cleared when a pedal is next chosen through
        // setCurrentConnectedDeviceByIdentifier.
        if (!followIdentity.isLasting())
        {
            followedByModelOnly = true;
            writeToLog(
                "CoreController::followPedalTo-- " + pair.input.info.name +
                " taken by its model's name: no lasting identity tells it apart from others of its model");
        }
        // The wait is closed before resume runs: what resume sets off may begin a new wait, which
        // has to record its own start, identity and excluded ports.
        stopFollowing();
        adoptPorts(pair);
        resume(pair.input.info.name);
        return;
    }
    // Counted from the first step, not from the last look: with a wait of 10000 ms begun at 5000,
    // a look at 14999 goes on and one at 15000 gives up.
    const int waitMs = getBootLoaderWaitMs();
    if (now - followStartedMs >= waitMs)
    {
        writeToLog("CoreController::followPedalTo-- " + modelNames.joinIntoString(" or ") +
                   " did not appear within " + juce::String(waitMs) + " ms");
        if (m_pUpdateController != nullptr)
        {
            // The stage tells what was being waited for and so picks the reason. It is reported
            // before disconnect, which resets a running update and would leave the engine without
            // that reason.
            const auto stage = m_pUpdateController->getStage();
            m_pUpdateController->fail(stage == UpdateOutcome::Stage::restartingIntoBootLoader
                                          ? UpdateOutcome::Reason::noBootLoader
                                      : stage == UpdateOutcome::Stage::restartingIntoNewFirmware
                                          ? UpdateOutcome::Reason::notBooted
                                          : UpdateOutcome::Reason::unplugged);
        }
        disconnect();
        return;
    }
    // Ask the port watcher for another look on its next tick.
    m_pMidiDeviceManager->deviceListChanged = true;
}
