// The real client, with real sockets and libcurl, against the local service in a child process.
#include "App/Firmware/CloudServiceFixture.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
using namespace CloudServiceTesting;

// Runs the whole exchange with no faults set, then compares two views of it: what the client
// reports about itself, and the service's own record of what reached it. The three requests must
// come in the order token, response, latest, since each one needs something from the answer before
// it.
TEST_F(CorvantaCloudService, HandshakeProvesBothSidesThenFetchesTheLatestDescription)
{
    ASSERT_TRUE(startService(config(false)));
    startClient(settings());

    ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady(); }));
    EXPECT_TRUE(cloud->isGotToken());
    EXPECT_EQ(cloud->getlatestVersion(), "1.2.3");
    EXPECT_EQ(cloud->getReleaseNote(), "https://aldmere.test/notes?a=1&b=2");
    EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_NONE);
    // The change notice is waited for on its own, so the test does not rely on it having been
    // delivered by the time the version can be read.
    EXPECT_TRUE(pumpUntil([&] { return changes.count > 0; }));

    const auto requests = service->getRequests();
    // The references below index entries 0 to 2, so a wrong count has to end the test here.
    ASSERT_EQ(requests.size(), 3);
    const auto& token = requests[0];
    const auto& response = requests[1];
    const auto& latest = requests[2];
    EXPECT_EQ(token["target"].toString(), "token");
    EXPECT_EQ(response["target"].toString(), "response");
    EXPECT_EQ(latest["target"].toString(), "latest");
    for (const auto& request : requests)
        EXPECT_EQ(static_cast<int>(request["status"]), 200) << request["path"].toString();

    // JSON bodies in the writer's multi-line form, each with its one member.
    const auto tokenBody = juce::JSON::parse(token["body"].toString());
    // JSON that fails to parse gives a void var, whose object pointer is null; the next line
    // dereferences it.
    ASSERT_NE(tokenBody.getDynamicObject(), nullptr);
    EXPECT_EQ(tokenBody.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ(tokenBody["Client"].toString(), "d2c90e4b-7f36-4c0a-9e52-b8170f6ac3e9");
    // Parsing would accept a single-line body just as well, so this line break is what pins the
    // multi-line form.
    EXPECT_TRUE(token["body"].toString().containsChar('\n'));
    const auto responseBody = juce::JSON::parse(response["body"].toString());
    ASSERT_NE(responseBody.getDynamicObject(), nullptr);
    EXPECT_EQ(responseBody.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ(responseBody["clientResponse"].toString().length(), 64);
    EXPECT_TRUE(response["path"].toString().startsWith("/api/v2/auth/tokens/"));
    EXPECT_EQ(latest["path"].toString(), "/api/v2/firmware/aldmere/kv-series/kv-20/latest");

    // On the wire each named header is a line of its own, never a folded continuation.
    for (const auto& request : {token, response})
    {
        const auto lines = headerLines(request);
        // The Authorization line ends after "Bearer " in these two requests because the client has
        // no token yet; it comes with the answer to the second.
        for (const auto* expected :
             {"Accept: application/json", "Authorization:Bearer ", "Content-Type:application/json;"})
            EXPECT_TRUE(lines.contains(expected)) << expected;
    }
    const auto latestLines = headerLines(latest);
    EXPECT_TRUE(latestLines.contains("Accept: application/json"));
    EXPECT_TRUE(latestLines.contains("Content-Type:application/json;"));
    // "Bearer " and the service's 32-digit token, which it accepted (status 200 above).
    EXPECT_EQ(lineStartingWith(latestLines, "Authorization:").length(), 21 + 32);
    for (const auto& request : requests)
        for (const auto& line : headerLines(request))
            EXPECT_FALSE(line.startsWithChar(' ') || line.startsWithChar('\t')) << line;

    // The secret itself never travels.
    const auto secret = CloudService::testSecret();
    for (const auto& request : requests)
    {
        // The case is ignored so that the secret is also found if it was rewritten in the other
        // letter case.
        EXPECT_FALSE(request["body"].toString().containsIgnoreCase(secret));
        EXPECT_FALSE(headerLines(request).joinIntoString("\n").containsIgnoreCase(secret));
    }
}

// The catalogue key here has two parts, maker and model, instead of three. The path is compared as
// a whole, so an empty segment left behind, as in "aldmere//kv-20", would fail.
TEST_F(CorvantaCloudService, EmptyFamilyIsLeftOutOfTheDescriptionAddress)
{
    ASSERT_TRUE(startService(R"({"firmware": {"aldmere/kv-20": {"version": "2.0.0",
        "files": [{"name": "a.syx", "hex": "f00102f7"}]}}})"));
    startClient(settings(), "");
    ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady(); }));
    EXPECT_EQ(cloud->getlatestVersion(), "2.0.0");
    const auto latest = service->getRequests("latest");
    ASSERT_EQ(latest.size(), 1);
    EXPECT_EQ(latest[0]["path"].toString(), "/api/v2/firmware/aldmere/kv-20/latest");
}

