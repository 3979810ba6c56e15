#include "Firmware/CorvantaCloud.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <map>

namespace
{
// Turns pairs of hex digits into raw bytes: "f00102f7" becomes the four bytes F0 01 02 F7.
juce::MemoryBlock bytesOf(const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(hex);
    return block;
}

// The secret is valid hex, so the base address alone decides the outcome. A test about secrets
// overwrites it afterwards.
CloudSettings settingsWithBase(const juce::String& base)
{
    CloudSettings settings;
    settings.baseUrl = base;
    settings.clientSecret = "00ff";
    return settings;
}

TEST(CorvantaCloudDigest, HashesTheDecodedBytesNotTheText)
{
    // "616263" and "6162 63" share a digest because the space is skipped while decoding. "00ff"
    // and "00FF" share one because both decode to the bytes 00 FF; hashing the characters would
    // give two different results.
    const struct
    {
        const char* hex;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"616263", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}, // "abc"
        {"6162 63", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"00ff", "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
        {"00FF", "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(CorvantaCloud::computeSHA256(c.hex), c.digest);
    }
}

TEST(CorvantaCloudHeaders, EveryLineBecomesAHeaderOfItsOwn)
{
    // Leading blanks go, and each line ends in \r\n whether the input used \n, \r\n or, on the
    // last line, nothing. The space after "Bearer" stays, so only the front is trimmed. Blank
    // lines are dropped, since an empty line would end the header block in HTTP.
    const struct
    {
        const char* text;
        const char* lines;
    } cases[] = {
        {"Accept: application/json\n Authorization:Bearer \n Content-Type:application/json;\n",
         "Accept: application/json\r\nAuthorization:Bearer \r\nContent-Type:application/json;\r\n"},
        {"Accept: application/json\n Content-Type:application/json;\n Authorization:Bearer abc123\n",
         "Accept: application/json\r\nContent-Type:application/json;\r\nAuthorization:Bearer abc123\r\n"},
        {"\tA: 1\r\n  B: 2", "A: 1\r\nB: 2\r\n"},
        {"", ""},
        {"\n \n", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CloudConnection::separateHeaderLines(c.text), c.lines);
    }
}

TEST(CorvantaCloudChecksum, OnlyTheFullDigestInAnyLetterCaseMatches)
{
    const auto data = bytesOf("f00102f7");
    // Taken from the data rather than written out, so the rows below are variations of a digest
    // known to match. It has 64 lower-case digits, which is why substring(0, 63) removes exactly
    // one.
    const juce::String digest = juce::SHA256(data).toHexString();
    // One digit short and one too many must both fail. A space in place of the first digit, or "g"
    // in place of the last, keeps the length at 64, so checking the length is not enough. The
    // changed last digit becomes "1" if it was "0" and "0" otherwise, so it is sure to differ. No
    // checksum at all counts as a mismatch.
    const struct
    {
        juce::String checksum;
        bool matches;
    } cases[] = {
        {digest, true},
        {digest.toUpperCase(), true},
        {digest.substring(0, 63), false},
        {digest + "0", false},
        {" " + digest.substring(1), false},
        {digest.substring(0, 63) + (digest.endsWith("0") ? "1" : "0"), false},
        {digest.substring(0, 63) + "g", false},
        {{}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.checksum);
        EXPECT_EQ(CloudConnection::checksumMatches(data, c.checksum), c.matches);
    }
}

TEST(CorvantaCloudSettingsFile, EnvironmentWinsOverFileWhichWinsOverDefaults)
{
    const auto folder = uniqueTempFolder("cloud-settings");
    folder.createDirectory();
    const auto file = folder.getChildFile("cloud.json");
    std::map<juce::String, juce::String> environment;
    const auto lookup = [&](const juce::String& name) { return environment[name]; };

    auto settings = CloudSettings::load(file, lookup);
    EXPECT_EQ(settings.baseUrl, "https://cloud.aldmere.com/api/v2");
    EXPECT_EQ(settings.clientId, "d2c90e4b-7f36-4c0a-9e52-b8170f6ac3e9");
    EXPECT_TRUE(settings.clientSecret.isEmpty());
    EXPECT_EQ(settings.makerUrl, "https://www.aldmere.com");
    EXPECT_FALSE(settings.isUsable());
    EXPECT_EQ(settings.getTokenUrl(), "https://cloud.aldmere.com/api/v2/auth/tokens");
    EXPECT_EQ(settings.getFirmwareUrl(), "https://cloud.aldmere.com/api/v2/firmware/");

    file.replaceWithText(R"({"baseUrl": "https://fw.example.org/api/v2/", "clientId": 42,
                             "clientSecret": "A0b1", "makerUrl": null})");
    settings = CloudSettings::load(file, lookup);
    EXPECT_EQ(settings.baseUrl, "https://fw.example.org/api/v2");
    EXPECT_EQ(settings.clientId, "42");
    EXPECT_EQ(settings.clientSecret, "A0b1");
    EXPECT_EQ(settings.makerUrl, "https://www.aldmere.com");
    EXPECT_TRUE(settings.isUsable());

    environment["STOMPDECK_CLOUD_BASE_URL"] = "http://127.0.0.1:8765/api/v2";
    environment["STOMPDECK_CLOUD_CLIENT_ID"] = "";
    environment["STOMPDECK_CLOUD_CLIENT_SECRET"] = "ffee";
    environment["STOMPDECK_MAKER_URL"] = "https://maker.example.org";
    settings = CloudSettings::load(file, lookup);
    EXPECT_EQ(settings.baseUrl, "http://127.0.0.1:8765/api/v2");
    EXPECT_EQ(settings.clientId, "42");
    EXPECT_EQ(settings.clientSecret, "ffee");
    EXPECT_EQ(settings.makerUrl, "https://maker.example.org");

    file.replaceWithText(R"({"baseUrl": "https://fw.example.org/api/v2 /\t/ "})");
    environment.clear();
    EXPECT_EQ(CloudSettings::load(file, lookup).baseUrl, "https://fw.example.org/api/v2")
        << "blanks between trailing slashes go with them";

    file.replaceWithText("{ not json");
    environment.clear();
    settings = CloudSettings::load(file, lookup);
    EXPECT_EQ(settings.baseUrl, "https://cloud.aldmere.com/api/v2");
    EXPECT_TRUE(settings.clientSecret.isEmpty());
    folder.deleteRecursively();
}

TEST(CorvantaCloudSettingsRules, SecretAndBaseAddressDecideWhetherTheServiceIsUsed)
{
    const struct
    {
        const char* base;
        const char* secret;
        bool usable;
    } cases[] = {
        {"https://cloud.aldmere.com/api/v2", "00ff", true},
        {"HTTPS://cloud.aldmere.com/api/v2", "00FF", true},
        {"http://127.0.0.1:8000/api/v2", "00ff", true},
        {"http://localhost:8000/api/v2", "00ff", true},
        {"http://[::1]:8000/api/v2", "00ff", true},
        {"http://cloud.aldmere.com/api/v2", "00ff", false},
        {"http://127.0.0.1.evil.example/api/v2", "00ff", false},
        {"ftp://127.0.0.1/api/v2", "00ff", false},
        {"https:///api/v2", "00ff", false},
        {"https://cloud.aldmere.com/api/v2", "", false},
        {"https://cloud.aldmere.com/api/v2", "not hex", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.base) + " / " + c.secret);
        auto settings = settingsWithBase(c.base);
        settings.clientSecret = c.secret;
        EXPECT_EQ(settings.isUsable(), c.usable);
    }
}

TEST(CorvantaCloudSettingsRules, DownloadAddressesMustBeHttpsUnlessTheServiceIsLocalPlainHttp)
{
    const struct
    {
        const char* base;
        const char* address;
        bool accepted;
    } cases[] = {
        {"https://cloud.aldmere.com/api/v2", "https://files.example.org/fw.syx?sig=a%2Fb", true},
        {"https://cloud.aldmere.com/api/v2", "HTTPS://files.example.org/fw.syx", true},
        {"https://cloud.aldmere.com/api/v2", "http://files.example.org/fw.syx", false},
        {"https://cloud.aldmere.com/api/v2", "http://127.0.0.1/fw.syx", false},
        {"https://cloud.aldmere.com/api/v2", "file:///etc/passwd", false},
        {"https://cloud.aldmere.com/api/v2", "ftp://files.example.org/fw.syx", false},
        {"https://cloud.aldmere.com/api/v2", "ftps://files.example.org/fw.syx", false},
        {"https://cloud.aldmere.com/api/v2", "/files/fw.syx", false},
        {"https://cloud.aldmere.com/api/v2", "https:///fw.syx", false},
        {"https://cloud.aldmere.com/api/v2", "https://files.example.org/a b.syx", false},
        {"https://cloud.aldmere.com/api/v2", "", false},
        {"http://127.0.0.1:9000/api/v2", "http://127.0.0.1:9000/files/fw.syx", true},
        {"http://127.0.0.1:9000/api/v2", "http://localhost/files/fw.syx", true},
        {"http://127.0.0.1:9000/api/v2", "https://files.example.org/fw.syx", true},
        {"http://127.0.0.1:9000/api/v2", "http://files.example.org/fw.syx", false},
        {"http://127.0.0.1:9000/api/v2", "http://127.0.0.1@files.example.org/fw.syx", false},
        {"http://127.0.0.1:9000/api/v2", "file:///tmp/fw.syx", false},
        {"http://127.0.0.1:9000/api/v2", "ftp://127.0.0.1/fw.syx", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.base) + " -> " + c.address);
        EXPECT_EQ(settingsWithBase(c.base).isDownloadUrlAcceptable(c.address), c.accepted);
    }
}

TEST(CorvantaCloudState, NewClientHasNothingPendingAndNoResults)
{
    // Constructing the client must not start its thread, so that a caller can choose the action
    // first and then call startThread.
    CorvantaCloud cloud(settingsWithBase("https://cloud.aldmere.com/api/v2"));
    EXPECT_EQ(cloud.getThreadName(), "Network");
    EXPECT_FALSE(cloud.isThreadRunning());
    EXPECT_EQ(cloud.getActionType(), CorvantaCloud::ACTION_NONE);
    EXPECT_FALSE(cloud.isGotToken());
    EXPECT_FALSE(cloud.isVersionCodeReady());
    EXPECT_FALSE(cloud.m_bDownloading);
    EXPECT_FALSE(cloud.m_bDownloadDone);
    EXPECT_FALSE(cloud.m_bNeedDownFW);
    EXPECT_TRUE(cloud.getlatestVersion().isEmpty());
    EXPECT_TRUE(cloud.getReleaseNote().isEmpty());
    EXPECT_TRUE(cloud.getFirmwareDatas().isEmpty());
    EXPECT_EQ(cloud.getFailureCount(), 0);
}
} // namespace
