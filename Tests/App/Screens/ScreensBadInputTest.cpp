/*
 * Feeds the screens extreme input, from model folders with no or a hundred models to port names
 * that are empty, huge or malformed, and checks that counts, painting and layout hold up. Models
 * are written to a temporary folder and loaded when the window opens, while port lists go straight
 * to the window's port-change callback. Each round ends by painting the window and checking that
 * its parts stay inside their bounds.
 */
#include "Support/ScreenFixture.h"
#include "Support/TempFolder.h"

namespace
{
// A devices folder of n models named Model-0..n-1, without pictures.
juce::File modelsFolder(int n)
{
    auto folder = uniqueTempFolder("models");
    for (int i = 0; i < n; ++i)
    {
        auto model = folder.getChildFile("Model-" + juce::String(i));
        model.createDirectory();
        model.getChildFile("config.json")
            .replaceWithText("{\"devicename\": \"Model-" + juce::String(i) + "\", \"dfuname\": \"Model-" +
                             juce::String(i) + " Bootloader\"}");
    }
    return folder;
}

// The identifier comes from the row and not the name, so twenty equal names still make twenty
// distinct ports, in-0 to in-19.
juce::Array<juce::MidiDeviceInfo> ports(const juce::StringArray& names, const juce::String& prefix)
{
    juce::Array<juce::MidiDeviceInfo> list;
    for (int i = 0; i < names.size(); ++i)
        list.add({names[i], prefix + juce::String(i)});
    return list;
}
} // namespace

class ScreensBadInput : public ScreenFixture
{
protected:
    // As the controller reports a port change (nothing is pumped, so the real watcher, which sees
    // no ports, cannot report in between).
    void portsChanged(const juce::StringArray& names)
    {
        main->midiDeviceConnectStatusChanged(ports(names, "in-"), ports(names, "out-"), true);
    }

    // Every visible child of the carousel lies inside the carousel, and every tile inside its area.
    void expectInsideTheirBoxes()
    {
        auto& area = carousel().getDeviceArea();
        for (auto* child : carousel().getChildren())
        {
            if (child->isVisible())
            {
                EXPECT_TRUE(carousel().getLocalBounds().contains(child->getBounds())) << child->getName();
            }
        }
        for (auto& tile : area.selectorItems)
            EXPECT_TRUE(area.getLocalBounds().contains(tile->getBounds())) << tile->getName();
    }
};

TEST_F(ScreensBadInput, ModelFoldersOfAnySize)
{
    for (int n : {0, 1, 100})
    {
        SCOPED_TRACE(n);
        // The framework runs these once around the whole test, so each folder size gets its fresh
        // window by hand. The framework's own TearDown closes the last one.
        TearDown();
        SetUp();
        open(modelsFolder(n));
        EXPECT_EQ(devices.size(), n);
        EXPECT_EQ(carousel().getIndicator().getNumIndicators(), n < 2 ? 0 : n);
        EXPECT_EQ(carousel().isTimerRunning(), n > 1);
        // "Get Started" with nothing detected opens nothing.
        click(carousel().getStartedButton);
        EXPECT_TRUE(onCarousel());
        // The pixels are not compared; painting into an image just makes the drawing code run with
        // this input.
        juce::Image image(juce::Image::RGB, width, height, true);
        juce::Graphics g(image);
        main->paintEntireComponent(g, true);
        expectInsideTheirBoxes();
    }
}

TEST_F(ScreensBadInput, PortNamesOfAnyKind)
{
    open(modelsFolder(3));
    pumpFor(600); // the watcher's start-up refreshes
    const juce::String longName = juce::String::repeatedString("x", 1000);
    const juce::String notUtf8(juce::CharPointer_UTF8("\xc3\x28\xff\xfe"));
    juce::StringArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.add("Model-1");

    struct Case
    {
        const char* what;
        juce::StringArray names;
        int tiles;
        int unrecognised;
    };
    // An empty name is still one unrecognised port, unlike the empty list at the end. "MODEL-2
    // BOOTLOADER" matches the third model's dfuname, "Model-2 Bootloader", once case is ignored.
    const Case cases[] = {
        {"empty", {""}, 0, 1},
        {"1000 characters", {longName}, 0, 1},
        {"not UTF-8", {notUtf8}, 0, 1},
        {"the same name on 20 ports", twenty, 20, 0},
        {"boot loader in capitals", {"MODEL-2 BOOTLOADER"}, 1, 0},
        {"nothing", {}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same window takes every case, so each list must fully replace the one before: twenty
        // tiles shrink to one, then to none.
        portsChanged(c.names);
        EXPECT_EQ(tileCount(), c.tiles) << "recognised " << main->recognisedDevices.size();
        EXPECT_EQ(main->unrecognisedDevices.size(), c.unrecognised);
        EXPECT_EQ(carousel().getFoot().unrecognizedNames.size(), c.unrecognised);
        juce::Image image(juce::Image::RGB, width, height, true);
        juce::Graphics g(image);
        main->paintEntireComponent(g, true);
        expectInsideTheirBoxes();
    }
}