// Goes round the client and posts the token request directly, twice, to the same running service.
// As written, the second and third lines begin with a space, so HTTP reads them as continuations
// of Accept and the service answers 400. After separateHeaderLines the same text gets 200. This
// shows that the service really tells the two forms apart, which gives the 200 answers in the
// other tests their meaning.
TEST_F(CorvantaCloudService, ServiceRefusesTheFoldedHeaderLinesThatTheClientNoLongerSends)
{
    ASSERT_TRUE(startService(config(false)));
    const juce::String text =
        "Accept: application/json\n Authorization:Bearer \n Content-Type:application/json;\n";
    for (const bool separated : {false, true})
    {
        SCOPED_TRACE(separated ? "separated" : "as written");
        // Filled in through the pointer given to withStatusCode, so it has to outlive the call
        // that creates the stream.
        int status = 0;
        const auto url = juce::URL(settings().getTokenUrl())
                             .withPOSTData(R"({"Client": "d2c90e4b-7f36-4c0a-9e52-b8170f6ac3e9"})");
        const auto stream = url.createInputStream(
            juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inPostData)
                .withExtraHeaders(separated ? CloudConnection::separateHeaderLines(text) : text)
                .withConnectionTimeoutMs(10000)
                .withStatusCode(&status));
        // A stream is expected in both passes, because a refusal with 400 is still an answer; only
        // the status separates the two.
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(status, separated ? 200 : 400);
    }
}

// The fault has no "times", so every token answer carries a wrong proof. The client must then ask
// for a new token each time and go no further, as its own response belongs only to a server that
// has proved itself.
TEST_F(CorvantaCloudService, WrongServerProofSendsNoClientResponse)
{
    ASSERT_TRUE(startService(config(false, R"([{"target": "token", "mode": "badproof"}])")));
    startClient(settings());
    // An absence cannot be waited for directly. By the third token request the client has already
    // dealt with earlier wrong proofs, so a response sent after one of those would be on record.
    ASSERT_TRUE(pumpUntil([&] { return service->getRequests("token").size() >= 3; }));
    EXPECT_TRUE(service->getRequests("response").isEmpty());
    EXPECT_TRUE(service->getRequests("latest").isEmpty());
    EXPECT_FALSE(cloud->isGotToken());
    EXPECT_FALSE(cloud->isVersionCodeReady());
}

// With "bytes" left out, the client still takes over the version and sends a notice, but it does
// not count the look-up as finished. The action stays at ACTION_GET_FIRMWARE_DETAIL, so the
// description is requested again and again, and the failure count stays at 0 because no request
// was refused.
TEST_F(CorvantaCloudService, DescriptionWithoutSizeIsReportedAndAskedForAgain)
{
    ASSERT_TRUE(startService(config(false, "[]", R"(, "omit": ["bytes"])")));
    startClient(settings());
    ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady() && changes.count > 0; }));
    EXPECT_EQ(cloud->getlatestVersion(), "1.2.3");
    ASSERT_TRUE(pumpUntil([&] { return service->getRequests("latest").size() >= 3; }));
    EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL);
    EXPECT_EQ(cloud->getFailureCount(), 0);
}

// Pins the limit from both sides. In the first case every look-up is refused, and the fifth
// refusal ends in an empty version, makerUrl as the note and a count back at 0. In the second case
// four refusals are followed by a success, which gives the real values and leaves the count at 4.
TEST_F(CorvantaCloudService, FifthRefusedDescriptionGivesTheFallbackValues)
{
    const struct
    {
        const char* faults;
        const char* version;
        const char* note;
        int failures;
    } cases[] = {
        {R"([{"target": "latest", "mode": "status500"}])", "", makerUrl, 0},
        // Four refusals do not give up, and a success does not reset the count.
        {R"([{"target": "latest", "mode": "status500", "times": 4}])", "1.2.3",
         "https://aldmere.test/notes?a=1&b=2", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.faults);
        ASSERT_TRUE(startService(config(false, c.faults), juce::String(c.failures)));
        // The counter lives in the fixture and is shared by all cases; without the reset, the
        // notice from the first case would satisfy the wait in the second.
        changes.count = 0;
        startClient(settings());
        ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady() && changes.count > 0; }));
        EXPECT_EQ(cloud->getlatestVersion(), c.version);
        EXPECT_EQ(cloud->getReleaseNote(), c.note);
        EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_NONE);
        EXPECT_EQ(cloud->getFailureCount(), c.failures);
        // Both cases come to five look-ups: five refusals, or four refusals and one success.
        EXPECT_EQ(service->getRequests("latest").size(), 5);
        // The request is dropped, not repeated.
        pumpFor(1500);
        EXPECT_EQ(service->getRequests("latest").size(), 5);
        stop();
    }
}

