#pragma once

#include "Firmware/CloudSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// The cloud client's requests, made with the framework's web streams on the client's thread. The
// request in flight can be cancelled from another thread; file downloads follow redirects, each
// hop to an address the settings accept, and keep only bytes that pass their SHA-256 check.
class CloudConnection
{
public:
    struct Reply
    {
        bool connected = false; // an answer with a status arrived
        bool complete = false;  // the whole body arrived, within the size allowed
        int status = 0;
        juce::StringPairArray headers;
        juce::MemoryBlock body;
    };

    static constexpr int connectionTimeoutMs = 10000;
    static constexpr int maxRedirects = 3;
    static constexpr juce::int64 maxFileBytes = 256 * 1024 * 1024;

    // stopRequested is asked before and during each request; true ends it like cancel().
    CloudConnection(const CloudSettings& settings, std::function<bool()> stopRequested);

    // Without usable settings nothing is sent: the answer is the same as with no network.
    Reply send(const juce::String& address, const juce::String& headerText, const juce::String* postBody,
               juce::int64 maxBytes);
    // Empty when the file was read and passed its checks; otherwise why it was refused.
    juce::String fetchFile(const juce::String& address, juce::int64 expectedSize,
                           const juce::String& checksum, juce::MemoryBlock& data);
    // From any thread: ends the request in flight and refuses every later one.
    void cancel();

    // One header per line with the leading blanks removed: a line that starts with a blank would
    // go out as a folded continuation of the previous header.
    static juce::String separateHeaderLines(const juce::String& headerText);
    // 64 hexadecimal digits in any case.
    static bool isSha256Text(const juce::String& checksum);
    // True when the checksum is 64 hexadecimal digits (any case) naming the data's SHA-256.
    static bool checksumMatches(const juce::MemoryBlock& data, const juce::String& checksum);
    // The address a redirect's Location names, read against the address that answered it.
    static juce::String resolveLocation(const juce::String& base, const juce::String& location);
    // The address without its user part, query and fragment, for the log: signed download
    // addresses carry credentials there.
    static juce::String addressForLog(const juce::String& address);
    // The address without the "user:password@" of its authority.
    static juce::String withoutUserPart(const juce::String& address);

private:
    bool stopping() const { return cancelled || stopRequested(); }

    const CloudSettings& settings;
    const std::function<bool()> stopRequested;
    std::atomic<bool> cancelled{false};
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr; // guarded by streamLock

    JUCE_DECLARE_NON_COPYABLE(CloudConnection)
};
