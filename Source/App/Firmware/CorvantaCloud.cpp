/*
 * Runs a worker thread that obtains a token, looks up the newest firmware for a model and
 * downloads its files. Other threads set an action and the names, then wake run, which takes one
 * step per pass and leaves the action standing until it succeeds or is given up. Names, token,
 * answers and items are shared under m_lock, which is not held during a request. Results are
 * stored first, then announced by a flag and a change message. A failed step marks itself, and run
 * pauses before repeating it.
 */
#include "Firmware/CorvantaCloud.h"
#include "Catalogue/JsonReader.h"
#include "Firmware/CloudAnswers.h"

namespace
{
// The blanks that begin the later lines are removed by separateHeaderLines before sending. The
// bearer is empty because no token is held yet during the handshake.
const juce::String tokenHeaderText =
    "Accept: application/json\n Authorization:Bearer \n Content-Type:application/json;\n";
// Well above the connection time-out of 10 seconds, so that a request has time to end by itself:
// stopThread kills a thread that outlasts its time-out.
constexpr int stopTimeoutMs = 60000;
} // namespace

CorvantaCloud::CorvantaCloud() : CorvantaCloud(CloudSettings::load()) {}

// Unusable settings are only logged here, a missing secret before a bad address. The object still
// works as if offline, because send then returns an unconnected reply. The thread is not started
// by this constructor.
CorvantaCloud::CorvantaCloud(CloudSettings settings, RetryTiming timing)
    : juce::Thread("Network"), m_settings(std::move(settings)), m_timing(timing)
{
    // Never the secret itself: only whether the client can use the service.
    if (!m_settings.hasSecret())
        juce::Logger::writeToLog("Cloud service: no client secret is set, so firmware is not looked up.");
    else if (!m_settings.isBaseUrlAcceptable())
        juce::Logger::writeToLog("Cloud service: the base address must be https (plain http only to this "
                                 "computer), so firmware is not looked up.");
}

// The thread uses the members of this object, so it has to end before they are destroyed.
CorvantaCloud::~CorvantaCloud()
{
    cancelAndStop(stopTimeoutMs);
}

// The exit signal comes first, so that the thread, once freed from a request by cancel or from a
// pause by notify, finds it and leaves. The connection stays cancelled afterwards, so this object
// can make no further requests.
void CorvantaCloud::cancelAndStop(int timeoutMs)
{
    signalThreadShouldExit();
    m_connection.cancel();
    notify();
    stopThread(timeoutMs);
}

// A missing token comes before any action, so the handshake is made even when nothing has been
// asked for. Each branch copies the names under the lock and makes its requests without it.
void CorvantaCloud::run()
{
    auto retryDelayMs = m_timing.firstDelayMs;
    while (!threadShouldExit())
    {
        // Cleared at the start of the pass, so that the value read further down tells only of this
        // step, however deep in its calls it failed.
        m_bStepFailed = false;
        if (!m_bGotToken)
        {
            getTokenFristStep();
        }
        else if (const auto action = getActionType(); action == ACTION_DOWNLOAD_FIRMWARE)
        {
            juce::String family, model;
            {
                const juce::ScopedLock lock(m_lock);
                family = m_strFamily;
                model = m_strModel;
            }
            // Only the description of the model asked for now may lead to a download.
            if (!hasAnswerFor(family, model))
            {
                // m_bNeedDownFW keeps its value: a download asked for through it starts from the
                // bottom of this loop once the look-up has ended.
                setAction(ACTION_GET_FIRMWARE_DETAIL);
            }
            else
            {
                // Lowered before the download, so that a request arriving meanwhile is kept.
                // Repeated attempts do not need this flag: they run because the action stays on
                // download.
                m_bNeedDownFW = false;
                startDownloadFile();
            }
        }
        else if (action == ACTION_GET_FIRMWARE_DETAIL)
        {
            juce::String family, model;
            {
                const juce::ScopedLock lock(m_lock);
                family = m_strFamily;
                model = m_strModel;
            }
            getFirmwareDetail(Stompdeck::brand, family, model);
        }

        if (threadShouldExit())
            break;

        // A step that failed is not repeated at once: the pause doubles up to its bound.
        const bool failed = m_bStepFailed.exchange(false);
        // The current delay is used for this pause and the next one prepared below. With a first
        // delay of 1000 and a bound of 5000, failures in a row wait 1000, 2000, 4000, then 5000
        // each; one success returns to 1000.
        const auto pauseMs = retryDelayMs;
        retryDelayMs = failed ? juce::jmin(retryDelayMs * 2, m_timing.maxDelayMs) : m_timing.firstDelayMs;

        // Work still pending skips the idle wait: after a success the next step follows at once,
        // after a failure only the pause comes between.
        if (getActionType() != ACTION_NONE)
        {
            // notify ends this wait early, so a new request is not held up by a long pause.
            if (failed)
                wait(pauseMs);
            continue;
        }
        // Reached only with no action left, so a wanted download does not displace a look-up. It
        // begins on the next pass, after the wait below or an earlier notify.
        if (m_bNeedDownFW)
            setAction(ACTION_DOWNLOAD_FIRMWARE);
        // A step can fail with no action set, as the handshake does; the pause then still grows,
        // but is never shorter than the idle time.
        wait(failed ? juce::jmax(idleMs, pauseMs) : idleMs);
    }
}

