#pragma once

#include "Firmware/CloudSettings.h"
#include "Support/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

// The local firmware cloud service (Tools/cloud-service) in a child process of its own, listening
// on a free port of 127.0.0.1. It records every request it receives in a file that the tests read.
class CloudService
{
public:
    // config: the service's JSON configuration; the test secret is added when it has none.
    // With a certificate and key the service speaks TLS.
    CloudService(const juce::File& folder, juce::var config, const juce::File& certificate = {},
                 const juce::File& key = {});
    ~CloudService();

    // True once the service has told its port.
    bool start();

    int getPort() const { return port; }
    juce::String getOrigin() const;  // scheme://127.0.0.1:port
    juce::String getBaseUrl() const; // the API's base address

    // Every request so far, in order; with a target ("token", "response", "latest", "address",
    // "file") only those.
    juce::Array<juce::var> getRequests(const juce::String& target = {}) const;

    // 1024 hexadecimal digits, the same on both sides.
    static juce::String testSecret();

    static constexpr const char* makerUrl = "https://maker.example.org";

    // A client's settings for the service at baseUrl, with the test secret.
    static CloudSettings clientSettings(const juce::String& baseUrl);

    // Replaces the controller's client by a started one for the service at baseUrl, with short
    // retry pauses.
    static void useControllerClientAt(const juce::String& baseUrl);

private:
    juce::File folder;
    juce::var config;
    juce::File certificate, key;
    pid_t pid = -1;
    int outputFd = -1;
    int port = 0;
};
