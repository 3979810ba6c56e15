// The client over TLS, against the local service with a certificate from a test authority. The
// authority is trusted only inside a private mount namespace of a second test process, where a
// bundle with it is mounted over the system's; nothing outside the temporary folders changes
// (needs root for the namespace; CI runs as root).
#include "Firmware/CorvantaCloud.h"
#include "Support/CloudService.h"
#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Serves twice: as the source of the extended bundle and as the path that bundle is mounted over.
const juce::File systemBundle("/etc/ssl/certs/ca-certificates.crt");
// Tells the second process where the authority's files lie; its value is the folder's path.
const char* const pkiVariable = "STOMPDECK_TEST_PKI";

// Returns true only if the command started, ended and gave exit code 0. Standard output and errors
// are collected together, so the text of a failed openssl call reaches the test's message. If the
// start fails, output is left untouched.
bool run(const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // Read before waiting: a process that fills its output pipe would otherwise block and never
    // finish.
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
    // Only remembers the folder and touches no files, so the second process can wrap a folder the
    // first one has already filled.
    explicit TestAuthority(const juce::File& f) : folder(f) {}

    // Runs openssl three times: a self-signed authority, then a server key with its request, then
    // the server certificate signed by the authority. The last step reads files the earlier ones
    // wrote, so the first failure stops the sequence and problem receives the command with its
    // output.
    bool create(juce::String& problem)
    {
        folder.createDirectory();
        // Needed by the third command. The IP entry has to match the address the client connects
        // to, or the certificate would be refused even with its authority trusted.
        folder.getChildFile("server.ext")
            .replaceWithText("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                             "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        const auto path = [&](const char* name) { return folder.getChildFile(name).getFullPathName(); };
        // The option -nodes leaves the keys without a passphrase, so openssl does not stop to ask
        // for one. Two days are enough because each run makes new certificates.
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

    // The system's bundle with the test authority added, for the second process to mount.
    bool writeTrustingBundle(juce::String& problem) const
    {
        // The existing authorities stay in the bundle. The newline between the parts keeps the
        // certificate's opening line on a line of its own if the system's file does not end with
        // one.
        const auto text =
            systemBundle.loadFileAsString() + "\n" + folder.getChildFile("ca.crt").loadFileAsString();
        if (!getTrustingBundle().replaceWithText(text))
        {
            problem = "cannot write " + getTrustingBundle().getFullPathName();
            return false;
        }
        return true;
    }

    // These build paths only. The certificate and key exist once create has succeeded, the bundle
    // once writeTrustingBundle has.
    juce::File getCertificate() const { return folder.getChildFile("server.crt"); }
    juce::File getKey() const { return folder.getChildFile("server.key"); }
    juce::File getTrustingBundle() const { return folder.getChildFile("trusting-bundle.crt"); }

private:
    juce::File folder;
};

// Fetches and downloads over TLS from the local service with the authority's certificate.
void fetchAndDownload(const TestAuthority& authority, const juce::File& folder)
{
    // The last two parts of the key are the series and model requested below, and the hex text is
    // the content expected at the end.
    const auto config = juce::JSON::parse(R"({"firmware": {"aldmere/kv-series/kv-20":
        {"version": "1.2.3", "files": [{"name": "a.syx", "hex": "f00102f7"}]}}})");
    CloudService service(folder.getChildFile("service"), config, authority.getCertificate(),
                         authority.getKey());
    ASSERT_TRUE(service.start());
    // Local plain http is a usable base too, so without this check the test could pass with no TLS
    // involved.
    ASSERT_TRUE(service.getBaseUrl().startsWith("https://127.0.0.1:"));
    CloudSettings settings;
    settings.baseUrl = service.getBaseUrl();
    settings.clientSecret = CloudService::testSecret();

    CorvantaCloud cloud(settings, {20, 200});
    // The action and the wish to download are set before the thread starts, so it finds both on
    // its first pass.
    cloud.setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand, "kv-series",
                               "kv-20");
    cloud.setNeedDownFW(true);
    cloud.startThread();
    ASSERT_TRUE(pumpUntil([&] { return cloud.m_bDownloadDone.load(); }));
    EXPECT_EQ(cloud.getlatestVersion(), "1.2.3");
    const auto items = cloud.getFirmwareDatas();
    // ASSERT here and for the data pointer, because the lines after them index the list and
    // dereference the pointer.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].downloaded, 1);
    EXPECT_TRUE(items[0].url.startsWith("https://127.0.0.1:"));
    ASSERT_NE(items[0].data, nullptr);
    juce::MemoryBlock expected;
    expected.loadFromHexString("f00102f7");
    EXPECT_EQ(*items[0].data, expected);
    // One request exactly: the file was neither retried nor fetched twice.
    EXPECT_EQ(service.getRequests("file").size(), 1);
}