void CorvantaCloud::setActionTypeAndInfo(ACTION_TYPE action, juce::String brand, juce::String family,
                                         juce::String model)
{
    {
        // Action and names change under one lock, so that the thread cannot pair the new action
        // with the previous model.
        const juce::ScopedLock lock(m_lock);
        m_nActionType = action;
        m_strBrand = brand;
        m_strFamily = family;
        m_strModel = model;
    }
    notify();
}

juce::String CorvantaCloud::getlatestVersion() const
{
    const juce::ScopedLock lock(m_lock);
    return m_strLatestVersion;
}

// Called with m_lock held, since it tests and changes the action in two steps.
void CorvantaCloud::endDownloadAction()
{
    // A look-up asked for while the files came in is still to be made.
    if (m_nActionType == ACTION_DOWNLOAD_FIRMWARE)
        m_nActionType = ACTION_NONE;
}

// Compares the version as well as the model, so files of an older version do not count. It can
// also be true after a download was given up; the item list is then empty.
bool CorvantaCloud::hasDownloadFor(const juce::String& family, const juce::String& model,
                                   const juce::String& version) const
{
    if (!m_bDownloadDone)
        return false;
    const juce::ScopedLock lock(m_lock);
    return m_strDownloadFamily == family && m_strDownloadModel == model && m_strDownloadVersion == version;
}

// Also true after a look-up was given up: giveUpDescription records the model as answered, with an
// empty version.
bool CorvantaCloud::hasAnswerFor(const juce::String& family, const juce::String& model) const
{
    if (!m_bVersionCodeReady)
        return false;
    const juce::ScopedLock lock(m_lock);
    return m_strAnsweredFamily == family && m_strAnsweredModel == model;
}

juce::String CorvantaCloud::getReleaseNote() const
{
    const juce::ScopedLock lock(m_lock);
    return m_strReleaseNote;
}

juce::Array<Stompdeck::FirmwareItem> CorvantaCloud::getFirmwareDatas() const
{
    const juce::ScopedLock lock(m_lock);
    return m_arrFirmwareItems;
}

void CorvantaCloud::setNeedDownFW(bool needed)
{
    // Asking again after a download was given up starts with a fresh count of attempts.
    if (needed)
    {
        resetFileAttempts();
        const juce::ScopedLock lock(m_lock);
        m_strLastFileRefusal = {};
    }
    // Raised after the counts and the old refusal are cleared, so that the thread does not start
    // the new download with what the previous one left.
    m_bNeedDownFW = needed;
    if (needed)
        notify();
}

juce::String CorvantaCloud::getLastFileRefusal() const
{
    const juce::ScopedLock lock(m_lock);
    return m_strLastFileRefusal;
}

