/*
 * Takes the application from launch to quit. initialise() installs the signal handling and the
 * default look, puts up the splash, loads the devices, reads the arguments and starts a timer. The
 * end of the splash and the end of the timer each set a flag and call showMainWindowWhenDue(), and
 * whichever comes second opens the main window. Quit requests, from the close button or a signal,
 * meet in systemRequestedQuit(), where an existing main component gets its say first. shutdown()
 * then cancels the delayed calls before it takes anything down.
 */
#include "Shell/Main.h"
#include "Catalogue/ModelFolders.h"
#include "Catalogue/ModelLoading.h"
#include "Log/Common.h"
#include "Shell/CommandLine.h"
#include "Shell/QuitSignals.h"
#include "Shell/SplashScreenComponent.h"
#include "Screens/MainComponent.h"
#include "Controller/CoreController.h"
#include "Memory/WindowMemory.h"
#include "Demo/DemoPedals.h"

#include <BinaryData.h>

#include <utility>

void setRoundedCorners(void* nativeView, bool isFullScreen)
{
    // Only the macOS window layer has a corner radius to set.
    juce::ignoreUnused(nativeView, isFullScreen);
}

// Each side is capped on its own: a user area of 1280 x 1000 gives 1280 x 900, and 1920 x 1040
// gives 1440 x 900.
juce::Rectangle<int> StompdeckApplication::getWindowSize()
{
    // Without a primary display this stays as it is, so the result is the full 1440 x 900.
    juce::Rectangle<int> area(1440, 900);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    return {juce::jmin(area.getWidth(), 1440), juce::jmin(area.getHeight(), 900)};
}

StompdeckApplication::MainWindow::MainWindow(const juce::String& name, juce::Array<Device*>& deviceList)
    : DocumentWindow(name,
                     juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                         juce::ResizableWindow::backgroundColourId),
                     DocumentWindow::allButtons, true)
{
    setDropShadowEnabled(false);
    setLookAndFeel(&lookAndFeel);
    setTitleBarHeight(titleBarHeight);

    const auto size = getWindowSize();
    // The window owns the content and takes its size from it. The title bar comes off the height:
    // 900 leaves 846 for the content.
    setContentOwned(new MainComponent(size.getWidth(), size.getHeight() - titleBarHeight, deviceList), true);

    setResizable(false, false);
    // Centring comes first, because placeAsRemembered() leaves the window where it is when there
    // is no usable place. Neither move is remembered: moved() skips a window that is not showing
    // yet.
    centreWithSize(size.getWidth(), size.getHeight());
    placeAsRemembered();
    setVisible(true);
    // While the base class's constructor ran, its addToDesktop() could not reach the override
    // below, so the first native window gets its icon here.
    showIconToDesktop();
}

void StompdeckApplication::MainWindow::placeAsRemembered()
{
    // The size follows the screen, so only the place is taken back; off every screen, not even it.
    const auto remembered = CoreController::getInstance()->rememberedWindow();
    if (!remembered)
        return;
    std::vector<WindowBounds> screens;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        screens.push_back({display.userArea.getX(), display.userArea.getY(), display.userArea.getWidth(),
                           display.userArea.getHeight()});
    // The test takes the window's present size, not the remembered one, since that is the size it
    // will have at the remembered place.
    if (WindowMemory::reachable({remembered->x, remembered->y, getWidth(), getHeight()}, screens,
                                titleBarHeight))
        setTopLeftPosition(remembered->x, remembered->y);
    else
        CoreController::getInstance()->writeToLog("The window's remembered place " + remembered->toString() +
                                                  " is off every screen: it opens centred");
}

void StompdeckApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    // A full-screen or minimised window's position is not one the user chose for the normal
    // window, so it must not replace the remembered place.
    if (isShowing() && !isFullScreen() && !isMinimised())
        CoreController::getInstance()->rememberWindow({getX(), getY(), getWidth(), getHeight()});
}