// A token the service no longer knows (it restarted) is renewed by one handshake; a service that
// refuses the new one as well is reported as not reachable, never as having nothing newer.
TEST_F(CorvantaCloudService, RefusedTokenIsRenewedOnceThenTheServiceIsUnreachable)
{
    const struct
    {
        const char* faults;
        const char* version;
        const char* note;
    } cases[] = {
        {R"([{"target": "latest", "mode": "forgettokens", "times": 1}])", "1.2.3",
         "https://aldmere.test/notes?a=1&b=2"},
        {R"([{"target": "latest", "mode": "forgettokens"}])", "", makerUrl},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.faults);
        ASSERT_TRUE(
            startService(config(false, c.faults), juce::String(c.version).isEmpty() ? "always" : "once"));
        changes.count = 0;
        startClient(settings());
        ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady() && changes.count > 0; }));
        EXPECT_EQ(cloud->getlatestVersion(), c.version);
        EXPECT_EQ(cloud->getReleaseNote(), c.note);
        EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_NONE);
        const auto latest = service->getRequests("latest");
        ASSERT_EQ(latest.size(), 2);
        EXPECT_EQ(static_cast<int>(latest[0]["status"]), 401);
        EXPECT_EQ(service->getRequests("token").size(), 2) << "one new handshake";
        EXPECT_EQ(lineStartingWith(headerLines(latest[0]), "Authorization:") ==
                      lineStartingWith(headerLines(latest[1]), "Authorization:"),
                  false)
            << "the second request carries the new token";
        stop();
    }
}

// Starts the download only after the version is known. In this configuration the client first asks
// the service for the file's address and then fetches the file from there, so one request of each
// kind is expected.
TEST_F(CorvantaCloudService, DownloadsOneFileThroughTheDownloadAddress)
{
    ASSERT_TRUE(startService(config(false)));
    startClient(settings());
    ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady() && changes.count > 0; }));
    // The version has already caused at least one notice, so the download has to be recognised by
    // a further one, not by a count above zero.
    const int before = changes.count;
    cloud->setNeedDownFW(true);
    ASSERT_TRUE(pumpUntil([&] { return cloud->m_bDownloadDone.load() && changes.count > before; }));

    EXPECT_FALSE(cloud->m_bDownloading);
    EXPECT_FALSE(cloud->m_bNeedDownFW);
    EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_NONE);
    const auto items = cloud->getFirmwareDatas();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].downloaded, 1);
    // Guards the dereference in the next line; an item can be listed while its data pointer is
    // still null.
    ASSERT_NE(items[0].data, nullptr);
    EXPECT_EQ(*items[0].data, bytesOf(fileA));
    EXPECT_EQ(items[0].checksum, juce::SHA256(bytesOf(fileA)).toHexString());
    EXPECT_EQ(items[0].url, service->getOrigin() + "/files/a.syx");

    const auto address = service->getRequests("address");
    ASSERT_EQ(address.size(), 1);
    EXPECT_EQ(address[0]["path"].toString(), "/api/v2/firmware/aldmere/kv-series/kv-20/1.2.3/60");
    EXPECT_EQ(static_cast<int>(address[0]["status"]), 200); // the token was accepted
    const auto files = service->getRequests("file");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0]["path"].toString(), "/files/a.syx");
    // The token is for the service's own interface. The file's address may be on another host, so
    // the token must not be sent along.
    EXPECT_FALSE(files[0]["headers"].hasProperty("authorization"));
}