CorvantaCloud::ACTION_TYPE CorvantaCloud::getActionType() const
{
    const juce::ScopedLock lock(m_lock);
    return m_nActionType;
}

int CorvantaCloud::getFailureCount() const
{
    const juce::ScopedLock lock(m_lock);
    return m_nFailureCount;
}

void CorvantaCloud::setAction(ACTION_TYPE action)
{
    const juce::ScopedLock lock(m_lock);
    m_nActionType = action;
}

// Posts the client identifier and checks the proof that comes back, then goes straight on to the
// second step. Each early return marks the step failed, so run starts the handshake again from
// here after a pause.
void CorvantaCloud::getTokenFristStep()
{
    const auto body = CloudAnswers::jsonBody("Client", m_settings.clientId);
    const auto reply = m_connection.send(m_settings.getTokenUrl(), tokenHeaderText, &body, maxAnswerBytes);
    if (!reply.connected || reply.status != 200)
    {
        // At the limit this drops the pending action without a message. The handshake itself is
        // still tried on later passes, because run makes it whenever no token is held.
        countFailure(false);
        markStepFailed();
        return;
    }

    const auto challenge = CloudAnswers::readTokenChallenge(CloudAnswers::parse(reply.body), reply.complete);
    if (!challenge.shaped)
    {
        markStepFailed();
        return;
    }
    if (challenge.responsePath.has_value())
    {
        const juce::ScopedLock lock(m_lock);
        m_strResponsePath = *challenge.responsePath;
    }
    if (!challenge.clientShaped)
    {
        markStepFailed();
        return;
    }
    // Empty when no proof can be worked out. That case is refused separately below, because an
    // empty proof from the service would otherwise compare equal.
    const auto ownProof = CloudAnswers::expectedProof(m_settings.clientSecret, challenge.proofSalt);
    {
        const juce::ScopedLock lock(m_lock);
        m_strServerProof = challenge.proof;
        m_strSalt = challenge.salt;
        m_strClientProof = ownProof;
    }

    // The service must prove that it knows the secret before the client answers.
    if (ownProof.isEmpty() || ownProof != challenge.proof)
    {
        markStepFailed();
        return;
    }
    {
        const juce::ScopedLock lock(m_lock);
        m_strClientResponse = CloudAnswers::clientResponse(m_settings.clientSecret, challenge.salt);
    }
    getTokenSecondStep();
}

void CorvantaCloud::getTokenSecondStep()
{
    juce::String address, clientResponse;
    {
        const juce::ScopedLock lock(m_lock);
        if (!m_strResponsePath.contains(m_settings.baseUrl))
            m_strResponsePath = m_settings.baseUrl + m_strResponsePath;
        address = m_strResponsePath;
        clientResponse = m_strClientResponse;
    }

    const auto body = CloudAnswers::jsonBody("clientResponse", clientResponse);
    const auto reply = m_connection.send(address, tokenHeaderText, &body, maxAnswerBytes);
    if (!reply.connected)
    {
        markStepFailed();
        return;
    }
    if (reply.status != 200)
    {
        countFailure(false);
        markStepFailed();
    }

    const auto grant = CloudAnswers::readTokenGrant(CloudAnswers::parse(reply.body), reply.complete);
    if (!grant.accepted)
    {
        markStepFailed();
        return;
    }

    const auto& token = grant.token;
    juce::String family, model;
    bool fetchDetail = false;
    {
        // Token, names and action are handled under one lock, so the look-up made below is for the
        // names that belonged to that action.
        const juce::ScopedLock lock(m_lock);
        m_strToken = token;
        m_strTokenUuid = grant.uuid;
        family = m_strFamily;
        model = m_strModel;
        fetchDetail = m_nActionType == ACTION_GET_FIRMWARE_DETAIL;
    }
    if (token.isEmpty())
    {
        markStepFailed();
        return;
    }
    // Set before the look-up below: getFirmwareDetail turns back to the handshake while this is
    // false, and the two would call each other again.
    m_bGotToken = true;
    if (fetchDetail)
        getFirmwareDetail(Stompdeck::brand, family, model);
}

