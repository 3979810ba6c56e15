#include "Style/IntroPicture.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<const juce::MemoryBlock> pngOf(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    // Apart from its control block, so that its address is free again as soon as it dies.
    return std::shared_ptr<const juce::MemoryBlock>(
        new juce::MemoryBlock(stream.getData(), stream.getDataSize()));
}

std::unique_ptr<Device> describedWith(std::shared_ptr<const juce::MemoryBlock> bytes)
{
    auto device = std::make_unique<Device>();
    device->introimg = std::move(bytes);
    return device;
}
} // namespace

TEST(IntroPicture, IsDecodedOnceForADescriptionAndNeverTakenFromOneThatIsGone)
{
    const auto kept = describedWith(pngOf(4, 3));
    const auto first = Stompdeck::introPicture(*kept);
    ASSERT_EQ(first.getWidth(), 4);
    EXPECT_EQ(Stompdeck::introPicture(*kept).getPixelData(), first.getPixelData());

    // Descriptions made and dropped one after another reuse each other's addresses: each still
    // shows its own picture.
    for (int width = 1; width <= 12; ++width)
    {
        SCOPED_TRACE(width);
        const auto passing = describedWith(pngOf(width, 2));
        EXPECT_EQ(Stompdeck::introPicture(*passing).getWidth(), width);
    }
    EXPECT_EQ(Stompdeck::introPicture(*kept).getPixelData(), first.getPixelData());
}

TEST(IntroPicture, NoBytesOrBytesThatAreNoPictureShowNothing)
{
    EXPECT_TRUE(Stompdeck::introPicture(*describedWith(nullptr)).isNull());
    const char text[] = "this is not a picture";
    EXPECT_TRUE(
        Stompdeck::introPicture(*describedWith(std::make_shared<juce::MemoryBlock>(text, sizeof(text))))
            .isNull());
}
