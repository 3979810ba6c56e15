// Firmware downloads against the local service: redirects that are followed, and files that can
// never pass their checks, which end the download with no items after a few attempts.
#include "App/Firmware/CloudServiceFixture.h"
#include "Support/CapturedLogger.h"

namespace
{
using namespace CloudServiceTesting;

// What the device page sees: each change message that arrives with the download done.
struct DoneRecorder : juce::ChangeListener
{
    // Set before the recorder is added as a listener, because the callback uses it without a null
    // check.
    CorvantaCloud* cloud = nullptr;
    std::atomic<int> doneEmpty{0};
    std::atomic<int> doneWithItems{0};
    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        // Both outcomes end with the done flag set; an empty item list is what tells giving up
        // from success.
        if (cloud->m_bDownloadDone)
            ++(cloud->getFirmwareDatas().isEmpty() ? doneEmpty : doneWithItems);
    }
};

class CorvantaCloudDownload : public CorvantaCloudService
{
protected:
    // Released only after the client (finish, TearDown), so that it outlives the client's thread.
    std::unique_ptr<CapturedLogger> log;
    // The client keeps a plain pointer to this member, which as part of the derived class would be
    // destroyed before the base's cloud; stop in TearDown therefore has to release the client
    // first.
    DoneRecorder done;

    void start(bool binaries, const juce::String& faults, const juce::String& entryExtra,
               const juce::String& files, const juce::String& name)
    {
        // Made before the client so that its first lines are captured. The counters are cleared as
        // well, because one fixture object runs through several cases.
        log = std::make_unique<CapturedLogger>();
        done.doneEmpty = 0;
        done.doneWithItems = 0;
        ASSERT_TRUE(startService(config(binaries, faults, entryExtra, files), name));
        startClient(settings(), "kv-series", true);
        done.cloud = cloud.get();
        cloud->addChangeListener(&done);
    }

    void finish()
    {
        stop();
        // start builds the next logger before the old one is dropped, so without this reset two
        // would exist at once.
        log.reset();
    }

    juce::StringArray cloudLines(const juce::String& text) const
    {
        juce::StringArray found;
        for (const auto& line : log->linesContaining(text))
            if (line.startsWith("Cloud service: "))
                found.add(line);
        return found;
    }

    int fileRequests(const juce::String& name) const
    {
        int count = 0;
        // The query is cut off and the rest has to match whole. Redirect hops that ask for the
        // same path are counted one by one, so five redirects and the final answer give six.
        for (const auto& request : service->getRequests("file"))
            count += request["path"].toString().upToFirstOccurrenceOf("?", false, false) == "/files/" + name;
        return count;
    }

    // Neither the client secret nor the token that the service handed out appears in the log.
    void expectNoCredentialsLogged() const
    {
        const auto latest = service->getRequests("latest");
        ASSERT_FALSE(latest.isEmpty());
        // The token is read from the header the client sent. Checking its length first shows that
        // a real token was cut out, since a wrong piece would make the search below prove nothing.
        const auto token = lineStartingWith(headerLines(latest[0]), "Authorization:")
                               .fromFirstOccurrenceOf("Bearer ", false, false)
                               .trim();
        ASSERT_EQ(token.length(), 32);
        for (const auto& line : log->getLines())
        {
            EXPECT_FALSE(line.containsIgnoreCase(token)) << line;
            // Looking for the first 32 characters also catches a secret that was logged shortened
            // after them.
            EXPECT_FALSE(line.containsIgnoreCase(CloudService::testSecret().substring(0, 32))) << line;
        }
    }
};

const juce::String filesWithRedirects(int toA, int toB)
{
    return R"([{"name": "a.syx", "hex": "f00102f7", "redirects": )" + juce::String(toA) +
           R"(}, {"name": "b.syx", "hex": "f0030405f7", "redirects": )" + juce::String(toB) + "}]";
}

