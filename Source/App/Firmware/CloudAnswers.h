#pragma once

#include "Catalogue/StompdeckConstants.h"

#include <juce_core/juce_core.h>

#include <optional>

// What the cloud service's answers mean, read without a thread or a connection: every field that
// comes from the network is checked here before the client's state machine uses it.
namespace CloudAnswers
{
juce::var parse(const juce::MemoryBlock& body);
// A JSON object of one text member, as the handshake sends.
juce::String jsonBody(const char* name, const juce::String& value);

// A size given by the service: 0 for anything that is not a positive number, clamped to int64.
juce::int64 byteCount(const juce::var& value);
// A version given as text or number; "0.0.0" for anything else.
juce::String versionText(const juce::var& value);
// SHA-256 of the bytes that the hexadecimal text stands for, as 64 lower-case digits.
juce::String sha256OfHex(const juce::String& hexText);

// The first answer of the token handshake.
struct TokenChallenge
{
    bool shaped = false;                      // complete, with "client", "responsePath" and "user"
    std::optional<juce::String> responsePath; // when given as text
    bool clientShaped = false;                // "client" holds the three texts below
    juce::String proof;
    juce::String proofSalt;
    juce::String salt;
};
TokenChallenge readTokenChallenge(const juce::var& answer, bool complete);

// The proof the service must show for this secret and salt: empty when the digits cannot decode
// to whole bytes, so that no proof can match it.
juce::String expectedProof(const juce::String& secret, const juce::String& proofSalt);
// The client's answer to the challenge's salt.
juce::String clientResponse(const juce::String& secret, const juce::String& salt);

// The second answer of the handshake: the token, when the service says it succeeded.
struct TokenGrant
{
    bool accepted = false; // complete, with "success" true, "token" and "uuid"
    juce::String token;
    juce::String uuid;
};
TokenGrant readTokenGrant(const juce::var& answer, bool complete);

// A firmware description's fields that the client keeps.
struct FirmwareDescription
{
    bool hasPositiveSize = false;
    std::optional<juce::String> releaseNote;
    std::optional<juce::String> version;
};
FirmwareDescription readFirmwareDescription(const juce::DynamicObject& object);

// The files a description lists under "binaries", with empty blocks; empty when it lists none.
juce::Array<Stompdeck::FirmwareItem> readFirmwareFiles(const juce::DynamicObject& object);

// Why the request for a single file's address failed; empty when the answer can be used.
juce::String downloadAddressRefusal(bool connected, int status, bool complete, const juce::var& answer);
} // namespace CloudAnswers
