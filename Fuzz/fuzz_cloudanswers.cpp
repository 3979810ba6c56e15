// The cloud service's answers from arbitrary bytes: the depth-limited reader, then every rule that
// reads an answer. Sizes are never negative, a grant or challenge is only ever taken from a
// complete answer, and a proof is either empty or a SHA-256.
#include "Firmware/CloudAnswers.h"
#include "FuzzCheck.h"

#include <cstdint>

namespace
{
bool isDigest(const juce::String& text)
{
    return text.length() == 64 && text.containsOnly("0123456789abcdef");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    juce::MemoryBlock body(data, size);
    const auto answer = CloudAnswers::parse(body);

    for (const bool complete : {false, true})
    {
        const auto challenge = CloudAnswers::readTokenChallenge(answer, complete);
        FUZZ_CHECK(complete || !challenge.shaped);
        FUZZ_CHECK(challenge.shaped || !challenge.clientShaped);
        if (challenge.clientShaped)
        {
            const auto proof = CloudAnswers::expectedProof("00ff", challenge.proofSalt);
            FUZZ_CHECK(proof.isEmpty() || isDigest(proof));
            FUZZ_CHECK(isDigest(CloudAnswers::clientResponse("00ff", challenge.salt)));
        }
        const auto grant = CloudAnswers::readTokenGrant(answer, complete);
        FUZZ_CHECK(complete || !grant.accepted);
        for (const int status : {200, 404})
        {
            const auto refusal = CloudAnswers::downloadAddressRefusal(true, status, complete, answer);
            FUZZ_CHECK(refusal.isEmpty() == (status == 200 && complete && answer.hasProperty("s3Url")));
        }
    }

    if (auto* object = answer.getDynamicObject())
    {
        const auto description = CloudAnswers::readFirmwareDescription(*object);
        FUZZ_CHECK(description.hasPositiveSize ==
                   (CloudAnswers::byteCount(object->getProperty("bytes")) > 0));
        for (const auto& item : CloudAnswers::readFirmwareFiles(*object))
            FUZZ_CHECK(item.size >= 0 && item.data != nullptr && item.data->isEmpty());
        for (const auto& property : object->getProperties())
        {
            FUZZ_CHECK(CloudAnswers::byteCount(property.value) >= 0);
            FUZZ_CHECK(CloudAnswers::versionText(property.value).isNotEmpty() ||
                       (property.value.isString() && property.value.toString().isEmpty()));
        }
    }
    // The answer's text itself as hexadecimal digits, as a proof salt may be.
    FUZZ_CHECK(isDigest(CloudAnswers::sha256OfHex(fuzzText(data, size))));
    return 0;
}
