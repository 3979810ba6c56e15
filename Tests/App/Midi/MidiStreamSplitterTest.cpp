// A MIDI byte stream into messages, as the framework splits it, with a bound on SysEx.
#include "Midi/MidiStreamSplitter.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct Split
{
    std::vector<Bytes> messages;
    std::vector<size_t> drops;
    MidiStreamSplitter splitter;

    explicit Split(size_t limit = MidiStreamSplitter::maxSysExBytes)
        : splitter([this](const juce::MidiMessage& m)
                   { messages.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize()); },
                   [this](const std::uint8_t*, size_t size, double) { drops.push_back(size); }, limit)
    {
    }

    void push(const Bytes& bytes) { splitter.push(bytes.data(), bytes.size(), 0.0); }
};
} // namespace

TEST(MidiStreamSplitter, SplitsAsTheFrameworkDoes)
{
    const struct
    {
        const char* name;
        std::vector<Bytes> pieces;
        std::vector<Bytes> messages;
    } rows[] = {
        {"a SysEx in pieces", {{0xF0, 0x01}, {0x02}, {0x03, 0xF7}}, {{0xF0, 0x01, 0x02, 0x03, 0xF7}}},
        {"running status", {{0xB0, 0x07, 0x10, 0x08}, {0x20}}, {{0xB0, 0x07, 0x10}, {0xB0, 0x08, 0x20}}},
        {"clock inside a SysEx and a control change",
         {{0xF0, 0x01, 0xF8, 0x02, 0xF7, 0xB0, 0xFE, 0x07, 0x10}},
         {{0xF8}, {0xF0, 0x01, 0x02, 0xF7}, {0xFE}, {0xB0, 0x07, 0x10}}},
        {"a status byte ends an unfinished SysEx",
         {{0xF0, 0x01, 0x02, 0x90, 0x40, 0x7F}},
         {{0x90, 0x40, 0x7F}}},
        {"a new SysEx ends an unfinished one", {{0xF0, 0x01, 0xF0, 0x02, 0xF7}}, {{0xF0, 0x02, 0xF7}}},
        {"stray data and F7", {{0x01, 0xF7, 0x02, 0xC0, 0x05}}, {{0xC0, 0x05}}},
        {"no running status after a SysEx",
         {{0xB0, 0x07, 0x10, 0xF0, 0xF7, 0x08, 0x20}},
         {{0xB0, 0x07, 0x10}, {0xF0, 0xF7}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Split split;
        for (const auto& piece : row.pieces)
            split.push(piece);
        EXPECT_EQ(split.messages, row.messages);
        EXPECT_TRUE(split.drops.empty());
    }
}

// An interface that sends F0 and never F7: kept up to the limit, then dropped once, and nothing of
// it kept while it goes on; what follows its end arrives as usual.
TEST(MidiStreamSplitter, AnEndlessSysExIsDroppedOnceAndMemoryStaysBounded)
{
    Split split(1000);
    Bytes piece(256, 0x11);
    piece[0] = 0xF0;
    split.push(piece);
    piece[0] = 0x11;
    size_t most = 0;
    for (int i = 0; i < 4096; ++i) // a mebibyte
    {
        split.push(piece);
        most = std::max(most, split.splitter.pendingSysExBytes());
    }
    EXPECT_LE(most, 1000u);
    EXPECT_EQ(split.splitter.pendingSysExBytes(), 0u);
    EXPECT_EQ(split.drops, std::vector<size_t>{999});
    split.push({0xF8, 0x11, 0xF7, 0xF0, 0x05, 0xF7});
    EXPECT_EQ(split.messages, (std::vector<Bytes>{{0xF8}, {0xF0, 0x05, 0xF7}}));

    // At the limit exactly it is whole.
    Bytes whole(1000, 0x22);
    whole.front() = 0xF0;
    whole.back() = 0xF7;
    split.push(whole);
    ASSERT_EQ(split.messages.size(), 3u);
    EXPECT_EQ(split.messages.back(), whole);
    EXPECT_EQ(split.drops.size(), 1u);
}
