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

// A shop's bench: two pedals of one model and a third plugged in while the user has chosen the
// second. The choice, the order and the labels that tell the twins apart hold, and "Get Started"
// opens the pedal that was chosen.
TEST_F(CarouselTile, TheChosenTileStaysChosenAcrossPortChanges)
{
    open();
    plug("KV-20");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 1; }));
    plug("KV-20");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 2; }));
    auto& area = carousel().getDeviceArea();
    const auto first = area.selectorItems[0]->getComponentID();
    const auto second = area.selectorItems[1]->getComponentID();
    EXPECT_EQ(area.selectorItems[0]->label, "USB 9-1");
    EXPECT_EQ(area.selectorItems[1]->label, "USB 9-2");
    click(*area.selectorItems[1]);

    plug("SD-Echo");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 3; }));
    ASSERT_EQ(area.selectorItems[0]->getComponentID(), first) << "tiles keep the order the pedals came in";
    ASSERT_EQ(area.selectorItems[1]->getComponentID(), second);
    EXPECT_EQ(area.selectorItems[2]->deviceName, "SD-Echo");
    EXPECT_EQ(area.selectorItems[2]->label, "") << "a model plugged in once needs no label";
    EXPECT_TRUE(area.selectorItems[1]->getToggleState());
    EXPECT_FALSE(area.selectorItems[0]->getToggleState());
    EXPECT_EQ(area.selectedIdentifier, second);
    EXPECT_EQ(carousel().getFoot().message, "KV-20 Detected");

    click(carousel().getStartedButton);
    ASSERT_TRUE(onDevicePage());
    EXPECT_EQ(CoreController::getInstance()->getCurrentInputIdentifier(), second);
}

// The carousel rotating through every model keeps the scaled pictures of the models on screen
// only, not one for each model it has shown.
TEST_F(CarouselTile, ScaledPicturesAreKeptOnlyForTheModelsOnScreen)
{
    open();
    auto& area = carousel().getDeviceArea();
    ASSERT_GE(devices.size(), 3);
    for (int round = 0; round < 2; ++round)
        for (auto* device : devices)
        {
            area.switchDevice(device, false);
            juce::Image image(juce::Image::RGB, juce::jmax(1, area.getWidth()),
                              juce::jmax(1, area.getHeight()), true);
            juce::Graphics g(image);
            area.paintEntireComponent(g, true);
            EXPECT_LE(area.scaledPictureCount(), 2u) << device->devicename;
        }
}
