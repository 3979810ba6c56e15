#include "Support/GoldenImage.h"
#include "Support/ScreenFixture.h"

#include "Selection/AboutWindow.h"
#include "Style/DialogLookAndFeel.h"

// Where the look is the behaviour: the screens as a user sees them, against committed references.
class ScreensGolden : public ScreenFixture
{
protected:
    void expectGolden(juce::Component& component, const juce::String& name)
    {
        const auto result = compareWithGolden(renderComponent(component), name);
        EXPECT_TRUE(result.matches) << name << ": " << result.message;
    }

    // A model that updates without replies sits in its boot loader, which is asked for no version:
    // its footer stays empty.
    void openPageOf(const juce::String& modelName)
    {
        plug(modelName);
        ASSERT_TRUE(openDevicePage());
        if (!model(modelName)->updatesWithoutReplies())
            ASSERT_TRUE(pumpUntil([&] { return page().footer.currentVersion.isNotEmpty(); }));
        else
            pumpFor(300);
    }
};

TEST_F(ScreensGolden, CarouselRotatingShowsTheFirstModelAndItsDots)
{
    open();
    carousel().stopTimer();
    expectGolden(*main, "carousel-rotating");
}

TEST_F(ScreensGolden, CarouselWithTwoTilesShowsTheFirstSelected)
{
    open();
    plug("KV-20");
    plug("SD-Echo");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 2; }));
    // Tiles come in the map's order; make the picture independent of it.
    auto& area = carousel().getDeviceArea();
    for (auto& tile : area.selectorItems)
        if (tile->deviceName == "KV-20")
            click(*tile);
    expectGolden(*main, "carousel-two-tiles");
}

// Two pedals of one model and a third: the twins show their place on the bus, the one opened
// before also its version; the second is chosen.
TEST_F(ScreensGolden, CarouselTwinsShowWhatTellsThemApart)
{
    open();
    plug("KV-20");
    ASSERT_TRUE(openDevicePage());
    ASSERT_TRUE(pumpUntil([&] { return page().footer.currentVersion.isNotEmpty(); }));
    click(page().menu.back);
    plug("KV-20");
    plug("SD-Echo");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 3; }));
    auto& area = carousel().getDeviceArea();
    ASSERT_EQ(area.selectorItems[0]->label, "USB 9-1  v1.2.3");
    click(*area.selectorItems[1]);
    expectGolden(*main, "carousel-twins");
}

TEST_F(ScreensGolden, DevicePageOfEachShippedModel)
{
    for (const char* name : {"KV-20", "SD-Echo", "SD-Fuzz"})
    {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        open();
        openPageOf(name);
        expectGolden(*main, juce::String("device-page-") + name);
    }
}

TEST_F(ScreensGolden, AboutWindow)
{
    Stompdeck::DialogLookAndFeel dialogLook;
    Stompdeck::AboutComponent about(juce::URL("https://www.aldmere.com"));
    about.setLookAndFeel(&dialogLook);
    about.setSize(498, 268);
    // The build date changes with every build: draw a fixed one.
    if (auto* version = dynamic_cast<juce::Label*>(findByName(about, "version")))
        version->setText("v1.0.4\nBuild date: 26 Nov 2025", juce::dontSendNotification);
    if (auto* copyright = dynamic_cast<juce::Label*>(findByName(about, "copyright")))
        copyright->setText(juce::String(juce::CharPointer_UTF8("Copyright \xc2\xa9 2025 Aldmere.")),
                           juce::dontSendNotification);
    expectGolden(about, "about");
    about.setLookAndFeel(nullptr);
}
