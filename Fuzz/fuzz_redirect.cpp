// A redirect's Location (second line) read against the address that answered it (first line), and
// addresses as the log shows them. A relative Location never leaves the answering host or scheme,
// and a logged address never keeps a user part.
#include "Firmware/CloudConnection.h"
#include "Firmware/SafeLink.h"
#include "FuzzCheck.h"

#include <cstdint>

namespace
{
// What an address's authority holds, or nothing when it has no "scheme://".
juce::String authorityOf(const juce::String& address)
{
    const auto schemeEnd = address.indexOf("://");
    if (schemeEnd < 0)
        return {};
    const auto rest = address.substring(schemeEnd + 3);
    const auto end = rest.indexOfAnyOf("/?#");
    return end < 0 ? rest : rest.substring(0, end);
}

bool looksAbsolute(const juce::String& target)
{
    const auto colon = target.indexOfChar(':');
    return colon > 0 &&
           target.substring(0, colon).containsOnly(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") &&
           juce::CharacterFunctions::isLetter(target[0]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto lines = fuzzLines(data, size, 2);
    const auto& base = lines[0];
    const auto& location = lines[1];

    const auto resolved = CloudConnection::resolveLocation(base, location);
    const auto target = location.trim();
    if (looksAbsolute(target))
        FUZZ_CHECK(resolved == target);
    else
    {
        const auto [baseScheme, baseHost] = CloudSettings::schemeAndHost(base);
        const auto [scheme, host] = CloudSettings::schemeAndHost(resolved);
        // The answering address passed the download rule: http or https with a host.
        if (baseScheme == "https" || baseScheme == "http")
        {
            FUZZ_CHECK(scheme.isEmpty() || scheme == baseScheme);
            if (!target.startsWith("//") && baseHost.isNotEmpty() && host.isNotEmpty())
                FUZZ_CHECK(host == baseHost);
        }
    }

    for (const auto& address : {base, location, resolved})
    {
        FUZZ_CHECK(!authorityOf(CloudConnection::addressForLog(address)).containsChar('@'));
        FUZZ_CHECK(!CloudConnection::addressForLog(address).containsAnyOf("?#"));
        const auto shown = Stompdeck::linkForLog(address);
        FUZZ_CHECK(shown.length() <= 200 && !authorityOf(shown).containsChar('@'));
        for (const auto c : shown)
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
    return 0;
}
