/*
 * Brings up the application's main component in a real window over the virtual MIDI platform, and
 * takes it down again after each test. SetUp installs process-wide defaults that point at fixture
 * members, open loads the models and builds the window, and plug adds pedals described by those
 * models. Clicks and waits run the message loop, so the screens react as they would in use.
 * TearDown removes users before what they use, and clears the defaults before the members are
 * destroyed.
 */
#include "Support/ScreenFixture.h"
#include "Catalogue/ModelLoading.h"
#include "Support/TempFolder.h"

void ScreenFixture::SetUp()
{
    // Skipping leaves SetUp here, yet googletest still calls TearDown, which therefore has to cope
    // with a window that was never made.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display (run the tests under Xvfb)";
    MidiDeviceManager::runOnceSoftStart = false;
    // Each test's pedals start with nothing remembered, whatever ran before it in this process.
    ::setenv("XDG_STATE_HOME", uniqueTempFolder("state").getFullPathName().toRawUTF8(), 1);
    MidiPlatform::setDefault(&platform);
    // As the application does: its look, and so its fonts, are the default.
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}

void ScreenFixture::TearDown()
{
    // The window owns the main component, so this deletes both and leaves main dangling until the
    // next line clears it.
    window.reset();
    main = nullptr;
    CoreController::getInstance()->releaseInstance();
    // Each pedal was built on its ports, so the pedals go first.
    pedals.clear();
    pedalPorts.clear();
    MidiPlatform::setDefault(nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    pumpFor(20);
}

void ScreenFixture::open(const juce::File& folder)
{
    const auto source =
        folder == juce::File() ? juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices") : folder;
    // A test that opens again after TearDown and SetUp starts from these models alone.
    devices.clear();
    // This array owns the devices and deletes them; the plain pointers to them were dropped just
    // before.
    models.clear();
    Stompdeck::loadDevices(source, devices);
    for (auto* device : devices)
        models.add(device);

    window = std::make_unique<juce::DocumentWindow>("Stompdeck screens", juce::Colours::black,
                                                    juce::DocumentWindow::closeButton, true);
    window->setLookAndFeel(&lookAndFeel);
    window->setUsingNativeTitleBar(false);
    window->setTitleBarHeight(0);
    main = new MainComponent(width, height, devices);
    // Ownership passes to the window, and true makes it take the component's size.
    window->setContentOwned(main, true);
    window->setTopLeftPosition(0, 0);
    window->setVisible(true);
    pumpFor(50);
}

Device* ScreenFixture::model(const juce::String& name) const
{
    for (auto* device : devices)
        if (device->devicename == name)
            return device;
    return nullptr;
}

bool ScreenFixture::openDevicePage()
{
    // Exactly one tile is required: with two pedals listed the wait runs out and the result is
    // false.
    if (!pumpUntil([&] { return tileCount() == 1; }))
        return false;
    click(carousel().getStartedButton);
    return onDevicePage();
}

SimulatedPedal& ScreenFixture::plug(const juce::String& modelName, const juce::String& portName,
                                    const std::function<void(SimulatedPedal::Options&)>& tweak)
{
    auto* description = model(modelName);
    // An unknown model name does not fail here; the pedal gets default options instead.
    auto options =
        description != nullptr ? SimulatedPedal::optionsFor(*description) : SimulatedPedal::Options{};
    if (portName.isNotEmpty())
        options.deviceName = portName;
    options.restartDelayMs = 300;
    options.image = pedalImage;
    // Runs last, so it can override the port name, the delay and the image set above.
    if (tweak)
        tweak(options);
    pedalPorts.push_back(std::make_unique<VirtualPedalPorts>(platform));
    pedals.push_back(std::make_unique<SimulatedPedal>(*pedalPorts.back(), options));
    pedals.back()->plugIn();
    return *pedals.back();
}

void ScreenFixture::expectImage(const juce::MemoryBlock& image)
{
    pedalImage = image;
    for (auto& pedal : pedals)
        pedal->expectImage(image);
}

void ScreenFixture::click(juce::Button& button)
{
    // The framework delivers the click as a message, which a loaded machine can hold back for any
    // time: the wait ends when the button has heard it (or is gone).
    struct Heard : juce::Button::Listener
    {
        bool clicked = false;
        void buttonClicked(juce::Button*) override { clicked = true; }
    } heard;
    juce::Component::SafePointer<juce::Button> alive(&button);
    // Read before the click, which may disable or delete the button. A disabled button ignores the
    // click, so waiting for it would use up the whole limit.
    const bool enabled = button.isEnabled();
    button.addListener(&heard);
    button.triggerClick();
    if (enabled)
        pumpUntil([&] { return heard.clicked || alive == nullptr; }, 5000);
    if (alive != nullptr)
        alive->removeListener(&heard);
    pumpFor(30);
}

// Searches depth first: a child's whole subtree comes before its next sibling, and root itself is
// not compared.
juce::Component* findByName(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findByName(*child, name))
            return found;
    }
    return nullptr;
}