void StompdeckApplication::MainWindow::addToDesktop(int windowStyleFlags, void* nativeWindowToAttachTo)
{
    // A new native window needs the icon again (the base class's constructor made the first one).
    DocumentWindow::addToDesktop(windowStyleFlags, nativeWindowToAttachTo);
    showIconToDesktop();
}

void StompdeckApplication::MainWindow::showIconToDesktop()
{
    // The menu entry's icon, so that docks and task lists show it for the window (_NET_WM_ICON).
    // The title bar draws only the logo.
    if (auto* peer = getPeer())
        peer->setIcon(
            juce::ImageCache::getFromMemory(BinaryData::stompdeck_png, BinaryData::stompdeck_pngSize));
}

StompdeckApplication::MainWindow::~MainWindow()
{
    // The content goes first, while the look-and-feel it draws with still exists.
    clearContentComponent();
    // The look-and-feel is a member and dies before the base class, which must not be left
    // pointing at it.
    setLookAndFeel(nullptr);
}

void StompdeckApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    if (auto* peer = getPeer())
        setRoundedCorners(peer->getNativeHandle(), isFullScreen());
}

bool StompdeckApplication::MainWindow::keyPressed(const juce::KeyPress& key)
{
    return fullScreenKey(*this, key) || DocumentWindow::keyPressed(key);
}

// Works on whichever window it is given, so it needs no MainWindow. Outside full screen Escape
// returns false and stays free for other handlers.
bool StompdeckApplication::MainWindow::fullScreenKey(juce::ResizableWindow& window, const juce::KeyPress& key)
{
    // The comparison includes the modifiers, so F11 with Ctrl or Shift held does not match.
    if (key == juce::KeyPress(juce::KeyPress::F11Key))
    {
        window.setFullScreen(!window.isFullScreen());
        return true;
    }
    if (key == juce::KeyPress(juce::KeyPress::escapeKey) && window.isFullScreen())
    {
        window.setFullScreen(false);
        return true;
    }
    return false;
}

// Asks the application instead of closing the window itself, so that a running update can still
// hold the quit back.
void StompdeckApplication::MainWindow::closeButtonPressed()
{
    JUCEApplication::getInstance()->systemRequestedQuit();
}

const juce::String StompdeckApplication::getApplicationName()
{
    return "Stompdeck";
}

const juce::String StompdeckApplication::getApplicationVersion()
{
    return Stompdeck::appVersion;
}

bool StompdeckApplication::moreThanOneInstanceAllowed()
{
    return true;
}

StompdeckApplication::StompdeckApplication() = default;

// Here, where the demo's type is complete.
StompdeckApplication::~StompdeckApplication() = default;

void StompdeckApplication::initialise(const juce::String& commandLine)
{
    Stompdeck::QuitSignals::install();
    xEvents = std::make_unique<XEventPump>();
    // The framework takes every typeface from the default look-and-feel, whatever a window sets,
    // so the application's look is the default: every text uses the embedded fonts.
    juce::LookAndFeel::setDefaultLookAndFeel(&defaultLookAndFeel);
    // Drops typefaces found under the earlier default look, so that later lookups go through the
    // new one.
    juce::Typeface::clearTypefaceCache();
    const auto size = getWindowSize();
    // The splash deletes itself, after which the safe pointer reads null. The callback therefore
    // touches only the application's own members.
    splash = new SplashScreenComponent(size.getWidth(), size.getHeight(),
                                       [this]
                                       {
                                           splashGone = true;
                                           showMainWindowWhenDue();
                                       });

    // Must come before the demo pedals and the main window are made, as both are given this array.
    Stompdeck::loadDevices(Stompdeck::ModelFolders::searchFolders(), devices);

    auto arguments = juce::StringArray::fromTokens(commandLine, true);
    arguments.removeEmptyStrings();
    firmwareFile = Stompdeck::CommandLine::firmwareFileIn(getCommandLineParameterArray());
    // File names are removed so that the demo does not take them for models: "--demo A f.syx"
    // leaves "--demo A". Going backwards keeps the indices still to be visited valid. The tokens
    // keep their quotes, hence unquoted().
    for (int i = arguments.size(); --i >= 0;)
        if (Stompdeck::CommandLine::isFirmwareFileArgument(arguments[i].unquoted()))
            arguments.remove(i);
    if (arguments.contains("--demo"))
    {
        // What is left after this is handed over as the model names.
        arguments.removeString("--demo");
        demo = std::make_unique<DemoPedals>(arguments, devices);
        // Set before the main window is created. The platform belongs to the demo, so shutdown()
        // has to take it back.
        MidiPlatform::setDefault(&demo->getPlatform());
        CoreController::pedalsFolderName = "demo-pedals";
        gLogToFile(STOMPDECK_LOG_PREFIX_IN("initialise") +
                   "demo mode: simulated pedals on a virtual MIDI system");
    }

    // The main window follows the splash: two seconds from now, and not before the splash was seen.
    mainWindowDelay.call(mainWindowDelayMs,
                         [this]
                         {
                             mainWindowDue = true;
                             showMainWindowWhenDue();
                         });
}

