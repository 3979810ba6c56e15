/*
 * Turns the JSON answers of a cloud service into plain structures and builds the texts and hashes
 * sent or compared in return. The token exchange runs from readTokenChallenge() through
 * expectedProof() and clientResponse() to readTokenGrant(); the other readers cover firmware
 * descriptions, file lists and download addresses. No state is kept between calls. Answers with
 * missing or mistyped members give default values, flags left unset or a refusal text.
 */
#include "Firmware/CloudAnswers.h"
#include "Catalogue/JsonReader.h"

#include <juce_cryptography/juce_cryptography.h>

#include <limits>

namespace CloudAnswers
{
namespace
{
// Accepts null, so callers can pass the result of getDynamicObject() straight in. It checks that
// the names are present, not what type their values have.
bool hasMembers(const juce::DynamicObject* object, std::initializer_list<const char*> names)
{
    if (object == nullptr)
        return false;
    for (const auto* name : names)
        if (!object->hasProperty(name))
            return false;
    return true;
}
} // namespace

juce::var parse(const juce::MemoryBlock& body)
{
    return Stompdeck::Json::parse(body.getData(), body.getSize());
}

juce::String jsonBody(const char* name, const juce::String& value)
{
    // The counted pointer owns the object until the text is made; building it through JSON also
    // escapes quotes in the value.
    juce::DynamicObject::Ptr object = new juce::DynamicObject();
    object->setProperty(name, value);
    return juce::JSON::toString(juce::var(object.get()), false);
}

juce::int64 byteCount(const juce::var& value)
{
    const auto count = Stompdeck::Convert::toDouble(value);
    // Written as a negation so that NaN gives 0 as well, along with zero and negative numbers.
    if (!(count > 0.0))
        return 0;
    // Converting a double beyond the 64-bit range is undefined, so the limit sits a little below
    // the maximum of about 9.22e18. Fractions are cut off: 0.5 becomes 0.
    return count >= 9.0e18 ? std::numeric_limits<juce::int64>::max() : static_cast<juce::int64>(count);
}

// A version sent as a bare number is accepted as text; a boolean, null, list or object becomes
// "0.0.0".
juce::String versionText(const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString();
    return "0.0.0";
}

// Hashes the bytes that the hex digits stand for, not the characters: "0a1b" is hashed as the two
// bytes 0x0A and 0x1B.
juce::String sha256OfHex(const juce::String& hexText)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString(hexText);
    return juce::SHA256(bytes).toHexString();
}

// The flags tell how far the answer could be read. shaped means the outer members were there;
// clientShaped means that the three client texts were read too. An incomplete transfer sets
// neither.
TokenChallenge readTokenChallenge(const juce::var& answer, bool complete)
{
    TokenChallenge challenge;
    auto* object = answer.getDynamicObject();
    if (!complete || !hasMembers(object, {"client", "responsePath", "user"}))
        return challenge;
    challenge.shaped = true;
    // A path that is not text stays at its default, yet shaped remains true.
    if (const auto path = object->getProperty("responsePath"); path.isString())
        challenge.responsePath = path.toString();

    auto* client = object->getProperty("client").getDynamicObject();
    if (!hasMembers(client, {"proof", "proofSalt", "salt"}) || !client->getProperty("proof").isString() ||
        !client->getProperty("proofSalt").isString() || !client->getProperty("salt").isString())
        return challenge;
    challenge.clientShaped = true;
    challenge.proof = client->getProperty("proof").toString();
    challenge.proofSalt = client->getProperty("proofSalt").toString();
    challenge.salt = client->getProperty("salt").toString();
    return challenge;
}

juce::String expectedProof(const juce::String& secret, const juce::String& proofSalt)
{
    const auto input = secret + proofSalt;
    // Two hex digits make a byte, so an odd total cannot be hashed: 64 + 32 characters give 48
    // bytes, 64 + 31 give an empty string. Empty means that nothing was computed.
    return input.length() % 2 == 0 ? sha256OfHex(input.toLowerCase()) : juce::String();
}

juce::String clientResponse(const juce::String& secret, const juce::String& salt)
{
    // Joined in the same order as in expectedProof(), secret first, but with the other salt.
    return sha256OfHex((secret + salt).toLowerCase());
}

TokenGrant readTokenGrant(const juce::var& answer, bool complete)
{
    TokenGrant grant;
    auto* object = answer.getDynamicObject();
    if (!complete || !hasMembers(object, {"success", "token", "uuid"}) ||
        !object->getProperty("success").isBool() || !static_cast<bool>(object->getProperty("success")))
        return grant;
    grant.accepted = true;
    grant.token = Stompdeck::Convert::toText(object->getProperty("token"));
    grant.uuid = Stompdeck::Convert::toText(object->getProperty("uuid"));
    return grant;
}

FirmwareDescription readFirmwareDescription(const juce::DynamicObject& object)
{
    FirmwareDescription description;
    // Each member is optional and is read on its own, so a missing size does not keep the notes or
    // the version from being filled in.
    description.hasPositiveSize = object.hasProperty("bytes") && byteCount(object.getProperty("bytes")) > 0;
    if (object.hasProperty("notes"))
        description.releaseNote =
            Stompdeck::Convert::toText(object.getProperty("notes")).replace("/u0026", "&");
    if (object.hasProperty("version"))
        description.version = versionText(object.getProperty("version"));
    return description;
}

juce::Array<Stompdeck::FirmwareItem> readFirmwareFiles(const juce::DynamicObject& object)
{
    juce::Array<Stompdeck::FirmwareItem> items;
    // This local value keeps the array alive while the loop walks through it.
    const auto binaries = object.getProperty("binaries");
    if (!binaries.isArray())
        return items;
    for (const auto& element : *binaries.getArray())
    {
        Stompdeck::FirmwareItem item;
        item.url = Stompdeck::Convert::toText(element.getProperty("downloadUrl", {}));
        item.checksum = Stompdeck::Convert::toText(element.getProperty("checksum", {}));
        // Limited before the cast, as the field has 32 bits: 3000000000 is stored as 2147483647
        // instead of turning negative.
        item.size = static_cast<std::int32_t>(juce::jmin<juce::int64>(
            byteCount(element.getProperty("bytes", 0)), std::numeric_limits<std::int32_t>::max()));
        // Each item gets its own empty block; nothing is downloaded here.
        item.data = std::make_unique<juce::MemoryBlock>();
        items.add(std::move(item));
    }
    return items;
}

// Returns the first reason that applies, checked from the connection inwards, or an empty string
// when the answer can be used. The address has to be present, but its value is not looked at.
juce::String downloadAddressRefusal(bool connected, int status, bool complete, const juce::var& answer)
{
    if (!connected)
        return "no answer to the download address request";
    if (status != 200)
        return "the download address request got status " + juce::String(status);
    if (!complete || !answer.hasProperty("s3Url"))
        return "the download address answer has no \"s3Url\"";
    return {};
}
} // namespace CloudAnswers
