#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Firmware/IFirmwareHost.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <list>

// Puts a firmware image into the connected pedal, one SysEx message at a time: on each reply of
// the pedal (reply mode) or every noReplyPauseMs from its own thread (no-reply mode).
class UpdateController : public juce::ChangeBroadcaster, public juce::Thread, public juce::AsyncUpdater
{
public:
    explicit UpdateController(IFirmwareHost& host);
    ~UpdateController() override;

    void run() override;
    void handleAsyncUpdate() override;

    void queryFirmwareVersion();
    void setFirmwareVersionCode(int code, int major, int minor, int patch);
    std::array<int, 4> getFirmwareVersionCode() const;

    bool loadFirmwareFile2Cache(const juce::File& file);
    bool setFirmwareFilesData(const juce::Array<Stompdeck::FirmwareItem>& items);
    void updateFirmware();
    void updateFirmwareForNoReply();
    void resetUpdateOriginalState();
    float getProgress();

    // The no-reply flag: the engine's thread then drives the update.
    void startNoReplyUpdate()
    {
        m_pauseInterrupted.reset();
        m_bNoReply = true;
    }
    bool isUpdating() const { return m_bUpdating.load(); }
    Stompdeck::FirmwareUpdateStatus getStatus() const { return m_status.load(); }
    int getTotalMessageCount() const;
    int getQueuedMessageCount() const;

    // The pause after each message of a no-reply update.
    int noReplyPauseMs = 25000;

private:
    IFirmwareHost& host;
    std::list<juce::MidiMessage> m_messageQueue;
    std::array<int, 4> m_firmwareVersionCode{0, 0, 0, 0};
    std::atomic<bool> m_bUpdating{false};
    int m_nTotalMessageCount = 0;
    int m_nSentCount = 0; // messages of this update that went to the pedal
    std::atomic<Stompdeck::FirmwareUpdateStatus> m_status{Stompdeck::FirmwareUpdateStatus::Idle};
    std::atomic<float> m_fProgress{0.05f};
    std::atomic<bool> m_bSimulatedProgress{false};
    std::atomic<bool> m_bNoReply{false};
    juce::CriticalSection m_lock;
    juce::WaitableEvent m_pauseInterrupted;
    mutable juce::SpinLock m_versionLock;

    bool fillQueueFromFileChooserIfIdle();
    void beginIfIdle();
    void sendCounted(const juce::MidiMessage& message);
    // Ends the update; completed is false when it was cut short.
    void endOfUpdate(bool completed);
    void setProgressFromQueue();
};
