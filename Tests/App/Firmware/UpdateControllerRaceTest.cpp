#include "Support/ControllerFixture.h"
#include "Support/CoreControllerProbe.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
// Ends the run with a message when a step never returns: a freeze must fail, not hang ctest.
class Watchdog
{
public:
    explicit Watchdog(int ms)
        : thread(
              [this, ms]
              {
                  for (int waited = 0; waited < ms && !done; waited += 10)
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  if (!done)
                  {
                      std::fprintf(stderr, "frozen: a message-thread call waited for the engine's lock\n");
                      std::abort();
                  }
              })
    {
    }
    ~Watchdog()
    {
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};
} // namespace

class EngineRaces : public ControllerFixture
{
};

// The engine's thread asks for a file through the message thread; a reset or a second start on the
// message thread at that moment must neither freeze nor let the chosen file reach the pedal.
TEST_F(EngineRaces, ChooserOfANoReplyUpdateRacesAResetOrASecondStart)
{
    const char* racers[] = {"reset", "second start"};
    options.replyMode = false; // it waits in its boot loader
    plugPedal();
    ASSERT_TRUE(choose(options.dfuName));
    const FirmwareImage::Packets secondStart{{0x0A, 0x00}, {0x0A, 0x01}, {0x0B, 0x00}};
    writeImage(secondStart);
    // Longer than the second start's image, so its packets would show in the counts.
    juce::TemporaryFile chosenFile{".syx"};
    const auto chosenBytes = FirmwareImage::build(
        options.address, {{0x0A, 0x00}, {0x0A, 0x01}, {0x0A, 0x02}, {0x0A, 0x03}, {0x0A, 0x04}, {0x0B, 0x00}},
        {0x04, 0x05, 0x06});
    ASSERT_TRUE(chosenFile.getFile().replaceWithData(chosenBytes.getData(), chosenBytes.getSize()));
    auto& engine = *CoreControllerProbe::engine(*controller);
    for (const auto* racer : racers)
    {
        SCOPED_TRACE(racer);
        const int packetsBefore = pedal->getFirmwarePacketCount();
        chooser->path = chosenFile.getFile().getFullPathName();
        chooser->asked = 0;
        engine.startNoReplyUpdate();
        // The engine's thread wakes within 200 ms and waits for the message thread's chooser.
        juce::Thread::sleep(500);
        {
            Watchdog watchdog(5000);
            if (juce::String(racer) == "reset")
                engine.resetUpdateOriginalState();
            else
                engine.loadFirmwareFile2Cache(firmwareFile.getFile());
        }
        ASSERT_TRUE(pumpUntil([&] { return chooser->asked == 1; }));
        pumpFor(300);
        const int packetsSent = pedal->getFirmwarePacketCount() - packetsBefore;
        if (juce::String(racer) == "reset")
        {
            EXPECT_EQ(packetsSent, 0);
            EXPECT_EQ(engine.getQueuedMessageCount(), 0);
        }
        else
        {
            EXPECT_LE(packetsSent, static_cast<int>(secondStart.size()));
            EXPECT_EQ(engine.getTotalMessageCount(), static_cast<int>(secondStart.size()));
        }
        engine.resetUpdateOriginalState();
        pumpFor(50);
        EXPECT_FALSE(engine.isUpdating());
    }
}

// An unplug between a start and the asynchronous delivery of its Updating status still resets the
// engine, so the next pedal's replies cannot drive the old image.
TEST_F(EngineRaces, UnplugRightAfterAStartResetsTheEngine)
{
    plugPedal();
    ASSERT_TRUE(choose(options.deviceName));
    writeImage({{0x03, 0x30}, {0x0A, 0x00}, {0x0A, 0x01}});
    controller->startUpdateFirmware(firmwareFile.getFile());
    auto& engine = *CoreControllerProbe::engine(*controller);
    ASSERT_TRUE(engine.isUpdating());
    controller->disconnect(); // before any message is delivered
    EXPECT_FALSE(engine.isUpdating());
    EXPECT_EQ(engine.getQueuedMessageCount(), 0);
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Stompdeck::FirmwareUpdateStatus::Failed); }));
}

// A downloaded image is split like a file on disk: stray bytes between messages are dropped.
TEST_F(EngineRaces, DownloadedImageSplitsLikeAFile)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        int messages;
    };
    const Case cases[] = {
        {{0xF0, 0x01, 0xF7, 0x55, 0xF7}, 1},
        {{0x55, 0xF0, 0x01, 0xF7, 0x66, 0xF0, 0x02, 0xF7}, 2},
        {{0xF0, 0x01, 0x02, 0xF7}, 1},
    };
    auto& engine = *CoreControllerProbe::engine(*controller);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String::toHexString(c.bytes.data(), static_cast<int>(c.bytes.size())));
        engine.resetUpdateOriginalState();
        Stompdeck::FirmwareItem item;
        item.downloaded = 1;
        item.data = std::make_unique<juce::MemoryBlock>(c.bytes.data(), c.bytes.size());
        item.size = static_cast<std::int32_t>(c.bytes.size());
        ASSERT_TRUE(engine.setFirmwareFilesData({item}));
        EXPECT_EQ(engine.getQueuedMessageCount(), c.messages);
        EXPECT_EQ(engine.getTotalMessageCount(), c.messages);
    }
}
