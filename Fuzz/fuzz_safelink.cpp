// The rule for addresses handed to the system: whatever it lets through is an http(s) address to a
// well-formed host without a user part or any character a shell or a quoting rule reads, https
// unless the host is this computer, and it goes out as one argument.
#include "Firmware/CloudSettings.h"
#include "Firmware/SafeLink.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto url = fuzzText(data, size);
    if (!Stompdeck::isOpenableLink(url))
        return 0;
    FUZZ_CHECK(url.length() <= 2048);
    FUZZ_CHECK(!url.containsAnyOf("'\"`$\\<>{}|^ \t\r\n"));
    for (const auto c : url)
        FUZZ_CHECK(c > 0x20 && c < 0x7F);
    const auto [scheme, host] = CloudSettings::schemeAndHost(url);
    FUZZ_CHECK(scheme == "https" || (scheme == "http" && CloudSettings::isLoopbackHost(host)));
    FUZZ_CHECK(host.isNotEmpty() && !host.containsChar('@'));
    FUZZ_CHECK(!url.fromFirstOccurrenceOf("://", false, false)
                    .upToFirstOccurrenceOf("/", false, false)
                    .upToFirstOccurrenceOf("?", false, false)
                    .upToFirstOccurrenceOf("#", false, false)
                    .containsChar('@'));
    const auto command = Stompdeck::linkOpenCommand(url);
    FUZZ_CHECK(command.size() == 2 && command[1] == url);
    return 0;
}