// Asks for the newest firmware of one model and keeps the whole description for a later download.
// The action stays on look-up until an answer with a positive size arrives or the request is given
// up, so a failed request is repeated by run.
void CorvantaCloud::getFirmwareDetail(juce::String brand, juce::String family, juce::String model)
{
    {
        const juce::ScopedLock lock(m_lock);
        m_strFamily = family;
        m_strModel = model;
        m_nActionType = ACTION_GET_FIRMWARE_DETAIL;
    }
    if (!m_bGotToken)
    {
        // The action set above makes getTokenSecondStep come back here as soon as it holds a
        // token.
        getTokenFristStep();
        return;
    }

    // Empty names are left out, so that the address gets no double slash: without a family it
    // reads brand/model/latest.
    juce::StringArray parts;
    for (const auto& part : {brand, family, model})
        if (part.isNotEmpty())
            parts.add(part);
    const auto address = m_settings.getFirmwareUrl() + parts.joinIntoString("/") + "/latest";

    const auto reply = m_connection.send(address, authorisedHeaders(), nullptr, maxAnswerBytes);
    if (!reply.connected)
    {
        markStepFailed();
        return;
    }
    // tokenRefused has already marked the failure and either dropped the token or given the
    // request up, so nothing is left to do here.
    if (tokenRefused(reply.status, "firmware description"))
        return;
    if (reply.status != 200)
    {
        countFailure(true);
        markStepFailed();
        return;
    }

    const auto detail = CloudAnswers::parse(reply.body);
    auto* object = detail.getDynamicObject();
    if (!reply.complete || object == nullptr)
    {
        markStepFailed();
        return;
    }

    const auto description = CloudAnswers::readFirmwareDescription(*object);
    bool versionKnown = false, stillWanted = false, download = false;
    {
        const juce::ScopedLock lock(m_lock);
        // A late answer for a model asked for earlier does not end the request for the model asked
        // for now: that one is still made.
        const bool current = family == m_strFamily && model == m_strModel;
        m_pFirmwareDetail = std::make_unique<juce::var>(detail);
        if (current && description.hasPositiveSize && m_nActionType == ACTION_GET_FIRMWARE_DETAIL)
            m_nActionType = ACTION_NONE;
        if (description.releaseNote.has_value())
            m_strReleaseNote = *description.releaseNote;
        // The version is stored with the names it was asked for, even when another model is wanted
        // by now; hasAnswerFor compares these names before a download may start.
        if (description.version.has_value())
        {
            m_strLatestVersion = *description.version;
            m_strAnsweredFamily = family;
            m_strAnsweredModel = model;
            versionKnown = true;
        }
        stillWanted = current && m_nActionType == ACTION_GET_FIRMWARE_DETAIL;
        // Another thread can change the action while the request is out. If it now asks for the
        // download of this same model, the description just stored is used at once.
        download = current && m_nActionType == ACTION_DOWNLOAD_FIRMWARE;
    }
    if (versionKnown)
    {
        // Raised only after version and names are stored, because hasAnswerFor tests the flag
        // before it reads them.
        m_bVersionCodeReady = true;
        sendChangeMessage();
    }
    // A description without a positive size is asked for again, after a pause.
    if (stillWanted)
        markStepFailed();
    if (download)
        startDownloadFile();
}

