#include "Support/ScreenFixture.h"

// The darkest value of any channel in the band at the top of an image, where the name is drawn.
static int darkestInNameBand(const juce::Image& image)
{
    int darkest = 255;
    for (int y = 0; y < juce::jmin(40, image.getHeight()); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            darkest = juce::jmin(darkest, (int)c.getRed(), (int)c.getGreen(), (int)c.getBlue());
        }
    return darkest;
}

// A tile that is not chosen draws its name at 0.4 opacity: black over the white background shows
// as a grey about 0.6 × 255, never as black.
class CarouselTile : public ScreenFixture
{
};

TEST_F(CarouselTile, UnselectedTileNameIsDrawnAtFortyPercent)
{
    open();
    plug("KV-20");
    plug("SD-Echo");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 2; }));
    for (auto& tile : carousel().getDeviceArea().selectorItems)
    {
        SCOPED_TRACE(tile->getName());
        // Drawn over white, as the carousel's background is at the tiles' top.
        juce::Image image(juce::Image::RGB, tile->getWidth(), tile->getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            tile->paintEntireComponent(g, true);
        }
        const int darkest = darkestInNameBand(image);
        if (tile->getToggleState())
            EXPECT_LT(darkest, 40) << "the chosen tile's name in black";
        else
            EXPECT_NEAR(darkest, 153, 20) << "the other tile's name at 0.4 opacity";
    }
}
