/*
 * Gives a test a published firmware entry, a running service and a client thread that asks for it,
 * then the means to compare what arrived with what was published. A test passes config to
 * startService, then hands settings to startClient; this order is needed because the client's
 * settings are built from the address of the service object. The client reports through change
 * messages to the fixture's listener, and stop ends the client before the service it talks to.
 */
#pragma once

// The real client against the local service in a child process: the service's configuration,
// the client's settings and what the tests read back.
#include "Firmware/CorvantaCloud.h"
#include "Support/CloudService.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace CloudServiceTesting
{
// The same bytes as the hex texts in twoFiles below; the tests compare downloads with these, so
// both places have to change together.
inline constexpr const char* fileA = "f00102f7";
inline constexpr const char* fileB = "f0030405f7";
inline constexpr const char* makerUrl = CloudService::makerUrl;

inline juce::MemoryBlock bytesOf(const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(hex);
    return block;
}

inline constexpr const char* twoFiles =
    R"([{"name": "a.syx", "hex": "f00102f7"}, {"name": "b.syx", "hex": "f0030405f7"}])";

// kv-series/kv-20 at version 1.2.3 with the files a.syx and b.syx; with binaries the description
// lists them all, otherwise a.syx is the one file behind the download address.
inline juce::String config(bool binaries, const juce::String& faults = "[]",
                           const juce::String& entryExtra = {}, const juce::String& files = twoFiles)
{
    // entryExtra is pasted straight after the files value and so has to begin with a comma; faults
    // has to be the text of a JSON array.
    return R"({"firmware": {"aldmere/kv-series/kv-20": {"version": "1.2.3",
                "notes": "https://aldmere.test/notes?a=1/u0026b=2", "binaries": )" +
           juce::String(binaries ? "true" : "false") + R"(, "files": )" + files + entryExtra +
           R"(}}, "faults": )" + faults + "}";
}

struct ChangeCounter : juce::ChangeListener
{
    std::atomic<int> count{0};
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

inline juce::StringArray headerLines(const juce::var& request)
{
    juce::StringArray lines;
    if (const auto* array = request["headerLines"].getArray())
        for (const auto& line : *array)
            lines.add(line.toString());
    return lines;
}

inline juce::String lineStartingWith(const juce::StringArray& lines, const juce::String& start)
{
    for (const auto& line : lines)
        if (line.startsWith(start))
            return line;
    return {};
}
} // namespace CloudServiceTesting

class CorvantaCloudService : public ::testing::Test
{
protected:
    juce::File folder = uniqueTempFolder("cloud-service");
    // The client holds a plain pointer to this listener, so it is declared before cloud and
    // destroyed after it.
    CloudServiceTesting::ChangeCounter changes;
    std::unique_ptr<CloudService> service;
    std::unique_ptr<CorvantaCloud> cloud;

    void TearDown() override
    {
        stop();
        folder.deleteRecursively();
    }

    void stop()
    {
        cloud.reset();
        service.reset();
    }

    bool startService(const juce::String& json, const juce::String& subfolder = "service")
    {
        const auto parsed = juce::JSON::parse(json);
        // A mistake in the pasted text ends here as false, before a service is created.
        if (!parsed.isObject())
            return false;
        service = std::make_unique<CloudService>(folder.getChildFile(subfolder), parsed);
        return service->start();
    }

    CloudSettings settings() const { return CloudService::clientSettings(service->getBaseUrl()); }

    void startClient(const CloudSettings& s, const juce::String& family = "kv-series", bool download = false,
                     CorvantaCloud::RetryTiming timing = {20, 200})
    {
        cloud = std::make_unique<CorvantaCloud>(s, timing);
        // Listener, action and download flag are set before the thread starts, so its first pass
        // already sees them.
        cloud->addChangeListener(&changes);
        cloud->setActionTypeAndInfo(CorvantaCloud::ACTION_GET_FIRMWARE_DETAIL, Stompdeck::brand, family,
                                    "kv-20");
        if (download)
            cloud->setNeedDownFW(true);
        cloud->startThread();
    }

    // Every item marked downloaded holds exactly the bytes the service published for it.
    bool acceptedItemsAreIntact(const std::vector<juce::MemoryBlock>& expected) const
    {
        const auto items = cloud->getFirmwareDatas();
        // The index and null tests come before the comparison, which reads both blocks. Items not
        // marked downloaded are skipped, so an empty list passes and a test that needs items has
        // to count them itself.
        for (int i = 0; i < items.size(); ++i)
            if (items[i].downloaded != 0 &&
                (static_cast<size_t>(i) >= expected.size() || items[i].data == nullptr ||
                 *items[i].data != expected[static_cast<size_t>(i)]))
                return false;
        return true;
    }
};
