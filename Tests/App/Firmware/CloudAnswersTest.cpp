// Reading the cloud service's answers without a thread or a server: what is accepted, what is
// refused, and what a hostile or broken answer turns into.
#include "Firmware/CloudAnswers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
juce::var json(const char* text)
{
    // JSON::parse accepts an object or an array at the top level; other text, such as the empty
    // answer or the bare string in the tables below, becomes a void var, which the readers have to
    // cope with too.
    return juce::JSON::parse(juce::String(text));
}
} // namespace

TEST(CloudAnswers, TokenChallengeNeedsEveryMemberAsText)
{
    // shaped asks whether client, responsePath and user are there, whatever their types, so a
    // client that is plain text still passes; the row without user loses everything. clientShaped
    // and responsePath are then judged apart: a proof of 1 spoils the first, a path of 7 the
    // second. The second row repeats the first answer with complete false, and nothing of it
    // counts.
    const struct
    {
        const char* answer;
        bool complete;
        bool shaped;
        bool clientShaped;
        bool hasPath;
    } rows[] = {
        {R"({"client":{"proof":"p","proofSalt":"ps","salt":"s"},"responsePath":"/r","user":1})", true, true,
         true, true},
        {R"({"client":{"proof":"p","proofSalt":"ps","salt":"s"},"responsePath":"/r","user":1})", false, false,
         false, false},
        {R"({"client":{"proof":"p","proofSalt":"ps","salt":"s"},"responsePath":"/r"})", true, false, false,
         false},
        {R"({"client":{"proof":"p","proofSalt":"ps","salt":"s"},"responsePath":7,"user":1})", true, true,
         true, false},
        {R"({"client":{"proof":1,"proofSalt":"ps","salt":"s"},"responsePath":"/r","user":1})", true, true,
         false, true},
        {R"({"client":{"proof":"p","salt":"s"},"responsePath":"/r","user":1})", true, true, false, true},
        {R"({"client":"text","responsePath":"/r","user":1})", true, true, false, true},
        {R"([1,2,3])", true, false, false, false},
        {"", true, false, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.answer);
        const auto challenge = CloudAnswers::readTokenChallenge(json(row.answer), row.complete);
        EXPECT_EQ(challenge.shaped, row.shaped);
        EXPECT_EQ(challenge.clientShaped, row.clientShaped);
        EXPECT_EQ(challenge.responsePath.has_value(), row.hasPath);
        if (row.clientShaped)
        {
            EXPECT_EQ(challenge.proof, "p");
            EXPECT_EQ(challenge.proofSalt, "ps");
            EXPECT_EQ(challenge.salt, "s");
        }
    }
}

TEST(CloudAnswers, ProofOfAnOddCountOfDigitsMatchesNothing)
{
    // Three digits and two make five, which cannot be paired into bytes, so the result is empty
    // text, which no 64-digit hash equals.
    EXPECT_EQ(CloudAnswers::expectedProof("abc", "de"), juce::String());
    // The parts are joined in the order given, and upper case makes no difference to the hash.
    EXPECT_EQ(CloudAnswers::expectedProof("ABCD", "ef"), CloudAnswers::sha256OfHex("abcdef"));
    EXPECT_EQ(CloudAnswers::clientResponse("AB", "cd"), CloudAnswers::sha256OfHex("abcd"));
}

TEST(CloudAnswers, TokenGrantOnlyWhenSuccessIsTrue)
{
    // A juce::var holding the text true or the number 1 converts to true, so these rows fail
    // unless the reader checks for a real boolean. A missing uuid refuses the grant as well.
    const struct
    {
        const char* answer;
        bool complete;
        bool accepted;
    } rows[] = {
        {R"({"success":true,"token":"t","uuid":"u"})", true, true},
        {R"({"success":true,"token":"t","uuid":"u"})", false, false},
        {R"({"success":false,"token":"t","uuid":"u"})", true, false},
        {R"({"success":"true","token":"t","uuid":"u"})", true, false},
        {R"({"success":1,"token":"t","uuid":"u"})", true, false},
        {R"({"success":true,"token":"t"})", true, false},
        {R"("success")", true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.answer);
        const auto grant = CloudAnswers::readTokenGrant(json(row.answer), row.complete);
        EXPECT_EQ(grant.accepted, row.accepted);
        if (row.accepted)
        {
            EXPECT_EQ(grant.token, "t");
            EXPECT_EQ(grant.uuid, "u");
        }
    }
}

