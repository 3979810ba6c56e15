#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Firmware/IFirmwareHost.h"
#include "Firmware/UpdateImage.h"
#include "Firmware/UpdateOutcome.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <deque>

namespace Stompdeck
{
struct PedalReply;
}

// Puts a firmware image into the connected pedal, one SysEx message at a time: on each reply of
// the pedal (reply mode) or every noReplyPauseMs from its own thread (no-reply mode). One packet
// at most is in flight; an update succeeds only once the pedal is back with its new version.
class UpdateController : public juce::ChangeBroadcaster, public juce::Thread, public juce::AsyncUpdater
{
public:
    explicit UpdateController(IFirmwareHost& host);
    ~UpdateController() override;

    void run() override;
    void handleAsyncUpdate() override;

    void queryFirmwareVersion();
    // The pedal's version reply; arrivedMs is when it reached this computer.
    void setFirmwareVersionCode(int code, int major, int minor, int patch, double arrivedMs = 0);
    std::array<int, 4> getFirmwareVersionCode() const;

    // Fill the queue; refused (false) while an update runs. An image from a file clears the
    // expected version: a file says nothing of its version.
    bool load(const Stompdeck::UpdateImage& image);
    bool loadFirmwareFile2Cache(const juce::File& file);
    bool setFirmwareFilesData(const juce::Array<Stompdeck::FirmwareItem>& items);
    // Starts an update, or goes on with one whose pedal is awaited in its boot loader.
    void updateFirmware();
    // A decoded reply that reached this computer at arrivedMs (the millisecond counter): it
    // releases the next packet only when it answers the one in flight. A nonzero code is the
    // pedal refusing the packet. Every answer is counted: one more than the packets sent means
    // the pedal or the link answers twice, and the boot-loader part starts over (after
    // answersQuietMs of quiet) or the update fails.
    void replyReceived(const Stompdeck::PedalReply& reply, double arrivedMs);
    // The pedal is on new ports again during an update (its boot loader's when bootLoader).
    void pedalCameBack(bool bootLoader);
    // Ends a running update as Failed for that reason (kept when one was already given).
    void fail(UpdateOutcome::Reason reason);
    void updateFirmwareForNoReply();
    void resetUpdateOriginalState();
    // Ends the update when what it waits for is overdue at nowMs (the millisecond counter); the
    // engine's thread calls it with the time, a test driver with a clock of its own.
    void checkDeadlines(double nowMs);
    float getProgress();

    // Asks for a no-reply update: the engine's thread then starts and drives it.
    void startNoReplyUpdate();
    bool isUpdating() const { return isRunning(m_state.load()); }
    Stompdeck::FirmwareUpdateStatus getStatus() const { return m_status.load(); }
    UpdateOutcome::Stage getStage() const { return stageShown(m_state.load()); }
    // Whether a packet that writes firmware (a boot-loader packet, or any of a no-reply update)
    // went out in the running update.
    bool hasWrittenFirmware() const { return m_bWroteFirmware.load(); }
    int getTotalMessageCount() const;
    int getQueuedMessageCount() const;
    // How the last update ended (or how the running one stands).
    UpdateOutcome getOutcome() const;
    // For the next update to start: the version it should leave on the pedal, when known (the
    // cloud's), and the pedal's version before it (empty in its boot loader). A file's image
    // clears the first: only a pedal still on versionBefore then counts as not updated.
    void setExpectedVersion(const juce::String& version, const juce::String& versionBefore = {});