TEST(CorvantaCloudTls, FetchesAndDownloadsOnlyFromAServerItCanVerify)
{
    const juce::File unshare("/usr/bin/unshare");
    // Creating the namespace needs root and the tool, and a bind mount needs an existing file as
    // its target.
    if (::geteuid() != 0 || !unshare.existsAsFile() || !systemBundle.existsAsFile())
        GTEST_SKIP() << "Needs root and unshare to trust a test certificate authority in a private mount "
                        "namespace (CI runs as root); the TLS path is not tested here.";

    const auto folder = uniqueTempFolder("cloud-tls");
    juce::String problem;
    TestAuthority authority(folder.getChildFile("pki"));
    ASSERT_TRUE(authority.create(problem)) << problem;

    // Not trusted: the handshake fails before any request reaches the service.
    {
        // An empty catalogue will do, since the client should never get as far as asking for
        // anything.
        const auto config = juce::JSON::parse(R"({"firmware": {}})");
        CloudService service(folder.getChildFile("untrusted"), config, authority.getCertificate(),
                             authority.getKey());
        ASSERT_TRUE(service.start());
        CloudSettings settings;
        settings.baseUrl = service.getBaseUrl();
        settings.clientSecret = CloudService::testSecret();
        CorvantaCloud cloud(settings, {20, 200});
        cloud.setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand, "kv-series",
                                   "kv-20");
        cloud.startThread();
        // Waiting for a second failure shows that the client tried again and was refused again,
        // and that the checks below do not simply run before its first attempt.
        ASSERT_TRUE(pumpUntil([&] { return cloud.getFailureCount() >= 2; }));
        EXPECT_FALSE(cloud.isGotToken());
        EXPECT_TRUE(service.getRequests().isEmpty());
    }

    // Trusted, in a second process of this test binary that sees the bundle with the authority.
    ASSERT_TRUE(authority.writeTrustingBundle(problem)) << problem;
    // Resolved here because after the shell starts, /proc/self/exe would name the shell and not
    // this test binary.
    const auto self = juce::File("/proc/self/exe").getLinkedTarget().getFullPathName().toStdString();
    ProcessRun trusted;
    // The private propagation keeps the mount from spreading back to the system. The shell gets
    // the paths as $1, $2 and $3, with "sh" filling $0, so quoting keeps paths with spaces whole.
    // The test binary runs only if the mount succeeds, and exec makes its exit status the one
    // returned. The flag for disabled tests is required by the DISABLED_ prefix.
    trusted.argv = {unshare.getFullPathName().toStdString(),
                    "--mount",
                    "--propagation",
                    "private",
                    "--",
                    "/bin/sh",
                    "-c",
                    "mount --bind \"$1\" \"$2\" && exec \"$3\" --gtest_also_run_disabled_tests "
                    "--gtest_filter=CorvantaCloudTls.DISABLED_TrustedInItsOwnMountNamespace",
                    "sh",
                    authority.getTrustingBundle().getFullPathName().toStdString(),
                    systemBundle.getFullPathName().toStdString(),
                    self};
    trusted.environment = {{pkiVariable, folder.getChildFile("pki").getFullPathName().toStdString()}};
    trusted.timeoutMs = 120000;
    const auto result = runProcess(trusted);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // A filter that matches no test can also end with status 0, so the text has to show that one
    // test ran and passed.
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out << result.err;
    // Seen from this process the system's bundle must still lack the test authority, which shows
    // that the mount stayed in its namespace.
    EXPECT_EQ(
        systemBundle.loadFileAsString().contains(
            authority.getCertificate().getParentDirectory().getChildFile("ca.crt").loadFileAsString().trim()),
        false);
}

// Run only by the test above, inside its mount namespace.
TEST(CorvantaCloudTls, DISABLED_TrustedInItsOwnMountNamespace)
{
    // Fails with a clear message if someone runs the disabled tests by hand without the variable.
    const auto pki = juce::SystemStats::getEnvironmentVariable(pkiVariable, {});
    ASSERT_TRUE(pki.isNotEmpty()) << "run by FetchesAndDownloadsOnlyFromAServerItCanVerify only";
    // create is not called again: a new authority would differ from the one in the mounted bundle,
    // and its certificate would be refused.
    const TestAuthority authority{juce::File(pki)};
    fetchAndDownload(authority, uniqueTempFolder("cloud-tls-trusted"));
}
} // namespace