void CorvantaCloud::startDownloadFile()
{
    // Raised before the done flag is lowered, so that a poller does not find both down between two
    // downloads.
    m_bDownloading = true;
    m_bDownloadDone = false;

    juce::var detail;
    juce::String family, model, version;
    {
        const juce::ScopedLock lock(m_lock);
        // The copy shares the parsed object by reference count, so it stays alive after the lock
        // is released even if a newer description replaces the member.
        if (m_pFirmwareDetail != nullptr)
            detail = *m_pFirmwareDetail;
        // The files of the description held, for the model that description answers.
        family = m_strAnsweredFamily;
        model = m_strAnsweredModel;
        version = m_strLatestVersion;
        // Recorded before the first request, so that hasDownloadFor knows which model and version
        // the outcome belongs to, a failure included.
        m_strDownloadFamily = family;
        m_strDownloadModel = model;
        m_strDownloadVersion = version;
    }
    auto* object = detail.getDynamicObject();
    if (object == nullptr)
    {
        markStepFailed();
        return;
    }

    // A description comes in two shapes: a list of files with their own addresses, or a single
    // file whose address has to be asked for first.
    if (auto items = CloudAnswers::readFirmwareFiles(*object); !items.isEmpty())
    {
        {
            const juce::ScopedLock lock(m_lock);
            m_arrFirmwareItems.swapWith(items);
            m_nCurrentFileIndex = 0;
        }
        downloadNextFWFile();
        return;
    }
    downloadSingleFile(*object, family, model, version);
}

// Needs two requests: one to the service, with the token, for the file's address, and one to that
// address, without the token, for the bytes. A failure of either counts as an attempt at file 1 of
// 1, except a refused token, which is handled by tokenRefused.
void CorvantaCloud::downloadSingleFile(const juce::DynamicObject& description, const juce::String& family,
                                       const juce::String& model, const juce::String& version)
{
    // Tested before the size is narrowed and memory set aside for it: the bound of 256 MiB is
    // 268435456, which fits the 32-bit size of an item.
    const auto bytes = CloudAnswers::byteCount(description.getProperty("bytes"));
    if (bytes > CloudConnection::maxFileBytes)
    {
        fileAttemptFailed(0, 1, {}, "its size of " + juce::String(bytes) + " bytes is out of bounds");
        return;
    }
    {
        Stompdeck::FirmwareItem item;
        item.checksum = Stompdeck::Convert::toText(description.getProperty("checksum"));
        item.size = static_cast<std::int32_t>(bytes);
        item.data = std::make_unique<juce::MemoryBlock>(static_cast<size_t>(bytes), true);
        const juce::ScopedLock lock(m_lock);
        m_arrFirmwareItems.clearQuick();
        m_arrFirmwareItems.add(std::move(item));
        m_nCurrentFileIndex = 0;
    }

    const auto address =
        m_settings.getFirmwareUrl() + Stompdeck::brand + "/" + family + "/" + model + "/" + version + "/60";
    const auto reply = m_connection.send(address, authorisedHeaders(), nullptr, maxAnswerBytes);
    if (reply.connected && tokenRefused(reply.status, "download address"))
    {
        // The download starts again once a new token is held.
        markStepFailed();
        return;
    }
    const auto answer = CloudAnswers::parse(reply.body);
    if (const auto refusal =
            CloudAnswers::downloadAddressRefusal(reply.connected, reply.status, reply.complete, answer);
        refusal.isNotEmpty())
    {
        fileAttemptFailed(0, 1, address, refusal);
        return;
    }

    const auto fileAddress = Stompdeck::Convert::toText(answer.getProperty("s3Url", {}));
    juce::String checksum;
    {
        const juce::ScopedLock lock(m_lock);
        // Fetched anew under each lock: no reference into the array is kept while the lock is free
        // during a request.
        auto& item = m_arrFirmwareItems.getReference(0);
        item.url = fileAddress;
        item.data = std::make_unique<juce::MemoryBlock>();
        checksum = item.checksum;
    }

    juce::MemoryBlock data;
    if (const auto refusal = m_connection.fetchFile(fileAddress, bytes, checksum, data); refusal.isNotEmpty())
    {
        fileAttemptFailed(0, 1, fileAddress, refusal);
        return;
    }
    {
        const juce::ScopedLock lock(m_lock);
        auto& item = m_arrFirmwareItems.getReference(0);
        item.data = std::make_unique<juce::MemoryBlock>(std::move(data));
        item.downloaded = 1;
        endDownloadAction();
        m_arrFileFailures.clear();
    }
    // Done before no longer downloading: a poller never sees neither, and asks again.
    m_bDownloadDone = true;
    m_bDownloading = false;
    sendChangeMessage();
}

