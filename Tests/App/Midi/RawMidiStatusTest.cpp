/*
 * Checks how the free room of a raw MIDI output buffer is read from the kernel's status text, and
 * which status file and substream belong to a port number. Whatever gives no usable figures ends
 * as a result that is not known().
 */
#include "Midi/RawMidiStatus.h"

#include <gtest/gtest.h>

namespace
{
// The shape the kernel writes: the card's name, then each substream, open ones with their buffer.
const char* const twoOutputs = "KV-20\n"
                               "\n"
                               "Output 0\n"
                               "  Tx bytes     : 1048576\n"
                               "  Owner PID    : 812\n"
                               "  Mode         : native\n"
                               "  Buffer size  : 4096\n"
                               "  Avail        : 3840\n"
                               "Output 1\n"
                               "  Tx bytes     : 0\n"
                               "Input 0\n"
                               "  Rx bytes     : 12\n"
                               "  Owner PID    : 812\n"
                               "  Buffer size  : 4096\n"
                               "  Avail        : 0\n"
                               "  Overruns     : 0\n";
} // namespace

TEST(RawMidiStatus, ReadsTheRoomOfTheOpenOutputSubstreamOnly)
{
    using namespace Stompdeck::RawMidiStatus;
    const auto open = parse(twoOutputs, 0);
    EXPECT_TRUE(open.known());
    EXPECT_EQ(open.room, 3840);
    EXPECT_EQ(open.size, 4096);
    // Output 1 has no buffer lines, but Input 0 right after it does. Reading past the next heading
    // would wrongly report that buffer's 4096 bytes.
    EXPECT_FALSE(parse(twoOutputs, 1).known()) << "a substream nobody opened says nothing of its buffer";
    EXPECT_FALSE(parse(twoOutputs, 2).known()) << "not listed";
    EXPECT_FALSE(parse("", 0).known());
    EXPECT_FALSE(parse("Output 0\n  Buffer size  : 4096\n  Avail        : -5\n", 0).known());
    // The figure is larger than the buffer itself and does not fit in 32 bits.
    EXPECT_FALSE(parse("Output 0\n  Buffer size  : 4096\n  Avail        : 99999999999\n", 0).known());
}

TEST(RawMidiStatus, PortsOfTheKernelBridgeAreNumberedByDeviceAndSubdevice)
{
    using namespace Stompdeck::RawMidiStatus;
    EXPECT_EQ(fileFor(2, 0).getFullPathName(), "/proc/asound/card2/midi0");
    // Each device takes 32 port numbers: 33 is 1 * 32 + 1, hence midi1 and subdevice 1.
    EXPECT_EQ(fileFor(2, 33).getFullPathName(), "/proc/asound/card2/midi1");
    EXPECT_EQ(subdeviceOf(33), 1);
    EXPECT_FALSE(read(juce::File("/nonexistent/midi0"), 0).known());
}