// The last argument of startClient requests the download from the start, so no call to
// setNeedDownFW is needed. With this configuration no address look-up is made; both files are
// fetched directly, in the order of the items.
TEST_F(CorvantaCloudService, DownloadsSeveralFilesInOrder)
{
    ASSERT_TRUE(startService(config(true)));
    startClient(settings(), "kv-series", true);
    ASSERT_TRUE(pumpUntil([&] { return cloud->m_bDownloadDone.load(); }));

    const auto items = cloud->getFirmwareDatas();
    ASSERT_EQ(items.size(), 2);
    const std::vector<juce::MemoryBlock> expected = {bytesOf(fileA), bytesOf(fileB)};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].downloaded, 1);
        EXPECT_EQ(items[i].size, static_cast<int>(expected[static_cast<size_t>(i)].getSize()));
        ASSERT_NE(items[i].data, nullptr);
        EXPECT_EQ(*items[i].data, expected[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(service->getRequests("address").isEmpty());
    const auto files = service->getRequests("file");
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["path"].toString(), "/files/a.syx");
    EXPECT_EQ(files[1]["path"].toString(), "/files/b.syx");
}

// Each fault here is limited by "times", so the service recovers and the client has to reach the
// complete result by itself. The cases go through every stage of the exchange, from the token to
// the file, and each must end with all items downloaded and equal to the expected bytes.
TEST_F(CorvantaCloudService, PassingFaultsAreSurvivedAndOnlyIntactFirmwareIsAccepted)
{
    const struct
    {
        const char* name;
        bool binaries;
        const char* faults;
    } cases[] = {
        {"token refused", false, R"([{"target": "token", "mode": "status500", "times": 2}])"},
        {"token answer not JSON", false, R"([{"target": "token", "mode": "badjson", "times": 1}])"},
        {"token answer without user", false,
         R"([{"target": "token", "mode": "missing", "member": "user", "times": 1}])"},
        {"token answer without proof", false,
         R"([{"target": "token", "mode": "missing", "member": "client.proof", "times": 1}])"},
        {"token connection dropped", false, R"([{"target": "token", "mode": "drop", "times": 2}])"},
        {"server proof wrong once", false, R"([{"target": "token", "mode": "badproof", "times": 1}])"},
        {"client response refused", false, R"([{"target": "response", "mode": "status500", "times": 1}])"},
        {"token missing from answer", false,
         R"([{"target": "response", "mode": "missing", "member": "token", "times": 1}])"},
        {"description refused", false, R"([{"target": "latest", "mode": "status500", "times": 2}])"},
        {"description not JSON", false, R"([{"target": "latest", "mode": "badjson", "times": 1}])"},
        {"description dropped", false, R"([{"target": "latest", "mode": "drop", "times": 2}])"},
        {"description slow", false, R"([{"target": "latest", "mode": "slow", "seconds": 1.5, "times": 1}])"},
        {"address refused", false, R"([{"target": "address", "mode": "status500", "times": 1}])"},
        {"address without s3Url", false, R"([{"target": "address", "mode": "missing", "times": 1}])"},
        {"address dropped", false, R"([{"target": "address", "mode": "drop", "times": 1}])"},
        {"file refused", true, R"([{"target": "file", "mode": "status500", "times": 1}])"},
        {"second file too long", true,
         R"([{"target": "file", "mode": "wrongsize", "name": "b.syx", "times": 1}])"},
        {"second file corrupted", true,
         R"([{"target": "file", "mode": "wrongchecksum", "name": "b.syx", "times": 2}])"},
        {"file cut off", true, R"([{"target": "file", "mode": "drop", "name": "a.syx", "times": 1}])"},
        {"file slow", false, R"([{"target": "file", "mode": "slow", "seconds": 1.5, "times": 1}])"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startService(config(c.binaries, c.faults), c.name));
        startClient(settings(), "kv-series", true);
        std::vector<juce::MemoryBlock> expected = {bytesOf(fileA)};
        if (c.binaries)
            expected.push_back(bytesOf(fileB));

        bool intact = true;
        // This expects rather than asserts, so that after a time-out the checks below still show
        // how far the client got.
        EXPECT_TRUE(pumpUntil(
            [&]
            {
                // Runs on each poll, not just at the end, so damaged data that was accepted for a
                // moment and later replaced is caught too. Once false, the flag stays false.
                intact = intact && acceptedItemsAreIntact(expected);
                return cloud->m_bDownloadDone.load();
            }));
        EXPECT_TRUE(intact);
        EXPECT_EQ(cloud->getlatestVersion(), "1.2.3");
        const auto items = cloud->getFirmwareDatas();
        // The loop below indexes both lists with the same counter, so their lengths must agree
        // first.
        ASSERT_EQ(items.size(), static_cast<int>(expected.size()));
        for (int i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i].downloaded, 1);
            ASSERT_NE(items[i].data, nullptr);
            EXPECT_EQ(*items[i].data, expected[static_cast<size_t>(i)]);
        }
        // Proves that the case tested something: a fault whose target or name matched no request
        // would otherwise pass as an ordinary run.
        int faulted = 0;
        for (const auto& request : service->getRequests())
            faulted += request["fault"].isString() ? 1 : 0;
        EXPECT_GE(faulted, 1);
        stop();
    }
}