// Each round fetches the file at m_nCurrentFileIndex and moves on by one. With two files, the
// rounds at 0 and 1 download, and the third finds index 2 outside the list and finishes. The index
// lives in a member, but a failure leaves the loop and startDownloadFile sets it back to 0.
void CorvantaCloud::downloadNextFWFile()
{
    for (;;)
    {
        juce::String address, checksum;
        juce::int64 size = 0;
        int index = 0, count = 0;
        bool finished = false;
        {
            const juce::ScopedLock lock(m_lock);
            index = m_nCurrentFileIndex;
            count = m_arrFirmwareItems.size();
            if (!juce::isPositiveAndBelow(m_nCurrentFileIndex, m_arrFirmwareItems.size()))
            {
                finished = true;
                endDownloadAction();
                // The counts are dropped only when the whole list is done, so a file keeps its
                // earlier failures while the list is started over.
                m_arrFileFailures.clear();
            }
            else
            {
                auto& item = m_arrFirmwareItems.getReference(m_nCurrentFileIndex);
                item.data = std::make_unique<juce::MemoryBlock>();
                address = item.url;
                checksum = item.checksum;
                size = item.size;
            }
        }
        // The flags and the message follow after the lock is released, when the items are complete
        // for a listener that reads them.
        if (finished)
        {
            m_bDownloadDone = true;
            m_bDownloading = false;
            sendChangeMessage();
            return;
        }

        juce::MemoryBlock data;
        if (const auto refusal = m_connection.fetchFile(address, size, checksum, data); refusal.isNotEmpty())
        {
            // Started again from the first file on the next pass, until this file has failed too often.
            fileAttemptFailed(index, count, address, refusal);
            return;
        }
        const juce::ScopedLock lock(m_lock);
        auto& item = m_arrFirmwareItems.getReference(m_nCurrentFileIndex);
        item.data = std::make_unique<juce::MemoryBlock>(std::move(data));
        item.downloaded = 1;
        ++m_nCurrentFileIndex;
    }
}

juce::String CorvantaCloud::computeSHA256(const juce::String& hexText)
{
    return CloudAnswers::sha256OfHex(hexText);
}

juce::String CorvantaCloud::authorisedHeaders() const
{
    // The token is read under the lock because tokenRefused may empty it and a new handshake
    // replace it. As with the handshake's headers, separateHeaderLines removes the leading blanks.
    const juce::ScopedLock lock(m_lock);
    return "Accept: application/json\n Content-Type:application/json;\n Authorization:Bearer " + m_strToken +
           "\n";
}

// Counts the failure for this file and decides between another attempt and giving up. Below the
// limit the action stays on download and m_bDownloading stays up, so run starts the list again
// after its pause.
void CorvantaCloud::fileAttemptFailed(int index, int count, const juce::String& address,
                                      const juce::String& reason)
{
    // A request cut short by shutdown is not the file's fault.
    if (threadShouldExit())
        return;
    markStepFailed();

    int attempts = 0;
    {
        const juce::ScopedLock lock(m_lock);
        // New places start at zero: if the third file is the first to fail, the array grows to
        // three entries and only the last becomes 1.
        if (m_arrFileFailures.size() <= index)
            m_arrFileFailures.resize(index + 1);
        attempts = ++m_arrFileFailures.getReference(index);
        m_strLastFileRefusal = reason;
        if (attempts >= fileAttemptLimit)
        {
            m_arrFirmwareItems.clear();
            m_nCurrentFileIndex = -1;
            endDownloadAction();
            m_arrFileFailures.clear();
        }
    }

    const auto file = "file " + juce::String(index + 1) + " of " + juce::String(count);
    juce::String line = "Cloud service: firmware " + file + " refused (attempt " + juce::String(attempts) +
                        " of " + juce::String(fileAttemptLimit) + "): " + reason;
    if (address.isNotEmpty())
        line << " [" << CloudConnection::addressForLog(address) << "]";
    juce::Logger::writeToLog(line);
    if (attempts < fileAttemptLimit)
        return;

    // Done with no items: the page reports the failure instead of waiting for ever.
    juce::Logger::writeToLog("Cloud service: firmware download given up after " + juce::String(attempts) +
                             " failed attempts at " + file + ".");
    // Lowered so that run does not start the same download again as soon as the action is none.
    // Asking again through setNeedDownFW raises it.
    m_bNeedDownFW = false;
    m_bDownloadDone = true;
    m_bDownloading = false;
    sendChangeMessage();
}