TEST_F(CorvantaCloudDownload, RedirectsUpToThreeAreFollowedAndTheFileStillChecked)
{
    const struct
    {
        const char* name;
        bool binaries;
        int toA, toB;
        const char* faults;
        int refusals; // attempts refused before the download succeeds
        // Requests for each file: every hop once per attempt, a faulted answer ending its chain early.
        int requestsA, requestsB;
    } cases[] = {
        {"one file, one redirect", false, 1, 0, "[]", 0, 2, 0},
        {"one file, three redirects", false, 3, 0, "[]", 0, 4, 0},
        {"second listed file, three redirects", true, 0, 3, "[]", 0, 1, 4},
        {"both listed files, three redirects each", true, 3, 3, "[]", 0, 4, 4},
        // The last attempt before giving up still counts: four faulted first hops, then three hops.
        {"file that fails its check four times", false, 2, 0,
         R"([{"target": "file", "mode": "wrongchecksum", "times": 4}])", 4, 7, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        start(c.binaries, c.faults, {}, filesWithRedirects(c.toA, c.toB), c.name);
        ASSERT_TRUE(pumpUntil([&] { return done.doneWithItems + done.doneEmpty > 0; }));
        EXPECT_EQ(done.doneWithItems, 1);
        EXPECT_EQ(done.doneEmpty, 0);

        std::vector<juce::MemoryBlock> expected = {bytesOf(fileA)};
        if (c.binaries)
            expected.push_back(bytesOf(fileB));
        const auto items = cloud->getFirmwareDatas();
        ASSERT_EQ(items.size(), static_cast<int>(expected.size()));
        for (int i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i].downloaded, 1);
            ASSERT_NE(items[i].data, nullptr);
            EXPECT_EQ(*items[i].data, expected[static_cast<size_t>(i)]);
        }

        EXPECT_EQ(fileRequests("a.syx"), c.requestsA);
        if (c.binaries)
        {
            EXPECT_EQ(fileRequests("b.syx"), c.requestsB);
        }
        for (const auto& request : service->getRequests("file"))
        {
            const int status = request["status"];
            EXPECT_TRUE(status == 200 || status == 301 || status == 302 || status == 303 || status == 307 ||
                        status == 308)
                << status;
        }
        EXPECT_EQ(cloudLines("refused").size(), c.refusals);
        EXPECT_EQ(cloudLines("given up").size(), 0);
        expectNoCredentialsLogged();
        finish();
    }
}

TEST_F(CorvantaCloudDownload, FileThatCanNeverPassEndsTheDownloadWithNoItemsAfterFiveAttempts)
{
    const auto notHex = juce::String::repeatedString("zz", 32);
    const struct
    {
        const char* name;
        bool binaries;
        juce::String faults;
        juce::String entryExtra;
        juce::String files;
        const char* reason;
        const char* file; // "file n of m" in the log
        int addressRequests;
        int aRequests;
        int bRequests;
    } cases[] = {
        {"checksum too short", false, "[]", R"(, "override": {"checksum": "f00102f7"})", twoFiles,
         "its checksum is not a SHA-256 text", "file 1 of 1", 5, 0, 0},
        {"listed checksum not hexadecimal",
         true,
         "[]",
         {},
         R"([{"name": "a.syx", "hex": "f00102f7"},
             {"name": "b.syx", "hex": "f0030405f7", "override": {"checksum": ")" +
             notHex + R"("}}])",
         "its checksum is not a SHA-256 text",
         "file 2 of 2",
         0,
         5,
         0},
        {"file fails its check",
         false,
         R"([{"target": "file", "mode": "wrongchecksum"}])",
         {},
         twoFiles,
         "it fails its SHA-256 check",
         "file 1 of 1",
         5,
         5,
         0},
        {"second listed file fails its check",
         true,
         R"([{"target": "file", "mode": "wrongchecksum", "name": "b.syx"}])",
         {},
         twoFiles,
         "it fails its SHA-256 check",
         "file 2 of 2",
         0,
         5,
         5},
        {"four redirects",
         false,
         "[]",
         {},
         filesWithRedirects(4, 0),
         "more than 3 redirects",
         "file 1 of 1",
         5,
         20,
         0},
        {"redirect to plain http elsewhere",
         false,
         "[]",
         {},
         R"([{"name": "a.syx", "hex": "f00102f7", "redirects": 2,
              "redirectTo": "http://192.0.2.1/files/a.syx?signature=abc"}])",
         "a redirect to http://192.0.2.1/files/a.syx is refused",
         "file 1 of 1",
         5,
         10,
         0},
        {"redirect to another scheme",
         true,
         "[]",
         {},
         R"([{"name": "a.syx", "hex": "f00102f7", "redirects": 1,
              "redirectTo": "ftp://127.0.0.1/files/a.syx"}])",
         "a redirect to ftp://127.0.0.1/files/a.syx is refused",
         "file 1 of 1",
         0,
         5,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        start(c.binaries, c.faults, c.entryExtra, c.files, c.name);
        ASSERT_TRUE(pumpUntil([&] { return done.doneWithItems + done.doneEmpty > 0; }));
        EXPECT_EQ(done.doneEmpty, 1);
        EXPECT_EQ(done.doneWithItems, 0);
        EXPECT_TRUE(cloud->m_bDownloadDone);
        EXPECT_FALSE(cloud->m_bDownloading);
        EXPECT_FALSE(cloud->m_bNeedDownFW);
        EXPECT_EQ(cloud->getActionType(), CorvantaCloud::ACTION_NONE);
        EXPECT_TRUE(cloud->getFirmwareDatas().isEmpty());

        // Five attempts, each logged with its reason, then the end; nothing is asked for after it.
        EXPECT_EQ(service->getRequests("address").size(), c.addressRequests);
        EXPECT_EQ(fileRequests("a.syx"), c.aRequests);
        EXPECT_EQ(fileRequests("b.syx"), c.bRequests);
        const auto refusals = cloudLines("refused (attempt");
        ASSERT_EQ(refusals.size(), 5) << log->getLines().joinIntoString("\n");
        for (int i = 0; i < refusals.size(); ++i)
        {
            EXPECT_TRUE(refusals[i].contains(c.file)) << refusals[i];
            EXPECT_TRUE(refusals[i].contains("attempt " + juce::String(i + 1) + " of 5")) << refusals[i];
            EXPECT_TRUE(refusals[i].contains(c.reason)) << refusals[i];
            EXPECT_FALSE(refusals[i].contains("signature")) << refusals[i];
        }
        EXPECT_EQ(cloudLines("given up after 5 failed attempts at " + juce::String(c.file)).size(), 1);
        expectNoCredentialsLogged();
        const auto requests = service->getRequests().size();
        pumpFor(600);
        EXPECT_EQ(service->getRequests().size(), requests);
        finish();
    }
}

