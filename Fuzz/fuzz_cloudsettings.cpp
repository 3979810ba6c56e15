// cloud.json from arbitrary bytes, without and with the environment's variables: the settings are
// the defaults or the file's texts, trimmed, a base address without a trailing slash, and a
// variable always wins.
#include "Firmware/CloudSettings.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The empty lookup leaves the variables out, so this result is the baseline that the second
    // reading is compared with.
    const auto none = CloudSettings::fromBytes(data, size, {});
    for (const auto* text : {&none.baseUrl, &none.clientId, &none.clientSecret, &none.makerUrl})
        FUZZ_CHECK(*text == text->trim());
    FUZZ_CHECK(!none.baseUrl.endsWithChar('/'));
    // This holds one way only: usable settings need a secret and an acceptable base address, but
    // having both is not checked to make them usable.
    FUZZ_CHECK(!none.isUsable() || (none.hasSecret() && none.isBaseUrlAcceptable()));
    // An acceptable base address must also pass as a download address, unless it is plain http or
    // its host part comes out empty.
    if (none.isBaseUrlAcceptable())
        FUZZ_CHECK(none.isDownloadUrlAcceptable(none.baseUrl) || none.baseUrl.startsWithIgnoreCase("http:") ||
                   CloudSettings::schemeAndHost(none.baseUrl).second.isEmpty());
    FUZZ_CHECK(none.getTokenUrl() == none.baseUrl + "/auth/tokens");

    const auto set = CloudSettings::fromBytes(data, size,
                                              [](const juce::String& name)
                                              {
                                                  if (name == CloudSettings::baseUrlVariable)
                                                      return juce::String("https://example.org/api/v2//");
                                                  if (name == CloudSettings::clientSecretVariable)
                                                      return juce::String(" 00ff ");
                                                  // An empty text counts as not set: the client id and
                                                  // maker address must then equal the baseline's.
                                                  return juce::String();
                                              });
    FUZZ_CHECK(set.baseUrl == "https://example.org/api/v2" && set.clientSecret == "00ff" && set.isUsable());
    FUZZ_CHECK(set.clientId == none.clientId && set.makerUrl == none.makerUrl);
    return 0;
}
