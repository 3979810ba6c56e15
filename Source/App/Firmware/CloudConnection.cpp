/*
 * Sends one request at a time over a web stream and, for files, adds redirects and checks on top.
 * send makes a single bounded GET or POST and reports how far it got; fetchFile calls it once per
 * hop and hands over the body only when status, length and SHA-256 agree. The stream in flight is
 * shared with cancel through activeStream under streamLock. The static helpers work on text and
 * bytes alone, with no connection.
 */
#include "Firmware/CloudConnection.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Also sets how often a stop is noticed while a body comes in: stopping() is asked between two
// reads of at most this size.
constexpr int readChunkBytes = 64 * 1024;

// Other 3xx statuses, such as 304, are not listed: send reads their body as usual and fetchFile
// refuses them because they are not 200.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

CloudConnection::CloudConnection(const CloudSettings& s, std::function<bool()> stop)
    : settings(s), stopRequested(std::move(stop))
{
}

void CloudConnection::cancel()
{
    // Set before the lock is taken. Were it set afterwards, send could find no stop, register its
    // stream just after this method had looked, and then wait for an answer uninterrupted.
    cancelled = true;
    const juce::ScopedLock lock(streamLock);
    if (activeStream != nullptr)
        activeStream->cancel();
}

// The reply is filled as far as the request got, so callers test connected, then status, then
// complete. An error status such as 404 still counts as connected, and its body is read.
CloudConnection::Reply CloudConnection::send(const juce::String& address, const juce::String& headerText,
                                             const juce::String* postBody, juce::int64 maxBytes)
{
    Reply reply;
    if (!settings.isUsable() || stopping())
        return reply;

    // Keeps the address exactly as given: the parsing constructor would take the query apart into
    // parameters, and a signed address has to go out unchanged.
    auto url = juce::URL::createWithoutParsing(address);
    if (postBody != nullptr)
        url = url.withPOSTData(*postBody);

    // The stream is made here, not by URL::createInputStream, so that cancel can reach it while it
    // waits for an answer. No redirects: fetchFile checks every hop itself.
    juce::WebInputStream stream(url, postBody != nullptr);
    if (const auto headers = separateHeaderLines(headerText); headers.isNotEmpty())
        stream.withExtraHeaders(headers);
    stream.withConnectionTimeout(connectionTimeoutMs).withNumRedirectsToFollow(0);

    {
        // Checked under the lock: a cancel either sees this stream or is seen here.
        const juce::ScopedLock lock(streamLock);
        if (stopping())
            return reply;
        activeStream = &stream;
    }
    // Declared after the stream, so it runs before the stream is destroyed, on each way out.
    // Without it cancel could follow a pointer to a stream that is gone.
    const juce::ScopeGuard unregister{[this]
                                      {
                                          const juce::ScopedLock lock(streamLock);
                                          activeStream = nullptr;
                                      }};

    const auto connected = stream.connect(nullptr);
    reply.status = stream.getStatusCode();
    reply.headers = stream.getResponseHeaders();
    if (!connected || stream.isError())
        return reply;
    reply.connected = true;
    // A redirect's body is of no use: only its Location is followed.
    if (isRedirect(reply.status))
    {
        reply.complete = true;
        return reply;
    }

    // Read in pieces, so that an endless answer ends at its bound and shutdown is not held up.
    bool intact = true;
    juce::HeapBlock<char> chunk(readChunkBytes);
    for (;;)
    {
        if (stopping())
        {
            intact = false;
            break;
        }
        // Zero and negative counts both end the loop; whether that was the proper end or an error
        // is settled by isError below.
        const auto count = stream.read(chunk.get(), readChunkBytes);
        if (count <= 0)
            break;
        // Tested before appending, so the body never outgrows maxBytes. With a bound of 100000, a
        // first read of 65536 fits; a second of 65536 would make 131072, so it is dropped and the
        // reply stays incomplete. A body of exactly maxBytes is accepted.
        if (static_cast<juce::int64>(reply.body.getSize()) + count > maxBytes)
        {
            intact = false;
            break;
        }
        reply.body.append(chunk.get(), static_cast<size_t>(count));
    }
    reply.complete = intact && !stream.isError();
    return reply;
}

