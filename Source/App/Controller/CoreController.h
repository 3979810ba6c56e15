#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Controller/IInvokeNoticeFromBLL.h"
#include "Controller/PedalLineup.h"
#include "Controller/IFileChooser.h"
#include "Controller/UpdateWatch.h"
#include "Firmware/IFirmwareHost.h"
#include "Firmware/UpdateImage.h"
#include "Memory/ControlMemory.h"
#include "Memory/WindowMemory.h"
#include "Midi/MidiDeviceManager.h"
#include "Midi/MidiInputCallback.h"

#include <atomic>
#include <list>

#include "Firmware/KeptImage.h"

class UpdateController;
class CorvantaCloud;

// The one object between the screens and the pedal. Everything that changes it runs on the
// message thread.
class CoreController : public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public ISysexMessageHandler,
                       public IFirmwareHost
{
public:
    ~CoreController() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    static CoreController* getInstance();

    // Which MIDI service to use is the caller's choice: the framework's by default.
    void initialize(MidiPlatform& platform = MidiPlatform::getDefault());
    void releaseInstance();

    // The screens' receiver; cleared (null) when they go, so nothing reaches them afterwards.
    void setNoticeReceiver(IInvokeNoticeFromBLL* receiver) { m_pNoticeReceiver = receiver; }
    void setFileChooser(std::shared_ptr<IFileChooser> chooser) { m_pFileChooser = std::move(chooser); }

    // With the model's description, what was last sent to this pedal is remembered.
    bool setCurrentConnectedDeviceByIdentifier(const juce::String& inputId, const juce::String& outputId,
                                               Stompdeck::DeviceConfigParams params,
                                               const Device* model = nullptr);
    bool connectDeviceByIdentifier(const juce::String& inputId, const juce::String& outputId);
    void reconnect();
    void disconnect();
    bool queryFirmwareVersion();
    bool checkCurrentLoginDeviceConnectStatus();
    static juce::MidiDeviceInfo getMidiDeviceInfoByIdentifier(const juce::Array<juce::MidiDeviceInfo>& list,
                                                              const juce::String& identifier);
    static bool isBootLoaderModeByDeviceName(const juce::String& name);
    Stompdeck::DeviceConfigParams getCurrentConnectedDeviceConfigParam() const override;

    void writeToLog(const juce::String& message);

    // Parameters, patterns, replies.
    bool setControlChangeParameter(const juce::Array<int>& controls, const double& value);
    void sendMidiMessageNow(const juce::MidiMessage& message) override;
    void connectedDeviceConfigParamUpdate(Stompdeck::DeviceConfigParams params);
    void writePatternEditData(const Stompdeck::PatterAnimationData& data);
    void readPatternEditData(const unsigned char& index);
    void handleSysexMessage(const juce::MidiMessage& message) override;
    // A control change from the pedal on channel 1 moves the settings of its number (notified
    // through controlMovedOnPedal) and their memory; nothing is sent back.
    void handleControlChange(const juce::MidiMessage& message) override;

    // The memory of the open pedal (message thread). A setting sent through sendControl is
    // remembered; the pages open with rememberedPosition, none for one never set.
    bool sendControl(const Device::Option& option, double position);
    std::optional<double> rememberedPosition(const juce::String& optionName) const;
    // A preset's raw value for these control numbers: sent, and the setting it names moves too.
    bool sendPresetValue(const juce::Array<int>& controls, double value);
    // Every setting of the open model in the description's order, at its remembered position or,
    // never set, where its control starts; each one's page control moves. The number sent.
    int sendAllControls();
    // The pattern page's edits not yet confirmed by the pedal: kept in its memory, so that an
    // unplug loses nothing; dropped once the pedal confirms them or the user leaves them.
    void patternEdited(const Stompdeck::PatterAnimationData& pattern);
    void forgetUnsentPatterns();
    std::optional<Stompdeck::PatterAnimationData> takeUnsentPattern();
    // Writes what the memory holds without the wait (leaving a page); waits for it when quitting.
    void flushMemory(bool wait);
    // The line that says what the last unplug of the open pedal cost, once; empty when none.
    juce::String takeUnplugLine();
    // The memories' folder and its writer (null before initialize); the writes are gathered
    // writeGapMs apart.
    MemoryWriter* getMemoryWriter() const { return m_pMemoryWriter.get(); }
    static inline int writeGapMs = 500;
    // The pedals' folder in the state folder; the demo's simulated pedals keep theirs apart, so a
    // real pedal in the same place on a bus is never shown what a simulated one was sent.
    static inline juce::String pedalsFolderName = "pedals";

    // What the application remembers of its own use (message thread), in the state folder: the
    // main window's bounds, the tab last shown for each model, the folder each chooser of
    // WindowMemory::chooserNames last went to (fallback when none is kept or it is gone).
    std::optional<WindowBounds> rememberedWindow() const { return windowMemory.window; }
    void rememberWindow(const WindowBounds& bounds);
    juce::String rememberedTab(const juce::String& model) const;
    void rememberTab(const juce::String& model, const juce::String& tab);
    juce::File rememberedFolder(const juce::String& chooser, const juce::File& fallback) const;
    // The folder itself, or the folder of a chosen file.
    void rememberFolder(const juce::String& chooser, const juce::File& chosen);

    // Firmware.
    void startUpdateFirmware();
    // The image is read once: what is sent and what is kept for a resume are the same bytes.
    void startUpdateFirmware(const juce::File& file);
    void startUpdateFirmware(const Stompdeck::UpdateImage& image);
    // False when nothing started: no engine, or the engine refused the items.
    bool startUpdateFirmware(juce::Array<Stompdeck::FirmwareItem> items);
    void startUpdateFirmwareWithNoReplyFromDevice(const juce::File& file);
    void startUpdateFirmwareWithNoReplyFromDevice(const Stompdeck::UpdateImage& image);
    bool startUpdateFirmwareWithNoReplyFromDevice(juce::Array<Stompdeck::FirmwareItem> items);
    juce::String chooseSyxFile() override;
    void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) override;
    // The running update, or the last one, as the screens and the command line show it, read from
    // the engine now (message thread); each listener hears of every change there.
    const UpdateView& getUpdateView()
    {
        updateWatch.refresh();
        return updateWatch.view();
    }
    void addUpdateListener(UpdateView::Listener* listener) { updateWatch.addListener(listener); }
    void removeUpdateListener(UpdateView::Listener* listener) { updateWatch.removeListener(listener); }
    // Ends a running update as Failed for that reason; nothing when none runs.
    void stopUpdate(UpdateOutcome::Reason reason);
    // For the next update to start: the version it should leave on the pedal, when known, and the
    // pedal's version before it (empty in its boot loader).
    void expectVersion(const juce::String& expected, const juce::String& before);
    // The pedal's last version reply: the code and its three parts.
    std::array<int, 4> getFirmwareVersionCode() const;
    // The engine's waits: the pause after each message of a no-reply update and the time a packet
    // waits for its answer when the model sets none.
    void setUpdateWaits(int noReplyPauseMs, int replyTimeoutMs);
    // The longest the engine may wait between two packets of the connected pedal's update.
    int longestUpdateWaitMs() const;
    // The port pairs the port watcher sees now (message thread).
    juce::Array<MidiPortMatch::Pair> currentPortPairs() const;

    // The current device name as the engine's thread reads it.
    juce::String getCurrentConnectedDeviceName() const override;
    // The open connection, or null; shared, so a connection replaced meanwhile stays usable.
    std::shared_ptr<MidiDeviceWrapper> getCurrentConnection() const;
    // The identifiers of the connected ports (message thread).
    const juce::String& getCurrentInputIdentifier() const { return m_strCurrentInputIdentifier; }
    const juce::String& getCurrentOutputIdentifier() const { return m_strCurrentOutputIdentifier; }
    // Who the connected pedal is (message thread); unknown when none is connected.
    const PedalIdentity& getCurrentIdentity() const { return m_currentIdentity; }
    // Whether the last update's pedal was followed by its model's name alone: nothing lasting told
    // it apart from other pedals of its model on the ports it came back on.
    bool wasFollowedByModelOnly() const { return followedByModelOnly; }
    // What the result of such an update says about it.
    static constexpr const char* notToldApartText =
        "It could not be told apart from other pedals of its model: no USB location identified it on the "
        "ports it came back on.";
    // The image kept for the connected pedal: its own, or, in its boot loader, one kept for its
    // model before images were kept per pedal.
    KeptImage::Look findKeptImage(KeptImage::Found& found);
    // The pedals on recognised input ports (input identifier to model) as the carousel shows them,
    // in the port list's order: who each is, its port's name and the version last read from it
    // (message thread).
    juce::Array<PedalLineup::Pedal>
    describePedals(const juce::HashMap<juce::String, Device*>& recognised) const;

    // The cloud client in use, or null; looked up each time because it may be replaced.
    CorvantaCloud* cloud() const { return m_pCloud.get(); }
    // Puts client in place of the one in use, which stops first, and starts it.
    void useCloud(std::unique_ptr<CorvantaCloud> client);
    // Asks the cloud for the model's latest firmware, forgetting what an earlier look-up found;
    // listener, alone on the client, hears of the answer.
    void lookUpFirmware(juce::ChangeListener& listener, const juce::String& family,
                        const juce::String& model);
    // Boot-loader hand-over: how long to wait for the pedal's new ports before giving up. A USB
    // device re-enumerating on a busy machine can take seconds. A model's description may set its own.
    int bootLoaderWaitMs = 15000;
    int getBootLoaderWaitMs() const override;
    bool isPedalAway() const override { return following; }
    bool isSendingWholeSysEx() const override;

    // Whether the connected pedal's input port is a port of the model of that name (its normal
    // name or its boot-loader name), by the one matching rule.
    bool isConnectedPortOf(const juce::String& modelName) const;
    // Whether the connected pedal is in its boot loader: on its model's boot-loader port, not on
    // its normal one.
    bool isConnectedToBootLoader() const;
    // Whether that input port is one of the model's, by the same rule; a port the port watcher
    // does not know is judged by its name alone.
    bool isPortOf(const juce::MidiDeviceInfo& input, const juce::String& modelName) const;