TEST_F(CorvantaCloudDownload, AskingAgainAfterGivingUpMakesFiveFreshAttempts)
{
    // Seven faults cover the first round of five attempts and two of the second, so the third
    // attempt there succeeds: 5 + 3 makes the 8 requests expected below.
    start(false, R"([{"target": "file", "mode": "wrongchecksum", "times": 7}])", {}, twoFiles, "again");
    ASSERT_TRUE(pumpUntil([&] { return done.doneEmpty == 1; }));
    EXPECT_EQ(fileRequests("a.syx"), 5);

    // As the update page does when the user asks again: the flags cleared, the download wanted.
    cloud->m_bDownloadDone = false;
    // The thread is not started again here, so the client's own thread has to outlast giving up
    // and notice the flag.
    cloud->setNeedDownFW(true);
    ASSERT_TRUE(pumpUntil([&] { return done.doneWithItems == 1; }));
    EXPECT_EQ(fileRequests("a.syx"), 8);
    const auto items = cloud->getFirmwareDatas();
    ASSERT_EQ(items.size(), 1);
    ASSERT_NE(items[0].data, nullptr);
    EXPECT_EQ(*items[0].data, bytesOf(fileA));
    EXPECT_EQ(cloudLines("refused (attempt 1 of 5)").size(), 2); // counted from 1 again
    EXPECT_EQ(cloudLines("refused (attempt").size(), 7);
    finish();
}

TEST(CloudConnectionRedirect, LocationIsReadAgainstTheAddressThatAnswered)
{
    const juce::String base = "https://store.example.com/dl/fw/a.syx?sig=1";
    const struct
    {
        const char* location;
        const char* resolved;
    } cases[] = {
        {"https://cdn.example.net/x.syx", "https://cdn.example.net/x.syx"},
        {"HTTP://127.0.0.1:8/x", "HTTP://127.0.0.1:8/x"},
        {"ftp://example.com/x", "ftp://example.com/x"},
        {"//cdn.example.net/x.syx", "https://cdn.example.net/x.syx"},
        {"/other/b.syx", "https://store.example.com/other/b.syx"},
        {"b.syx", "https://store.example.com/dl/fw/b.syx"},
        {"b.syx?sig=2", "https://store.example.com/dl/fw/b.syx?sig=2"},
        {"?sig=3", "https://store.example.com/dl/fw/a.syx?sig=3"},
        {"  /padded  ", "https://store.example.com/padded"},
        {"x:y/z", "x:y/z"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(CloudConnection::resolveLocation(base, c.location), c.resolved);
    }
    EXPECT_EQ(CloudConnection::resolveLocation("http://127.0.0.1:9", "a.syx"), "http://127.0.0.1:9/a.syx");
    EXPECT_EQ(CloudConnection::resolveLocation("no scheme", "/a.syx"), "");
}

// Credentials in an address never reach the log: not in the query, not in the user part.
TEST(CloudConnectionAddress, TheLogShowsNoCredentials)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/p/a.syx?X-Signature=s#f", "https://h/p/a.syx"},
        {"http://alice:s3cr3tpass@127.0.0.1:38285/files/KV-20-1.5.0.syx",
         "http://127.0.0.1:38285/files/KV-20-1.5.0.syx"},
        {"https://alice@h", "https://h"},
        {"https://a:p@ss@h/x?q=a@b", "https://h/x"},
        {"https://h/a@b/c", "https://h/a@b/c"},
        {"https://u:p@h#frag@x", "https://h"},
        {"no scheme@h", "no scheme@h"},
    };
    for (const auto& [address, logged] : cases)
    {
        SCOPED_TRACE(address);
        EXPECT_EQ(CloudConnection::addressForLog(address), logged);
    }
}
} // namespace