// The counterpart of the passing faults: here the failure lasts, or the description itself makes
// the file unacceptable. The client must end the download without ever marking bad data as
// downloaded. Where a case names a path in neverFetched, the checksum is absent or too short to
// check against, so that file must not even be requested.
TEST_F(CorvantaCloudService, FirmwareThatFailsItsCheckIsNeverAcceptedAndIsGivenUp)
{
    const auto localCopy = folder.getChildFile("a.syx");
    const struct
    {
        const char* name;
        bool binaries;
        const char* faults;
        juce::String entryExtra;
        juce::String files;
        const char* neverFetched;
    } cases[] = {
        {"second file always corrupted",
         true,
         R"([{"target": "file", "mode": "wrongchecksum", "name": "b.syx"}])",
         {},
         twoFiles,
         ""},
        {"file always too long", false, R"([{"target": "file", "mode": "wrongsize"}])", {}, twoFiles, ""},
        {"file always cut off", false, R"([{"target": "file", "mode": "drop"}])", {}, twoFiles, ""},
        {"description without checksum", false, "[]", R"(, "omit": ["checksum"])", twoFiles, "/files/a.syx"},
        {"listed file without checksum",
         true,
         "[]",
         {},
         R"([{"name": "a.syx", "hex": "f00102f7"},
             {"name": "b.syx", "hex": "f0030405f7", "omit": ["checksum"]}])",
         "/files/b.syx"},
        {"checksum of other data", false, "[]",
         R"(, "override": {"checksum": "0000000000000000000000000000000000000000000000000000000000000000"})",
         twoFiles, ""},
        {"checksum too short", false, "[]", R"(, "override": {"checksum": "f00102f7"})", twoFiles,
         "/files/a.syx"},
        {"local file address", false, "[]", R"(, "s3Url": "file://)" + localCopy.getFullPathName() + "\"",
         twoFiles, ""},
        {"ftp address", false, "[]", R"(, "s3Url": "ftp://127.0.0.1/files/a.syx")", twoFiles, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The local copy is written before the service is started, so the folder has to exist at
        // this point in each case.
        folder.createDirectory();
        // A local copy that would pass every check but the scheme.
        localCopy.replaceWithData(bytesOf(fileA).getData(), bytesOf(fileA).getSize());
        ASSERT_TRUE(startService(config(c.binaries, c.faults, c.entryExtra, c.files), c.name));
        changes.count = 0;
        startClient(settings(), "kv-series", true);
        const std::vector<juce::MemoryBlock> expected = {bytesOf(fileA), bytesOf(fileB)};

        // Retried a few times, never accepted, then given up: done with no items to flash.
        bool intact = true;
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                intact = intact && acceptedItemsAreIntact(expected);
                // With two files the first may rightly be accepted while the second keeps failing,
                // so this stricter check is for single-file cases only. There no item may count as
                // downloaded, nor hold the bytes of fileA, at any poll.
                if (!c.binaries)
                    for (const auto& item : cloud->getFirmwareDatas())
                        intact =
                            intact && item.downloaded == 0 &&
                            (item.data == nullptr || *item.data != bytesOf(fileA)); // never kept unchecked
                return cloud->m_bDownloadDone.load();
            }));
        EXPECT_TRUE(intact);
        // m_bDownloadDone is true after giving up as well, so it does not mean success by itself;
        // the empty list is what tells the two endings apart.
        EXPECT_TRUE(cloud->getFirmwareDatas().isEmpty());
        EXPECT_FALSE(cloud->m_bDownloading);
        EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_NONE);
        EXPECT_TRUE(pumpUntil([&] { return changes.count >= 2; })); // the version, then the end
        for (const auto& request : service->getRequests("file"))
            EXPECT_NE(request["path"].toString(), c.neverFetched);
        stop();
    }
}

