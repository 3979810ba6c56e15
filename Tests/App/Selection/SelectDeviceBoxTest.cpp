#include "Support/ScreenFixture.h"

// "Select a device" opens the port the user chose among those the box showed, whatever the ports
// did while it was open.
class SelectDeviceBox : public ScreenFixture
{
protected:
    juce::Button& unrecognisedButton()
    {
        auto* button = dynamic_cast<juce::Button*>(findByName(carousel().getFoot(), "Unrecognized devices"));
        EXPECT_NE(button, nullptr);
        return *button;
    }

    // Opens the box, held open; returns the index of the port named port in it.
    int openBoxOn(const juce::String& port)
    {
        dialogs.holdAsync = true;
        click(unrecognisedButton());
        EXPECT_FALSE(dialogs.boxes.empty());
        return dialogs.boxes.empty()
                   ? -1
                   : dialogs.boxes.back().lists[0].second.indexOf(VirtualPedalPorts::portName(port));
    }

    juce::String identifierOf(const juce::String& port)
    {
        for (juce::HashMap<juce::String, juce::String>::Iterator it(main->unrecognisedDevices); it.next();)
            if (it.getValue() == VirtualPedalPorts::portName(port))
                return it.getKey();
        return {};
    }
};

TEST_F(SelectDeviceBox, KeepsThePortItWasOpenedWith)
{
    open();
    plug("KV-20", "Interface A");
    plug("KV-20", "Interface B");
    ASSERT_TRUE(pumpUntil([&] { return main->unrecognisedDevices.size() == 2; }));
    const auto chosen = identifierOf("Interface B");
    const int index = openBoxOn("Interface B");
    ASSERT_GE(index, 0);

    // More ports arrive while the box is open, and the lists are rebuilt.
    for (const char* port : {"Interface 0", "Interface 1", "Interface 2"})
        plug("KV-20", port);
    ASSERT_TRUE(pumpUntil([&] { return main->unrecognisedDevices.size() == 5; }));
    dialogs.answerHeld({1, {index, carousel().getFoot().supportDevices.indexOf("KV-20")}});
    ASSERT_TRUE(pumpUntil([&] { return onDevicePage(); }));
    EXPECT_EQ(main->currentIdentifier, chosen);
}

TEST_F(SelectDeviceBox, APortThatVanishedMeanwhileGivesTheErrorBox)
{
    open();
    auto& a = plug("KV-20", "Interface A");
    ASSERT_TRUE(pumpUntil([&] { return main->unrecognisedDevices.size() == 1; }));
    const int index = openBoxOn("Interface A");
    ASSERT_EQ(index, 0);

    // The chosen port goes and another takes its place in the rebuilt lists.
    a.unplug();
    plug("KV-20", "Interface C");
    ASSERT_TRUE(pumpUntil(
        [&] { return identifierOf("Interface C").isNotEmpty() && main->unrecognisedDevices.size() == 1; }));
    dialogs.answerHeld({1, {index, carousel().getFoot().supportDevices.indexOf("KV-20")}});
    pumpFor(300);
    EXPECT_TRUE(onCarousel());
    EXPECT_EQ(main->currentDevice, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes.back().title, "Error");
    EXPECT_EQ(dialogs.boxes.back().icon, juce::MessageBoxIconType::WarningIcon);
}