TEST(CloudAnswers, SizesAreNeverNegativeAndNeverOverflow)
{
    EXPECT_EQ(CloudAnswers::byteCount(juce::var(12)), 12);
    EXPECT_EQ(CloudAnswers::byteCount(juce::var("12")), 12);
    EXPECT_EQ(CloudAnswers::byteCount(juce::var(-5)), 0);
    EXPECT_EQ(CloudAnswers::byteCount(juce::var("x")), 0);
    EXPECT_EQ(CloudAnswers::byteCount(juce::var(1e300)), std::numeric_limits<juce::int64>::max());
    EXPECT_EQ(CloudAnswers::byteCount({}), 0);
    EXPECT_EQ(CloudAnswers::byteCount(juce::var("12abc")), 12) << "the leading number, as before";
    // An exponent past the range of an int: too large, not wrapped round to a tiny number.
    EXPECT_EQ(CloudAnswers::byteCount(juce::var("639386134.E7212968555")),
              std::numeric_limits<juce::int64>::max());
}

TEST(CloudAnswers, DescriptionAndItsFiles)
{
    // /u0026 begins with a slash and is no JSON escape, so it survives parsing and the reader
    // itself has to turn it into an ampersand. The size arrives as text and the version as a
    // number, and both are accepted.
    const auto detail = json(R"({"bytes":"100","notes":"a /u0026 b","version":105,
        "binaries":[{"downloadUrl":"https://x/a.syx","checksum":"c1","bytes":1e12},{"bytes":-1}]})");
    const auto description = CloudAnswers::readFirmwareDescription(*detail.getDynamicObject());
    EXPECT_TRUE(description.hasPositiveSize);
    EXPECT_EQ(description.releaseNote.value_or("none"), "a & b");
    EXPECT_EQ(description.version.value_or("none"), "105");

    const auto files = CloudAnswers::readFirmwareFiles(*detail.getDynamicObject());
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].url, "https://x/a.syx");
    EXPECT_EQ(files[0].checksum, "c1");
    // 1e12 exceeds the 32-bit maximum of 2147483647 and is held there, and the -1 of the next
    // entry becomes 0. That entry has no address or checksum but still keeps its place in the
    // list.
    EXPECT_EQ(files[0].size, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(files[1].size, 0);
    EXPECT_NE(files[1].data, nullptr);

    // A version of the wrong type turns into 0.0.0, while the absent note stays absent, and a
    // binaries member that is no array gives an empty list.
    const auto bare = json(R"({"version":{"a":1},"binaries":"none"})");
    const auto bareDescription = CloudAnswers::readFirmwareDescription(*bare.getDynamicObject());
    EXPECT_FALSE(bareDescription.hasPositiveSize);
    EXPECT_FALSE(bareDescription.releaseNote.has_value());
    EXPECT_EQ(bareDescription.version.value_or("none"), "0.0.0");
    EXPECT_TRUE(CloudAnswers::readFirmwareFiles(*bare.getDynamicObject()).isEmpty());
}

TEST(CloudAnswers, DownloadAddressRefusalSaysWhy)
{
    const auto good = json(R"({"s3Url":"https://x/f"})");
    EXPECT_EQ(CloudAnswers::downloadAddressRefusal(true, 200, true, good), juce::String());
    // The reasons have an order: with no answer the status 0 is not mentioned, and a 404 is
    // reported even though the body holds an address. With false as the third argument the answer
    // counts as having no address, although its JSON has one.
    EXPECT_EQ(CloudAnswers::downloadAddressRefusal(false, 0, false, {}),
              "no answer to the download address request");
    EXPECT_EQ(CloudAnswers::downloadAddressRefusal(true, 404, true, good),
              "the download address request got status 404");
    EXPECT_EQ(CloudAnswers::downloadAddressRefusal(true, 200, false, good),
              "the download address answer has no \"s3Url\"");
    EXPECT_EQ(CloudAnswers::downloadAddressRefusal(true, 200, true, json("{}")),
              "the download address answer has no \"s3Url\"");
}