// Covers three ways to fail without end: an answer that is incomplete, one that never comes, and a
// file that fails its check. Each must lead to a pause before the next attempt.
TEST_F(CorvantaCloudService, RepeatedFailuresArePacedNotSpun)
{
    const struct
    {
        const char* name;
        const char* target;
        const char* faults;
        const char* entryExtra;
    } cases[] = {
        {"description without size", "latest", "[]", R"(, "omit": ["bytes"])"},
        {"description never answered", "latest", R"([{"target": "latest", "mode": "drop"}])", ""},
        {"download always corrupted", "file", R"([{"target": "file", "mode": "wrongchecksum"}])", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startService(config(false, c.faults, c.entryExtra), c.name));
        startClient(settings(), "kv-series", true, {200, 400});
        ASSERT_TRUE(pumpUntil([&] { return !service->getRequests(c.target).isEmpty(); }));
        // Counting starts at the first request of the kind under test, so the time spent on the
        // handshake before it does not shorten the two seconds.
        const auto first = service->getRequests(c.target).size();
        pumpFor(2000);
        // Pauses of 200, 400, 400, ... ms allow about six more; an unpaced loop makes hundreds.
        const auto more = service->getRequests(c.target).size() - first;
        // Repeats at 200, 600, 1000, 1400 and 1800 ms fit into the window. The lower bound shows
        // that the client does keep trying, and the wide range leaves room for machines of
        // different speed.
        EXPECT_GE(more, 2);
        EXPECT_LE(more, 12);
        stop();
    }
}

// A download is requested too, so the client has every reason to connect. Since nothing is
// expected to happen, the test can only let time pass and then look at the record.
TEST_F(CorvantaCloudService, WithoutSecretNothingIsSent)
{
    ASSERT_TRUE(startService(config(false)));
    auto s = settings();
    s.clientSecret = {};
    startClient(s, "kv-series", true);
    pumpFor(1500);
    EXPECT_TRUE(service->getRequests().isEmpty());
    EXPECT_FALSE(cloud->isGotToken());
    EXPECT_FALSE(cloud->isVersionCodeReady());
    EXPECT_FALSE(cloud->m_bDownloadDone);
}

// Only the first token answer is held back, for 25 s. Had the client waited it out, one token
// request would have been enough; the second one shows that it gave up earlier and began again.
TEST_F(CorvantaCloudService, StalledAnswerEndsAtTheTimeOutAndIsTriedAgain)
{
    ASSERT_TRUE(
        startService(config(false, R"([{"target": "token", "mode": "slow", "seconds": 25, "times": 1}])")));
    startClient(settings());
    // The limit has to cover the whole time-out of the first attempt and then a complete exchange.
    ASSERT_TRUE(pumpUntil([&] { return cloud->isVersionCodeReady(); }, 40000));
    EXPECT_EQ(cloud->getlatestVersion(), "1.2.3");
    EXPECT_EQ(service->getRequests("token").size(), 2);
}
} // namespace

// A late answer for the model asked for first neither ends nor stands in for the request made
// since: the second model is still asked for, and its answer is the one kept.
TEST_F(CorvantaCloudService, ALateAnswerForAnEarlierModelDoesNotReplaceTheNewRequest)
{
    // The delay applies to one "latest" request only, which is the one for the first model; the
    // look-up for the second model is answered at once.
    ASSERT_TRUE(startService(
        R"({"firmware": {"aldmere/kv-series/kv-20": {"version": "1.2.3", "files": [{"name": "a.syx", "hex": "f00102f7"}]},
                         "aldmere/sd-series/sd-echo": {"version": "2.0.0", "files": [{"name": "b.syx", "hex": "f0030405f7"}]}},
            "faults": [{"target": "latest", "mode": "slow", "seconds": 1, "times": 1}]})"));
    startClient(settings());
    // The model is changed while this first look-up is still held at the service, so its answer
    // arrives when it is no longer wanted.
    ASSERT_TRUE(pumpUntil([&] { return service->getRequests("latest").size() == 1; }));
    cloud->setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand, "sd-series",
                                "sd-echo");
    const auto askedForEcho = [&]
    {
        for (const auto& request : service->getRequests("latest"))
            if (request["path"].toString().contains("sd-echo"))
                return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil(askedForEcho, 10000)) << "the second model's look-up is made";
    ASSERT_TRUE(pumpUntil([&] { return cloud->getlatestVersion() == "2.0.0"; }, 10000));
    // Leaves time for the outdated 1.2.3 to overwrite the new version, which would show in the
    // check that follows.
    pumpFor(300);
    EXPECT_EQ(cloud->getlatestVersion(), "2.0.0");
}
