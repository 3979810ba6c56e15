/*
 * Pins down how 64-bit values turn into bytes and back, and how the catalogue's record types copy.
 * The byte tests feed the output of uint64ToVector to vectorToUint64, and also give the latter
 * vectors of the wrong length. The record tests change a copy and then look at the original, so
 * they fail if the two share an array or a memory block.
 */
#include "Catalogue/StompdeckConstants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

TEST(ConstantsByteOrder, ValueIsAppendedLeastSignificantByteFirst)
{
    Bytes bytes;
    Stompdeck::uint64ToVector(258, bytes);
    EXPECT_EQ(bytes, (Bytes{0x02, 0x01, 0, 0, 0, 0, 0, 0}));

    // The vector still holds the first eight bytes, so 16 are expected: the function appends and
    // leaves clearing to the caller.
    Stompdeck::uint64ToVector(0x0102030405060708ULL, bytes);
    EXPECT_EQ(bytes, (Bytes{0x02, 0x01, 0, 0, 0, 0, 0, 0, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
}

TEST(ConstantsByteOrder, EightBytesReadBackToTheSameValue)
{
    EXPECT_EQ(Stompdeck::vectorToUint64(Bytes{0x02, 0x01, 0, 0, 0, 0, 0, 0}), 258u);
    // 0x8000000000000001 sets the highest and the lowest bit, which a shift done in a narrower or
    // signed type could lose or smear into other bytes.
    for (const std::uint64_t value :
         {std::uint64_t{0}, std::uint64_t{258}, std::uint64_t{0x8000000000000001ULL},
          std::uint64_t{0x0102030405060708ULL}, UINT64_MAX})
    {
        SCOPED_TRACE(value);
        Bytes bytes;
        Stompdeck::uint64ToVector(value, bytes);
        EXPECT_EQ(Stompdeck::vectorToUint64(bytes), value);
    }
}

TEST(ConstantsByteOrder, WrongLengthGivesZeroAndOneErrorLine)
{
    for (const auto size : {size_t{0}, size_t{7}, size_t{9}, size_t{16}})
    {
        SCOPED_TRACE(size);
        // The 0xFF filling makes a partial read show up as a nonzero value.
        const Bytes bytes(size, 0xFF);
        testing::internal::CaptureStderr();
        const auto value = Stompdeck::vectorToUint64(bytes);
        const auto printed = testing::internal::GetCapturedStderr();
        // Zero is also what eight zero bytes stand for, so the printed line is what tells a wrong
        // length from a real zero.
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(printed, "Error: vector size does not match quint64 size.\n");
    }
}

TEST(ConstantsRecords, CopiedDeviceParametersAreIndependent)
{
    Stompdeck::DeviceConfigParams original;
    original.deviceName = "KV-20";
    original.cloudModel = "kv-20";
    original.modelIds = {0x00, 0x01, 0x57};
    original.protocol = 0;
    original.deviceId = 3;

    auto copy = original;
    EXPECT_EQ(copy.deviceName, "KV-20");
    EXPECT_EQ(copy.modelId(2), 0x57);
    // After these edits the copy holds 0x7F, 0x01, 0x57, 9, while the original must keep its three
    // ids.
    copy.modelIds.set(0, 0x7F);
    copy.modelIds.add(9);
    copy.deviceName = "SD-Echo";
    copy.deviceId = 4;

    EXPECT_EQ(original.modelIds, (juce::Array<int>{0x00, 0x01, 0x57}));
    EXPECT_EQ(original.deviceName, "KV-20");
    EXPECT_EQ(original.deviceId, 3);
    // Index 3 is one past the end; it and -1 give 0 instead of failing. The id at index 0 is 0 as
    // well, so a 0 does not prove that an id is missing.
    EXPECT_EQ(original.modelId(3), 0);
    EXPECT_EQ(original.modelId(-1), 0);
}

TEST(ConstantsRecords, EmptyDeviceParametersStandForNoDevice)
{
    const Stompdeck::DeviceConfigParams none;
    EXPECT_TRUE(none.deviceName.isEmpty());
    EXPECT_TRUE(none.cloudModel.isEmpty());
    EXPECT_TRUE(none.modelIds.isEmpty());
    EXPECT_EQ(none.protocol, 0);
    EXPECT_EQ(none.deviceId, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(none.modelId(i), 0);
}

TEST(ConstantsRecords, CopiedFirmwareItemOwnsItsOwnData)
{
    Stompdeck::FirmwareItem original;
    original.url = "https://example.invalid/fw.bin";
    original.checksum = "abc";
    original.size = 4;
    original.downloaded = 4;
    // A unique_ptr cannot be copied, so copying an item has to clone the block it points to.
    original.data = std::make_unique<juce::MemoryBlock>("\x01\x02\x03\x04", 4);

    Stompdeck::FirmwareItem constructed(original);
    Stompdeck::FirmwareItem assigned;
    assigned = original;
    for (auto* copy : {&constructed, &assigned})
    {
        ASSERT_NE(copy->data, nullptr);
        EXPECT_NE(copy->data.get(), original.data.get());
        EXPECT_EQ(*copy->data, *original.data);
        EXPECT_EQ(copy->url, original.url);
        EXPECT_EQ(copy->checksum, "abc");
        EXPECT_EQ(copy->size, 4);
        EXPECT_EQ(copy->downloaded, 4);
        (*copy->data)[0] = 0x7F;
    }
    EXPECT_EQ(static_cast<std::uint8_t>((*original.data)[0]), 0x01);

    // Source and target are the same object here; an assignment that freed its block before
    // cloning it would lose the four bytes.
    auto& self = assigned;
    assigned = self;
    ASSERT_NE(assigned.data, nullptr);
    EXPECT_EQ(assigned.data->getSize(), 4u);

    // A source without data must clear the block the target already had, not leave the old bytes
    // behind.
    const Stompdeck::FirmwareItem empty;
    assigned = empty;
    EXPECT_EQ(assigned.data, nullptr);
}

TEST(ConstantsRecords, BrandIsTheMakersName)
{
    EXPECT_EQ(Stompdeck::brand, "aldmere");
}
} // namespace
