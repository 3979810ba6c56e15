#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Firmware/CloudConnection.h"
#include "Firmware/CloudSettings.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Client of the maker's cloud firmware service. Its thread "Network" makes every request: the
// two-step token handshake, the latest firmware description, and the firmware downloads.
// Results are read through the getters and announced with change messages.
class CorvantaCloud : public juce::Thread, public juce::ChangeBroadcaster
{
public:
    enum ACTION_TYPE : std::int32_t
    {
        ACTION_NONE = 0,
        ACTION_GET_FIRMWARE_DETAIL = 1,
        ACTION_DOWNLOAD_FIRMWARE = 2
    };

    // Pauses before a step that failed is tried again: the first, doubled up to the last.
    struct RetryTiming
    {
        int firstDelayMs = 1000;
        int maxDelayMs = 30000;
    };
    static RetryTiming defaultRetryTiming() { return RetryTiming{1000, 30000}; }

    static constexpr int idleMs = 1000;
    static constexpr int failureLimit = 5;
    // Failed attempts at one firmware file after which the download ends with no items.
    static constexpr int fileAttemptLimit = 5;
    // A cancelled request ends at the framework's next poll of its socket, within about a second.
    static constexpr int cancelledStopTimeoutMs = 3000;
    static constexpr juce::int64 maxAnswerBytes = 4 * 1024 * 1024;

    // Settings from the per-user file and the environment; the thread is not started.
    CorvantaCloud();
    explicit CorvantaCloud(CloudSettings settings, RetryTiming timing = defaultRetryTiming());
    ~CorvantaCloud() override;

    void run() override;

    // Asks the thread to exit, cancels the request it is waiting on and waits for it to end, so
    // that it never has to be killed.
    void cancelAndStop(int timeoutMs = cancelledStopTimeoutMs);

    void setActionTypeAndInfo(ACTION_TYPE action, juce::String brand, juce::String family,
                              juce::String model);
    juce::String getlatestVersion() const;
    juce::String getReleaseNote() const;
    juce::Array<Stompdeck::FirmwareItem> getFirmwareDatas() const;
    void setNeedDownFW(bool needed);
    bool isGotToken() const { return m_bGotToken; }
    bool isVersionCodeReady() const { return m_bVersionCodeReady; }
    // Forgets what earlier requests found, so that the next answer is the next request's.
    void forgetAnswers()
    {
        m_bVersionCodeReady = false;
        m_bDownloading = false;
        m_bDownloadDone = false;
    }
    // Whether the latest version known is the service's answer for this family and model: a
    // late answer for another model is not one for this one.
    bool hasAnswerFor(const juce::String& family, const juce::String& model) const;
    // Whether the finished download holds the files of this family, model and version: whoever
    // did not ask for exactly those never takes them.
    bool hasDownloadFor(const juce::String& family, const juce::String& model,
                        const juce::String& version) const;

    // The steps the thread runs.
    void getTokenFristStep();
    void getTokenSecondStep();
    void getFirmwareDetail(juce::String brand, juce::String family, juce::String model);
    void startDownloadFile();
    void downloadNextFWFile();
    // SHA-256 of the bytes that the hexadecimal text stands for, as 64 lower-case digits.
    static juce::String computeSHA256(const juce::String& hexText);

    // Why the last firmware file was refused ("it fails its SHA-256 check", "no answer", ...);
    // empty when none was since the download was asked for.
    juce::String getLastFileRefusal() const;

    ACTION_TYPE getActionType() const;
    int getFailureCount() const;
    const CloudSettings& getSettings() const { return m_settings; }

    // Flags that the screens also write (they clear them when a device is chosen).
    std::atomic<bool> m_bVersionCodeReady{false};
    std::atomic<bool> m_bDownloading{false};
    std::atomic<bool> m_bGotToken{false};
    std::atomic<bool> m_bDownloadDone{false};
    std::atomic<bool> m_bNeedDownFW{false};

private:
    // Logs a failed attempt at the file; the fifth at one file ends the download with no items.
    void fileAttemptFailed(int index, int count, const juce::String& address, const juce::String& reason);
    void resetFileAttempts();
    // The download of a description that names one file, whose address is asked for first.
    void downloadSingleFile(const juce::DynamicObject& description, const juce::String& family,
                            const juce::String& model, const juce::String& version);
    void countFailure(bool forDescription);
    void setAction(ACTION_TYPE action);
    // Ends a download request, but never a look-up asked for meanwhile; called under the lock.
    void endDownloadAction();
    void markStepFailed() { m_bStepFailed = true; }
    // A token-bearing request answered 400, 401 or 403: the token is dropped so that the handshake
    // runs again, once; a second refusal in a row gives up as the service not reachable. True
    // when the status was such a refusal.
    bool tokenRefused(int status, const char* request);
    // The look-up ends with no version: the pages say the service cannot be reached.
    void giveUpDescription();
    juce::String authorisedHeaders() const;

    const CloudSettings m_settings;
    const RetryTiming m_timing;
    std::atomic<bool> m_bStepFailed{false};
    std::atomic<bool> m_bTokenRenewed{false}; // since the last answer a token was accepted for
    CloudConnection m_connection{m_settings, [this] { return threadShouldExit(); }};

    // Everything below is shared between the thread and its callers.
    mutable juce::CriticalSection m_lock;
    juce::String m_strBrand{Stompdeck::brand};
    ACTION_TYPE m_nActionType = ACTION_NONE;
    std::int32_t m_nCurrentFileIndex = -1;
    std::int32_t m_nFailureCount = 0;
    std::int32_t m_nFailureLimit = failureLimit;
    juce::Array<Stompdeck::FirmwareItem> m_arrFirmwareItems;
    juce::String m_strFamily;
    juce::String m_strModel;
    juce::String m_strLatestVersion;
    juce::String m_strAnsweredFamily; // whose look-up the latest version answers
    juce::String m_strAnsweredModel;
    juce::String m_strDownloadFamily; // whose files the download holds
    juce::String m_strDownloadModel;
    juce::String m_strDownloadVersion;
    juce::String m_strReleaseNote;
    juce::String m_strLastFileRefusal;
    juce::String m_strServerProof;
    juce::String m_strClientProof;
    juce::String m_strSalt;
    juce::String m_strClientResponse;
    juce::String m_strResponsePath;
    juce::String m_strToken;
    juce::String m_strTokenUuid;
    std::unique_ptr<juce::var> m_pFirmwareDetail;
    juce::Array<int> m_arrFileFailures; // failed attempts per file of the download under way

    JUCE_DECLARE_NON_COPYABLE(CorvantaCloud)
};