private:
    CoreController() = default;
    // The tests' look inside (Tests/Support/CoreControllerProbe.h).
    friend struct CoreControllerProbe;

    IInvokeNoticeFromBLL* m_pNoticeReceiver = nullptr;
    std::unique_ptr<UpdateController> m_pUpdateController;
    std::shared_ptr<MidiDeviceManager> m_pMidiDeviceManager;
    std::shared_ptr<MidiInputCallback> m_pMidiInputCallback;
    std::shared_ptr<IFileChooser> m_pFileChooser;
    std::unique_ptr<CorvantaCloud> m_pCloud;
    // The images of running updates, kept until they succeed; made at initialisation, from the
    // environment of that moment.
    std::unique_ptr<KeptImage> m_pKeptImages;
    std::atomic<std::int32_t> m_nFirmwareUpdateStatus{0};
    UpdateWatch updateWatch;

    std::atomic<std::shared_ptr<juce::FileLogger>> m_pLogger;
    MidiPlatform* platform = nullptr;
    // Guards what the engine's thread reads (name, parameters, connection) against the
    // message thread replacing it.
    mutable juce::SpinLock deviceLock;
    // Written on the message thread under deviceLock; read elsewhere only through the accessors.
    juce::String m_strCurrentConnectedDeviceName;
    Stompdeck::DeviceConfigParams m_currentDeviceConfigParams;
    std::shared_ptr<MidiDeviceWrapper> m_pMidiDeviceWrapper;
    // The connected ports (message thread only).
    juce::String m_strCurrentInputIdentifier;
    juce::String m_strCurrentOutputIdentifier;
    PedalIdentity m_currentIdentity;

    Stompdeck::LogFunction logFunction();
    void adoptPorts(const MidiPortMatch::Pair& pair);
    // An open that failed leaves no pedal behind to be followed, asked or sent to.
    void forgetFailedOpen();
    // The engine, when a device is current: every firmware start needs both.
    UpdateController* engineForCurrentDevice() const;
    // Adopts the pedal's ports under one of modelNames and resumes, or waits up to bootLoaderWaitMs for
    // them before it disconnects. A pedal with a lasting identity is followed only to ports with
    // that identity; without one, ports that were there before the pedal left are another pedal's.
    void followPedalTo(const juce::StringArray& modelNames,
                       const std::function<void(const juce::String&)>& resume);
    void stopFollowing();
    // Keeps the connection with the pedal when its ports change: into or out of its boot loader,
    // or off the bus and back; disconnects when it is gone.
    void followCurrentPedal();
    // The one pair of the model that was not there before (with the pedal's identity when it has
    // a lasting one), or null.
    const MidiPortMatch::Pair* returnedPedal(const juce::String& modelName) const;
    // Whether the pair is the followed pedal by identity; logs, once per port, another pedal of
    // the model that is waited past.
    bool isFollowedPedal(const MidiPortMatch::Pair& pair);
    // Keeps the image of the update that starts, for the connected pedal.
    void keepImage(const juce::MemoryBlock& image, const juce::String& label);
    void keepFile(const Stompdeck::UpdateImage& image);
    void keepItems(const juce::Array<Stompdeck::FirmwareItem>& items);
    // The kept image's record for the connected pedal: per pedal when it has a lasting identity.
    juce::String keptPedalKey() const;
    // The running update's line in the history, begun when it starts and written when it ends.
    struct HistoryStart
    {
        bool running = false;
        double startedMs = 0;
        juce::String pedal, model, source, file, sha256;
    };
    HistoryStart historyStart;
    // Where every update that ends appends its line (UpdateHistory); set at initialisation from
    // the environment of that moment.
    juce::File historyFile;
    void beginHistory(const Stompdeck::UpdateImage& image);
    void beginHistory(const juce::Array<Stompdeck::FirmwareItem>& items);
    void beginHistory(const juce::String& source, const juce::String& file, const juce::MemoryBlock& image);
    void endHistory(bool succeeded);
    juce::String keptModel;             // the model whose image the running update kept
    juce::String keptPedal;             // and the pedal's identity it was kept under
    bool keptForModel = false;          // resumed from an image kept for the model alone
    std::atomic<bool> following{false}; // read by the engine's thread
    double followStartedMs = 0;
    juce::StringArray followExcluded;
    PedalIdentity followIdentity;
    juce::StringArray followPassedOver; // other pedals' ports already named in the log
    bool followedByModelOnly = false;
    // The versions read, by pedal: its place on the bus, or its input port without one.
    std::map<juce::String, juce::String> versionsRead;
    std::shared_ptr<MemoryWriter> m_pMemoryWriter;
    std::unique_ptr<ControlMemory> m_pMemory;
    std::shared_ptr<MemoryWriter> m_pStateWriter;
    WindowMemory windowMemory;
    void loadWindowMemory();
    void windowMemoryChanged();
    std::optional<std::int64_t> patternAwaitingAnswer; // sent, not yet confirmed
    juce::String unplugLine;
    void openMemory(const Device* model);
    void moved(const Device::Option& option, double position);
    static juce::String versionKey(const PedalIdentity& identity, const juce::String& inputId);
};
