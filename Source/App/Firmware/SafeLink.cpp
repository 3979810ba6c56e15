#include "Firmware/SafeLink.h"

#include "Firmware/CloudConnection.h"
#include "Firmware/CloudSettings.h"

namespace Stompdeck
{
namespace
{
constexpr int maxLinkLength = 2048;

bool isHexDigit(juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue(c) >= 0;
}

// Characters of an address (RFC 3986) less those that mean something to a shell or a quoting
// rule: no quote, backtick, dollar, backslash, blank or control character ever gets through.
bool isAllowedCharacter(juce::juce_wchar c)
{
    // Plain ASCII ranges, so accented letters and look-alikes from other scripts are refused.
    if (c >= 'a' && c <= 'z')
        return true;
    if (c >= 'A' && c <= 'Z')
        return true;
    if (c >= '0' && c <= '9')
        return true;
    return juce::String("-._~:/?#[]@!&()*+,;=%").containsChar(c);
}

bool isWellFormedHost(const juce::String& host)
{
    if (host.isEmpty())
        return false;
    // A bracketed IPv6 address such as "[::1]". Only its brackets and characters are checked, not
    // its grouping; "[]" is too short.
    if (host.startsWithChar('['))
        return host.endsWithChar(']') && host.length() > 2 &&
               host.substring(1, host.length() - 1).containsOnly("0123456789abcdefABCDEF:.");
    if (host.startsWithChar('-') || host.startsWithChar('.') || host.endsWithChar('-'))
        return false;
    return host.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
}
} // namespace

bool isOpenableLink(const juce::String& url)
{
    if (url.isEmpty() || url.length() > maxLinkLength)
        return false;
    for (int i = 0; i < url.length(); ++i)
    {
        const auto c = url[i];
        if (!isAllowedCharacter(c))
            return false;
        // A percent sign needs two hexadecimal digits after it: "%2F" passes, while "%4" at the
        // end of the address is refused.
        if (c == '%' && !(i + 2 < url.length() && isHexDigit(url[i + 1]) && isHexDigit(url[i + 2])))
            return false;
    }
    const auto schemeEnd = url.indexOf("://");
    // Covers both a missing separator (-1) and an empty scheme (0).
    if (schemeEnd <= 0)
        return false;
    const auto scheme = url.substring(0, schemeEnd).toLowerCase();
    if (scheme != "https" && scheme != "http")
        return false;

    const auto rest = url.substring(schemeEnd + 3);
    // The authority ends at the first slash, question mark or hash, so an '@' later in the path or
    // query is still accepted.
    const auto authorityEnd = rest.indexOfAnyOf("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring(0, authorityEnd);
    // A user part ("site@elsewhere") hides where the address really goes.
    if (authority.containsChar('@'))
        return false;
    auto host = authority;
    const auto portStart = authority.lastIndexOfChar(':');
    // A colon starts a port only after any closing bracket. In "[::1]:8080" the last colon is at 5
    // and the bracket at 4, so the port is 8080; in "[::1]" the last colon is at 2, inside the
    // address, and there is no port.
    if (portStart >= 0 && portStart > authority.lastIndexOfChar(']'))
    {
        const auto port = authority.substring(portStart + 1);
        if (port.isEmpty() || !port.containsOnly("0123456789") || port.length() > 5)
            return false;
        host = authority.substring(0, portStart);
    }
    if (!isWellFormedHost(host))
        return false;
    return scheme == "https" || CloudSettings::isLoopbackHost(host.toLowerCase());
}

juce::StringArray linkOpenCommand(const juce::String& url)
{
#if JUCE_MAC
    return {"open", url};
#else
    // The address is an argument of its own, so no quoting is needed; a vetted one starts with its
    // scheme and cannot be read as an option.
    return {"xdg-open", url};
#endif
}

juce::String linkForLog(const juce::String& url)
{
    // Control characters go first: dropped afterwards, they could join "https:/\x01/" into the
    // "://" that the user part is found after.
    juce::String printable;
    for (auto c : url)
        if (c >= 0x20 && c != 0x7F)
            printable += juce::String::charToString(c);
    return CloudConnection::withoutUserPart(printable).substring(0, 200);
}
} // namespace Stompdeck