void CorvantaCloud::resetFileAttempts()
{
    const juce::ScopedLock lock(m_lock);
    m_arrFileFailures.clear();
}

// One counter serves both the handshake and the description. With a limit of 3, two calls only
// count; the third ends the action and sets the count back to 0, so a later request has its full
// number of tries.
void CorvantaCloud::countFailure(bool forDescription)
{
    {
        const juce::ScopedLock lock(m_lock);
        if (++m_nFailureCount < m_nFailureLimit)
            return;
        m_nActionType = ACTION_NONE;
        m_nFailureCount = 0;
    }
    // Only a refused description is reported as an answer; for the handshake, ending the action is
    // all that happens.
    if (forDescription)
    {
        juce::Logger::writeToLog("Cloud service: the firmware description was refused " +
                                 juce::String(failureLimit) + " times; the service cannot be reached.");
        giveUpDescription();
    }
}

// Stores the failure in the form of an answer: an empty version for the model asked for, with the
// maker's address as its release note. hasAnswerFor then becomes true, and whoever waits for the
// look-up is told by the same message as after a success.
void CorvantaCloud::giveUpDescription()
{
    {
        const juce::ScopedLock lock(m_lock);
        m_nActionType = ACTION_NONE;
        m_strLatestVersion = {};
        m_strAnsweredFamily = m_strFamily;
        m_strAnsweredModel = m_strModel;
        m_strReleaseNote = m_settings.makerUrl;
    }
    m_bVersionCodeReady = true;
    sendChangeMessage();
}

// True means the refusal has been dealt with and the caller must stop; false leaves the status for
// the caller to judge. A first 401 asks for a new token, and a second one without a 200 in between
// gives the request up.
bool CorvantaCloud::tokenRefused(int status, const char* request)
{
    if (status != 400 && status != 401 && status != 403)
    {
        // A 200 shows that the token works, so a later refusal may ask for a new one again. Other
        // statuses, such as 500, say nothing about the token and leave the flag alone.
        if (status == 200)
            m_bTokenRenewed = false;
        return false;
    }
    markStepFailed();
    // A token the service no longer knows (it restarted, or the token expired) is asked for again,
    // once: a service that refuses the new one too is not answering this client.
    if (!m_bTokenRenewed.exchange(true))
    {
        juce::Logger::writeToLog("Cloud service: the token was refused (status " + juce::String(status) +
                                 " for the " + request + "); asking for a new one.");
        {
            const juce::ScopedLock lock(m_lock);
            m_strToken = {};
            m_strTokenUuid = {};
        }
        // Sends run back to the handshake. The action is left standing, so the refused request is
        // made again once a token is held.
        m_bGotToken = false;
        return true;
    }
    juce::Logger::writeToLog("Cloud service: the new token was refused too (status " + juce::String(status) +
                             " for the " + request + "); the service cannot be reached.");
    // Reset on giving up, so that the next request may again renew its token once.
    m_bTokenRenewed = false;
    // Each kind of request is ended in the way its listeners expect: a download as done with no
    // items and a reason, a look-up as an answer without a version.
    if (getActionType() == ACTION_DOWNLOAD_FIRMWARE)
    {
        {
            const juce::ScopedLock lock(m_lock);
            m_arrFirmwareItems.clear();
            m_nCurrentFileIndex = -1;
            m_strLastFileRefusal = "the service refused its token";
            endDownloadAction();
            m_arrFileFailures.clear();
        }
        m_bNeedDownFW = false;
        m_bDownloading = false;
        m_bDownloadDone = true;
        sendChangeMessage();
    }
    else
    {
        giveUpDescription();
    }
    return true;
}