// Holds one call at a time: a second call() before the first is due replaces its callback and
// starts the delay again.
void StompdeckApplication::Later::call(int delayMs, std::function<void()> callback)
{
    pending = std::move(callback);
    startTimer(delayMs);
}

void StompdeckApplication::Later::cancel()
{
    stopTimer();
    pending = nullptr;
}

void StompdeckApplication::Later::timerCallback()
{
    // The framework's timer repeats until stopped, and this call is due once.
    stopTimer();
    // The callback is moved out before it runs, so it may itself use call() on this object without
    // destroying the function being executed.
    auto callback = std::exchange(pending, nullptr);
    if (callback)
        callback();
}

void StompdeckApplication::showMainWindowWhenDue()
{
    // Both flags are needed: if the timer fires at 2.0 s and the splash goes at 2.3 s, the first
    // call returns here and the second opens the window. The last test prevents a second window.
    if (!splashGone || !mainWindowDue || mainWindow != nullptr)
        return;
    const auto title = getApplicationName() + (demo != nullptr ? " (demo)" : "");
    mainWindow = std::make_unique<MainWindow>(title, devices);
    if (firmwareFile != juce::File())
        if (auto* main = dynamic_cast<MainComponent*>(mainWindow->getContentComponent()))
            main->openFirmwareFile(firmwareFile);
    // The simulated pedals appear two seconds after the window is made, so they arrive as pedals
    // plugged in while it is open.
    if (demo != nullptr)
        demoPlugDelay.call(demoPlugDelayMs,
                           [this]
                           {
                               if (demo != nullptr)
                                   demo->plugIn();
                           });
}

void StompdeckApplication::shutdown()
{
    // The delayed calls go first: one of them could otherwise open the main window in the middle
    // of the teardown.
    mainWindowDelay.cancel();
    demoPlugDelay.cancel();
    xEvents = nullptr;
    // A quit before the splash went.
    delete splash.getComponent();
    // The array holds plain pointers and deletes nothing itself.
    for (auto* device : devices)
        delete device;
    // clearQuick() keeps the array's storage; the next call gives it back.
    devices.clearQuick();
    devices.minimiseStorageOverheads();

    mainWindow = nullptr;

    CoreController::getInstance()->releaseInstance();
    // The controller no longer holds the demo's ports, so its pedals can go.
    demo.reset();
    MidiPlatform::setDefault(nullptr);
    // The default look is a member of this object, so the framework must drop its pointer before
    // the application is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void StompdeckApplication::anotherInstanceStarted(const juce::String&) {}

void StompdeckApplication::systemRequestedQuit()
{
    // During an update the window asks first; without one the update stops where it is (the
    // packet in flight has gone whole) and the application goes.
    if (auto* main =
            mainWindow != nullptr ? dynamic_cast<MainComponent*>(mainWindow->getContentComponent()) : nullptr)
    {
        // The quit travels as a callback: nothing ends here until the main component calls it.
        main->requestQuit([] { JUCEApplicationBase::quit(); });
        return;
    }
    MainComponent::stopUpdateForQuit();
    JUCEApplicationBase::quit();
}
