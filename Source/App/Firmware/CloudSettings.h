#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

// Where the cloud client finds the firmware service and how it proves who it is. Read from a
// per-user JSON file; environment variables override the file. The secret has no default and is
// never written anywhere by the application.
struct CloudSettings
{
    juce::String baseUrl;      // the service's base address, its path "/api/v2"
    juce::String clientId;     // the client identifier, a UUID
    juce::String clientSecret; // hexadecimal digits shared with the service
    juce::String makerUrl;     // release note when the service cannot be reached

    static constexpr const char* defaultBaseUrl = "https://cloud.aldmere.com/api/v2";
    static constexpr const char* defaultClientId = "d2c90e4b-7f36-4c0a-9e52-b8170f6ac3e9";
    static constexpr const char* defaultMakerUrl = "https://www.aldmere.com";

    // Four short texts: anything larger is not a settings file.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    static constexpr const char* baseUrlKey = "baseUrl";
    static constexpr const char* clientIdKey = "clientId";
    static constexpr const char* clientSecretKey = "clientSecret";
    static constexpr const char* makerUrlKey = "makerUrl";

    static constexpr const char* baseUrlVariable = "STOMPDECK_CLOUD_BASE_URL";
    static constexpr const char* clientIdVariable = "STOMPDECK_CLOUD_CLIENT_ID";
    static constexpr const char* clientSecretVariable = "STOMPDECK_CLOUD_CLIENT_SECRET";
    static constexpr const char* makerUrlVariable = "STOMPDECK_MAKER_URL";

    // Gives the value of an environment variable, empty when it is not set.
    using Environment = std::function<juce::String(const juce::String& name)>;

    // The defaults, without a secret.
    CloudSettings();

    // $XDG_CONFIG_HOME/Stompdeck/cloud.json, or ~/.config/Stompdeck/cloud.json
    static juce::File getDefaultFile();
    // The default file and the process environment.
    static CloudSettings load();
    // A missing or unreadable file leaves the defaults; a set, non-empty variable wins over both.
    static CloudSettings load(const juce::File& file, const Environment& environment);
    // The same from the file's bytes (none: the defaults).
    static CloudSettings fromBytes(const void* data, size_t size, const Environment& environment);

    juce::String getTokenUrl() const;    // base address + "/auth/tokens"
    juce::String getFirmwareUrl() const; // base address + "/firmware/"

    // A non-empty text of hexadecimal digits.
    bool hasSecret() const;
    // https with a host, or plain http to a loopback host (a local service).
    bool isBaseUrlAcceptable() const;
    // The client talks to the service only when both hold.
    bool isUsable() const { return hasSecret() && isBaseUrlAcceptable(); }
    // Download addresses must be https; plain http only to a loopback host, and only while the
    // base address itself is plain http to a loopback host. Any other scheme is refused.
    bool isDownloadUrlAcceptable(const juce::String& url) const;

    static bool isLoopbackHost(const juce::String& host);
    // Lower-case scheme and host of an absolute address; both empty when it has none.
    static std::pair<juce::String, juce::String> schemeAndHost(const juce::String& url);
};