// Data is written only in the last step, so a refused file leaves the caller's block as it was.
juce::String CloudConnection::fetchFile(const juce::String& firstAddress, juce::int64 expectedSize,
                                        const juce::String& checksum, juce::MemoryBlock& data)
{
    // What cannot be checked is not fetched: firmware never reaches the pedal unchecked.
    if (!isSha256Text(checksum))
        return "its checksum is not a SHA-256 text of 64 hexadecimal digits";
    // Zero is allowed: an empty body then has to match the checksum of no bytes. The size checked
    // here also becomes the bound that send reads up to.
    if (expectedSize < 0 || expectedSize > maxFileBytes)
        return "its size of " + juce::String(expectedSize) + " bytes is out of bounds";

    auto address = firstAddress;
    for (int redirects = 0;; ++redirects)
    {
        if (!settings.isDownloadUrlAcceptable(address))
            return juce::String(redirects == 0 ? "its address" : "a redirect to " + addressForLog(address)) +
                   " is refused: only https, or plain http to this computer with a local service";

        auto reply = send(address, {}, nullptr, expectedSize);
        if (!reply.connected)
            return "no answer";
        if (isRedirect(reply.status))
        {
            // Counts the hops already followed: with a limit of 3, up to four requests are made,
            // and a redirect in the fourth answer is refused.
            if (redirects >= maxRedirects)
                return "more than " + juce::String(maxRedirects) + " redirects";
            // The framework's curl reader loses the first header line of an answer, so a Location
            // sent first is missing here and the redirect is refused.
            const auto location = reply.headers.getValue("Location", {});
            // An empty Location resolves to the base address itself, so the raw text is tested as
            // well; otherwise the same address would be requested again.
            address = resolveLocation(address, location);
            if (location.trim().isEmpty() || address.isEmpty())
                return "a redirect (status " + juce::String(reply.status) + ") without a usable Location";
            continue;
        }
        if (reply.status != 200)
            return "status " + juce::String(reply.status);
        if (!reply.complete)
            return "the answer was cut off or is longer than the " + juce::String(expectedSize) +
                   " bytes announced";
        // A body that is too long has already failed as incomplete. This catches one that ended
        // early without the stream reporting an error.
        if (static_cast<juce::int64>(reply.body.getSize()) != expectedSize)
            return juce::String(static_cast<juce::int64>(reply.body.getSize())) + " bytes arrived, not the " +
                   juce::String(expectedSize) + " announced";
        if (!checksumMatches(reply.body, checksum))
            return "it fails its SHA-256 check";
        data = std::move(reply.body);
        return {};
    }
}

juce::String CloudConnection::separateHeaderLines(const juce::String& headerText)
{
    juce::StringArray lines;
    lines.addLines(headerText);
    juce::String result;
    for (const auto& line : lines)
        if (const auto header = line.trimStart(); header.isNotEmpty())
            result << header << "\r\n";
    return result;
}

bool CloudConnection::checksumMatches(const juce::MemoryBlock& data, const juce::String& checksum)
{
    // toHexString gives lower-case digits, so the announced checksum is lowered before the two are
    // compared.
    return isSha256Text(checksum) && juce::SHA256(data).toHexString() == checksum.toLowerCase();
}

bool CloudConnection::isSha256Text(const juce::String& checksum)
{
    return checksum.length() == 64 && checksum.containsOnly("0123456789abcdefABCDEF");
}

juce::String CloudConnection::resolveLocation(const juce::String& base, const juce::String& location)
{
    const auto target = location.trim();
    // "scheme:..." stands alone; whether the scheme is acceptable is checked by the caller.
    const auto colon = target.indexOfChar(':');
    // The text before the first colon must look like a scheme: in "files/a:1" it holds a slash, so
    // that target is read as a relative path.
    if (colon > 0 &&
        target.substring(0, colon).containsOnly(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") &&
        juce::CharacterFunctions::isLetter(target[0]))
        return target;

    const auto schemeEnd = base.indexOf("://");
    if (schemeEnd <= 0)
        return {};
    if (target.startsWith("//"))
        return base.substring(0, schemeEnd + 1) + target;

    // The search starts behind "://", so that its slashes are not taken for the start of the path.
    const auto pathStart = base.indexOfAnyOf("/?#", schemeEnd + 3);
    const auto origin = pathStart < 0 ? base : base.substring(0, pathStart);
    if (target.startsWithChar('/'))
        return origin + target;

    const auto withoutQuery =
        base.upToFirstOccurrenceOf("#", false, false).upToFirstOccurrenceOf("?", false, false);
    if (target.isEmpty() || target.startsWithChar('#'))
        return withoutQuery + target;
    if (target.startsWithChar('?'))
        return withoutQuery + target;
    const auto path = withoutQuery.substring(origin.length());
    return origin + path.upToLastOccurrenceOf("/", true, false) + (path.containsChar('/') ? "" : "/") +
           target;
}

juce::String CloudConnection::addressForLog(const juce::String& address)
{
    const auto withoutQuery =
        address.upToFirstOccurrenceOf("#", false, false).upToFirstOccurrenceOf("?", false, false);
    return withoutUserPart(withoutQuery);
}

juce::String CloudConnection::withoutUserPart(const juce::String& address)
{
    const auto schemeEnd = address.indexOf("://");
    if (schemeEnd < 0)
        return address;
    const auto authorityStart = schemeEnd + 3;
    // The '@' is looked for only up to here: one in the path or query is not part of the user part
    // and must stay.
    const auto authorityEnd = address.indexOfAnyOf("/?#", authorityStart);
    const auto authority = authorityEnd < 0 ? address.substring(authorityStart)
                                            : address.substring(authorityStart, authorityEnd);
    // The last '@' ends the user part: a password may hold one of its own.
    const auto at = authority.lastIndexOfChar('@');
    if (at < 0)
        return address;
    return address.substring(0, authorityStart) + address.substring(authorityStart + at + 1);
}
