// The client over TLS, against the local service with a certificate from a test authority that
// the test puts into the system's trust store (as root only; CI runs as root).
#include "Firmware/CorvantaCloud.h"
#include "Support/CloudService.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
const juce::File trustStoreFolder("/usr/local/share/ca-certificates");
const juce::File updateTool("/usr/sbin/update-ca-certificates");
const juce::File linkedFolder("/etc/ssl/certs");

juce::String readLink(const juce::File& file)
{
    char target[4096];
    const auto length = ::readlink(file.getFullPathName().toRawUTF8(), target, sizeof(target) - 1);
    return length > 0 ? juce::String::fromUTF8(target, static_cast<int>(length)) : juce::String();
}

bool run(const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    return process.waitForProcessToFinish(120000) && process.getExitCode() == 0;
}

// A certificate authority and a server certificate for 127.0.0.1 signed by it; while it lives
// the authority is trusted system-wide.
class TestAuthority
{
public:
    explicit TestAuthority(const juce::File& f) : folder(f) {}

    ~TestAuthority()
    {
        if (installed.existsAsFile())
        {
            // The tool rebuilds the bundle but leaves the links it made to a removed local
            // certificate: remove those (and only those) too.
            const auto pem = installed.getFileNameWithoutExtension() + ".pem";
            for (const auto& entry : linkedFolder.findChildFiles(juce::File::findFiles, false))
                if (entry.getFileName() == pem || readLink(entry) == pem)
                    entry.deleteFile();
            installed.deleteFile();
            run({updateTool.getFullPathName()});
        }
    }

    bool create(juce::String& problem)
    {
        folder.createDirectory();
        folder.getChildFile("server.ext")
            .replaceWithText("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                             "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        const auto path = [&](const char* name) { return folder.getChildFile(name).getFullPathName(); };
        const juce::StringArray commands[] = {
            {"openssl",
             "req",
             "-x509",
             "-newkey",
             "ec",
             "-pkeyopt",
             "ec_paramgen_curve:prime256v1",
             "-nodes",
             "-keyout",
             path("ca.key"),
             "-out",
             path("ca.crt"),
             "-days",
             "2",
             "-subj",
             "/CN=Stompdeck Test CA",
             "-addext",
             "basicConstraints=critical,CA:TRUE",
             "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"},
            {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1"},
            {"openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey",
             path("ca.key"), "-CAcreateserial", "-out", path("server.crt"), "-days", "2", "-extfile",
             path("server.ext")},
        };
        for (const auto& command : commands)
            if (juce::String output; !run(command, &output))
            {
                problem = command.joinIntoString(" ") + ": " + output;
                return false;
            }
        return true;
    }

    bool install(juce::String& problem)
    {
        trustStoreFolder.createDirectory();
        installed = trustStoreFolder.getChildFile("stompdeck-test-ca-" + juce::String(::getpid()) + ".crt");
        juce::String output;
        if (!folder.getChildFile("ca.crt").copyFileTo(installed) ||
            !run({updateTool.getFullPathName()}, &output))
        {
            problem = "update-ca-certificates: " + output;
            return false;
        }
        return true;
    }

    juce::File getCertificate() const { return folder.getChildFile("server.crt"); }
    juce::File getKey() const { return folder.getChildFile("server.key"); }

private:
    juce::File folder;
    juce::File installed;
};

TEST(CorvantaCloudTls, FetchesAndDownloadsOnlyFromAServerItCanVerify)
{
    if (::geteuid() != 0 || !updateTool.existsAsFile())
        GTEST_SKIP() << "Needs root and update-ca-certificates to trust a test certificate authority "
                        "(CI runs as root); the TLS path is not tested here.";

    const auto folder = uniqueTempFolder("cloud-tls");
    juce::String problem;
    {
        TestAuthority authority(folder.getChildFile("pki"));
        ASSERT_TRUE(authority.create(problem)) << problem;

        const auto config = juce::JSON::parse(R"({"firmware": {"aldmere/kv-series/kv-20":
            {"version": "1.2.3", "files": [{"name": "a.syx", "hex": "f00102f7"}]}}})");
        CloudService service(folder.getChildFile("service"), config, authority.getCertificate(),
                             authority.getKey());
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.getBaseUrl().startsWith("https://127.0.0.1:"));

        CloudSettings settings;
        settings.baseUrl = service.getBaseUrl();
        settings.clientSecret = CloudService::testSecret();

        // Not yet trusted: the handshake fails before any request reaches the service.
        {
            CorvantaCloud cloud(settings, {20, 200});
            cloud.setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand,
                                       "kv-series", "kv-20");
            cloud.startThread();
            ASSERT_TRUE(pumpUntil([&] { return cloud.getFailureCount() >= 2; }));
            EXPECT_FALSE(cloud.isGotToken());
            EXPECT_TRUE(service.getRequests().isEmpty());
        }

        ASSERT_TRUE(authority.install(problem)) << problem;
        CorvantaCloud cloud(settings, {20, 200});
        cloud.setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand, "kv-series",
                                   "kv-20");
        cloud.setNeedDownFW(true);
        cloud.startThread();
        ASSERT_TRUE(pumpUntil([&] { return cloud.m_bDownloadDone.load(); }));
        EXPECT_EQ(cloud.getlatestVersion(), "1.2.3");
        const auto items = cloud.getFirmwareDatas();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].downloaded, 1);
        EXPECT_TRUE(items[0].url.startsWith("https://127.0.0.1:"));
        ASSERT_NE(items[0].data, nullptr);
        juce::MemoryBlock expected;
        expected.loadFromHexString("f00102f7");
        EXPECT_EQ(*items[0].data, expected);
        EXPECT_EQ(service.getRequests("file").size(), 1);
    }
    folder.deleteRecursively();
}
} // namespace
