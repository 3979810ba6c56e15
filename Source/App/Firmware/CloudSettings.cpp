/*
 * Builds the client's settings in layers and decides which addresses may be contacted. load reads
 * a bounded file and passes its bytes to fromBytes, which starts from the defaults, lays the
 * file's values over them and then the environment's. The address checks rest on schemeAndHost,
 * which gives two empty texts for anything it will not read, so that a malformed address fails
 * them.
 */
#include "Firmware/CloudSettings.h"
#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
#include "Log/UserFolders.h"

namespace
{
// Blanks before a trailing slash go too: "…/v2 /" would leave a blank at the end of the address.
juce::String withoutTrailingSlashes(juce::String url)
{
    url = url.trimEnd();
    while (url.endsWithChar('/'))
        url = url.dropLastCharacters(1).trimEnd();
    return url;
}

// Takes the whole 127.x.x.x range, but only as four decimal parts: "127.1" and
// "127.0.0.1.example.org" are refused. The length is tested before the value, so getIntValue sees
// three digits at most.
bool isIPv4Loopback(const juce::String& host)
{
    juce::StringArray parts;
    parts.addTokens(host, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly("0123456789") ||
            part.getIntValue() > 255)
            return false;
    return true;
}
} // namespace

CloudSettings::CloudSettings() : baseUrl(defaultBaseUrl), clientId(defaultClientId), makerUrl(defaultMakerUrl)
{
}

juce::File CloudSettings::getDefaultFile()
{
    return Stompdeck::UserFolders::places().config.getChildFile("cloud.json");
}

CloudSettings CloudSettings::load()
{
    return load(getDefaultFile(),
                [](const juce::String& name) { return juce::SystemStats::getEnvironmentVariable(name, {}); });
}

CloudSettings CloudSettings::load(const juce::File& file, const Environment& environment)
{
    juce::MemoryBlock bytes;
    const auto problem = Stompdeck::Files::readUpTo(file, maxFileBytes, bytes);
    // A missing file is the normal case and is not logged; other problems are, because the user's
    // settings are then ignored.
    if (problem != Stompdeck::Files::ReadProblem::none && problem != Stompdeck::Files::ReadProblem::missing)
        juce::Logger::writeToLog("Cloud settings " + file.getFullPathName() + " " +
                                 Stompdeck::Files::describe(problem, maxFileBytes) + ": not used.");
    // Drops whatever a failed read may have left, so that fromBytes gets a size of 0 and keeps the
    // defaults.
    if (problem != Stompdeck::Files::ReadProblem::none)
        bytes.reset();
    return fromBytes(bytes.getData(), bytes.getSize(), environment);
}

CloudSettings CloudSettings::fromBytes(const void* data, size_t size, const Environment& environment)
{
    CloudSettings settings;
    // The pointers lead into the local settings object, so one loop can fill the four fields here
    // and another from the variables below.
    const std::pair<juce::String*, const char*> fields[] = {
        {&settings.baseUrl, baseUrlKey},
        {&settings.clientId, clientIdKey},
        {&settings.clientSecret, clientSecretKey},
        {&settings.makerUrl, makerUrlKey},
    };
    const std::pair<juce::String*, const char*> variables[] = {
        {&settings.baseUrl, baseUrlVariable},
        {&settings.clientId, clientIdVariable},
        {&settings.clientSecret, clientSecretVariable},
        {&settings.makerUrl, makerUrlVariable},
    };

    if (size > 0)
    {
        const auto json = Stompdeck::Json::parse(data, size);
        if (auto* object = json.getDynamicObject())
            for (const auto& [field, key] : fields)
                if (object->hasProperty(key))
                {
                    // Numbers become text like everywhere else; objects and nulls are ignored.
                    const auto value = object->getProperty(key);
                    // A boolean is ignored too. An empty text in the file does replace the
                    // default, whereas an empty environment variable changes nothing.
                    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
                        *field = value.toString().trim();
                }
    }

    if (environment)
        for (const auto& [field, name] : variables)
            if (const auto value = environment(name).trim(); value.isNotEmpty())
                *field = value;

    // Done after both layers, since either may have brought the slash. The address getters append
    // paths that begin with one, and "/v2/" would give "/v2//auth/tokens".
    settings.baseUrl = withoutTrailingSlashes(settings.baseUrl);
    return settings;
}

juce::String CloudSettings::getTokenUrl() const
{
    return baseUrl + "/auth/tokens";
}

juce::String CloudSettings::getFirmwareUrl() const
{
    return baseUrl + "/firmware/";
}

bool CloudSettings::hasSecret() const
{
    // containsOnly is true for an empty text, so emptiness needs its own test.
    return clientSecret.isNotEmpty() && clientSecret.containsOnly("0123456789abcdefABCDEF");
}

bool CloudSettings::isBaseUrlAcceptable() const
{
    const auto [scheme, host] = schemeAndHost(baseUrl);
    if (scheme == "https")
        return host.isNotEmpty();
    return scheme == "http" && isLoopbackHost(host);
}

bool CloudSettings::isDownloadUrlAcceptable(const juce::String& url) const
{
    const auto [scheme, host] = schemeAndHost(url);
    if (host.isEmpty())
        return false;
    if (scheme == "https")
        return true;
    if (scheme != "http" || !isLoopbackHost(host))
        return false;
    const auto [baseScheme, baseHost] = schemeAndHost(baseUrl);
    return baseScheme == "http" && isLoopbackHost(baseHost);
}

// Compares the text and looks no name up. IPv6 is expected in its brackets, as schemeAndHost
// returns it.
bool CloudSettings::isLoopbackHost(const juce::String& host)
{
    const auto lower = host.toLowerCase();
    return lower == "localhost" || lower == "[::1]" || isIPv4Loopback(lower);
}

std::pair<juce::String, juce::String> CloudSettings::schemeAndHost(const juce::String& url)
{
    // Blanks and control characters have no place in an address; refuse rather than guess.
    for (auto p = url.getCharPointer(); !p.isEmpty(); ++p)
        if (*p <= ' ' || *p == '\\' || *p == 0x7F)
            return {};

    const auto schemeEnd = url.indexOf("://");
    if (schemeEnd <= 0)
        return {};
    const auto scheme = url.substring(0, schemeEnd).toLowerCase();

    auto authority = url.substring(schemeEnd + 3);
    const auto authorityEnd = authority.indexOfAnyOf("/?#");
    if (authorityEnd >= 0)
        authority = authority.substring(0, authorityEnd);
    // "user@host": only the part after the last "@" names the host.
    authority = authority.fromLastOccurrenceOf("@", false, false);

    // An IPv6 host holds colons of its own, so it ends at its bracket; any other host ends at the
    // colon before the port.
    const auto host = authority.startsWithChar('[') ? authority.upToFirstOccurrenceOf("]", true, false)
                                                    : authority.upToFirstOccurrenceOf(":", false, false);
    return {scheme, host.toLowerCase()};
}