    // The pause after each message of a no-reply update. Both may be changed while an update
    // runs, and the engine's thread reads them.
    std::atomic<int> noReplyPauseMs{25000};
    // How long a packet waits for its answer when the model's description sets no time.
    std::atomic<int> replyTimeoutMs{10000};
    // The time in use: the connected model's, else replyTimeoutMs.
    int replyTimeout() const;
    // How often the engine's thread looks at the clock.
    int watchdogTickMs = 100;
    // Times the boot-loader part may start over after the pedal dropped off mid-way, or after it
    // answered more often than it was asked.
    int maxBootLoaderRestarts = 3;
    // After a surplus answer, how long the pedal must stay quiet before its boot-loader part is
    // written again: answers still on their way would otherwise count against the new run.
    int answersQuietMs = 500;

private:
    // The engine's one state. Its moves are listed in canMove; moveTo makes them.
    enum class State
    {
        idle,
        noReplyStarting,            // asked for; the engine's thread starts it (after the chooser)
        starting,                   // reply mode: begun, its first packet about to go
        awaitingAnswer,             // reply mode: a packet is in flight
        awaitingRestartAnswer,      // reply mode: the command that restarts it into its boot loader is
        awaitingBootLoader,         // the pedal restarts: its boot loader's ports are awaited
        quieting,                   // a surplus answer came: the boot-loader part waits for quiet
        awaitingNewFirmware,        // reply mode: the last packet is answered; the new version is awaited
        pausing,                    // no-reply mode: a packet went out, the pause after it runs
        noReplyAwaitingNewFirmware, // no-reply mode: the last packet went out
    };
    static bool canMove(State from, State to);
    static bool isRunning(State state);
    static bool isNoReply(State state);
    static bool isAwaitingAnswer(State state);
    // What the progress window and the outcome call it.
    static UpdateOutcome::Stage stageShown(State state);

    IFirmwareHost& host;
    Stompdeck::UpdateImage m_image;  // the loaded image, which the running update keeps
    std::deque<std::size_t> m_queue; // its packets still to go, by position
    std::array<int, 4> m_firmwareVersionCode{0, 0, 0, 0};
    std::atomic<State> m_state{State::idle};
    std::atomic<int> m_nTotalMessageCount{0};
    int m_nSentCount = 0; // messages of this update that went to the pedal
    std::atomic<Stompdeck::FirmwareUpdateStatus> m_status{Stompdeck::FirmwareUpdateStatus::Idle};
    std::atomic<float> m_fProgress{0.05f};
    std::atomic<bool> m_bWroteFirmware{false};
    bool m_bAnsweredTwice = false; // in this update
    juce::CriticalSection m_lock;
    juce::WaitableEvent m_pauseInterrupted;
    mutable juce::SpinLock m_versionLock;

    // The last packet sent (reply mode), under the lock.
    Stompdeck::PacketType m_inFlightType{};
    std::size_t m_inFlightPosition = 0;
    double m_sentAtMs = 0;
    double m_stageStartedMs = 0; // when the stage shown last changed
    double m_transferSeenMs = 0; // the last tick that saw a long message still going out
    int m_bootLoaderRestarts = 0;
    // The part being written (the application's commands, or the boot loader's packets): packets
    // sent and answers counted since its first packet left at m_partStartedMs.
    int m_partSent = 0;
    int m_partAnswers = 0;
    double m_partStartedMs = 0;
    double m_quietSinceMs = 0;
    UpdateOutcome m_outcome;
    juce::String m_pendingExpectedVersion; // for the next update to start
    juce::String m_pendingVersionBefore;

    // The one place the state changes (lock held).
    void moveTo(State next);
    bool fillQueueFromFileChooserIfIdle();
    // Takes the image (lock held, no update running).
    void adopt(const Stompdeck::UpdateImage& image);
    void begin();
    // Sends the next packet the port takes (lock held).
    void sendNext();
    void sendCounted(std::size_t position);
    // The last packet is out and answered (or its pause is over): the pedal must come back with
    // its new version.
    void awaitNewFirmware();
    void restartBootLoaderPart(UpdateOutcome::Reason whenExhausted);
    void beginPart();
    // An answer that arrived when no packet of the part was in flight.
    void answeredTwice(double arrivedMs);
    // Ends the update; completed is false when it was cut short.
    void endOfUpdate(bool completed);
    void setProgressFromQueue();
};
