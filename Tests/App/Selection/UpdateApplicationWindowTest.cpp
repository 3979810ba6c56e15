// The application update dialog: its layout, and the real dialog against the local cloud service.
#include "Selection/UpdateApplicationWindow.h"

#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"
#include "Selection/AboutWindow.h"
#include "Support/CloudService.h"
#include "Support/GoldenImage.h"
#include "Support/MessageLoop.h"
#include "Support/ScriptedDialogs.h"
#include "Support/SmallDisk.h"
#include "Support/StandInOpener.h"
#include "Style/DialogLookAndFeel.h"
#include "Style/StompdeckLookAndFeel.h"

#include <gtest/gtest.h>

#include "Support/TempFolder.h"

namespace
{
using Stompdeck::UpdateApplicationWindow;
using Stompdeck::UpdateComponent;

// The tests compare label texts whole, so the line breaks and the space that ends this one count.
// Most waits are for one of these texts, so a changed wording shows up as a wait that runs out,
// with the actual text printed.
const juce::String offerText = "A new version of Stompdeck is available\nWould you like to download it? ";
const juce::String upToDateText = "No New Version Available\nYour Stompdeck version is up to date.";
const juce::String noDownloadText = "Failed to find any new downloads\nPlease try again in a few minutes.";
const juce::String completedText = "Download completes.";
// Only the start of a message: the dialog appends the path and the system's reason in brackets, so
// tests either match it with startsWith or build the full text.
const juce::String notWrittenText = "The installer could not be written:\n";
const juce::String failureText = "Failed to connect to the server.\nPlease check the network.";

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Searches depth first by component name, not by shown text: a child is tested before its own
// children, and its whole subtree before the next sibling. Returns null when nothing matches.
juce::Component* childNamed(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = childNamed(*child, name))
            return found;
    }
    return nullptr;
}

// Finds the bar by its type among the direct children only; unlike childNamed it does not go
// deeper.
juce::ProgressBar* progressBarOf(juce::Component& component)
{
    for (auto* child : component.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*>(child))
            return bar;
    return nullptr;
}

} // namespace

// Builds the component without a window or a service and looks at it before any message is pumped,
// so what is checked is the state it starts in.
TEST(UpdateComponentLayout, StartsCheckingAndLaysOutLabelBarAndButtons)
{
    // The 360 wide bar and the 100 wide buttons are centred, and the buttons start 50 above the
    // bottom. For 500 x 270 that gives (500 - 360) / 2 = 70 for the bar, and (500 - 100) / 2 = 200
    // and 270 - 50 = 220 for the buttons. At a width of 300 the bar keeps its size and starts at
    // (300 - 360) / 2 = -30, so it sticks out 30 on both sides.
    const struct
    {
        int width, height;
        juce::Rectangle<int> label, bar, buttons;
    } rows[] = {
        // The dialog's own content: 500 x 300 less the 30 of the title bar.
        {500, 270, {20, 50, 460, 50}, {70, 120, 360, 30}, {200, 220, 100, 30}},
        {600, 400, {20, 50, 560, 50}, {120, 120, 360, 30}, {250, 350, 100, 30}},
        // No room for the bar's band: it counts as 20 high.
        {300, 150, {20, 50, 260, 50}, {-30, 105, 360, 30}, {100, 100, 100, 30}},
        // Less than 80 above the buttons: the label gets what is left after its first 30.
        {300, 120, {20, 50, 260, 20}, {-30, 75, 360, 30}, {100, 70, 100, 30}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.width) + " x " + juce::String(row.height));
        UpdateComponent component;
        component.setSize(row.width, row.height);

        // A dynamic_cast of null gives null, so the one assertion below catches a missing child as
        // well as one of the wrong type.
        auto* label = dynamic_cast<juce::Label*>(childNamed(component, "Checking for update..."));
        auto* bar = progressBarOf(component);
        auto* download = childNamed(component, "Download");
        auto* open = childNamed(component, "Open Folder");
        ASSERT_TRUE(label != nullptr && bar != nullptr && download != nullptr && open != nullptr);

        EXPECT_EQ(component.getThreadName(), juce::String("ProgressThread"));
        EXPECT_TRUE(component.isThreadRunning());
        EXPECT_EQ(label->getText(), juce::String("Checking for update..."));
        EXPECT_EQ(label->getFont().getHeight(), 18.0f);
        EXPECT_EQ(label->getJustificationType(), juce::Justification(juce::Justification::centred));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(download->isVisible());
        EXPECT_FALSE(open->isVisible());

        EXPECT_EQ(label->getBounds(), row.label) << label->getBounds().toString();
        EXPECT_EQ(bar->getBounds(), row.bar) << bar->getBounds().toString();
        // Both buttons have the same rectangle, which works because they are not shown together:
        // Download belongs to the offer, Open Folder to the finished download. The bounds are set
        // even while they are hidden.
        EXPECT_EQ(download->getBounds(), row.buttons) << download->getBounds().toString();
        EXPECT_EQ(open->getBounds(), row.buttons) << open->getBounds().toString();
    }
}

// The real dialog in a real window, with the controller's cloud client talking to the local service
// and the folder chooser answered from a script.
class UpdateDialog : public ::testing::Test
{
protected:
    juce::File folder = uniqueTempFolder("update-test");
    // An entry pushed to files answers the folder chooser, so it has to be queued before Download
    // is clicked. With nothing queued the chooser counts as cancelled.
    ScriptedDialogs dialogs;
    // Has to outlive its time as the default look, so TearDown takes it out of that role before
    // the fixture is destroyed.
    StompdeckLookAndFeel appLook;
    std::unique_ptr<CloudService> service;
    // Becomes null when the window is deleted, which is how the tests notice that it is gone. It
    // does not own the window.
    juce::Component::SafePointer<UpdateApplicationWindow> window;
    // 70000 bytes from a fixed seed: the same in each run, yet irregular enough that a cut,
    // shifted or repeated part shows in the comparison.
    const juce::MemoryBlock installer = []
    {
        juce::MemoryBlock block(70000);
        juce::Random(20240611).fillBitsRandomly(block.getData(), block.getSize());
        return block;
    }();
    // Both settings are static and so outlast a single test. They are read here, while the fixture
    // is constructed, before SetUp shortens them.
    const int savedInterval = UpdateComponent::passIntervalMs;
    const int savedLimit = UpdateComponent::passLimit;

    // The dialog does not keep the name the service gives the file, so the tests look for
    // storedName in the chosen folder. Both names carry 1.0.5, so a test that expects a stored
    // file has to serve that version.
    static constexpr const char* servedName = "Stompdeck-1.0.5-linux.tar.gz";
    static constexpr const char* storedName = "Stompdeck_1.0.5.tar.gz";

    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs, so it has to cope with
        // a window, a service and a folder that were never made.
        if (!hasDisplay())
            GTEST_SKIP() << "no display (run the tests under Xvfb)";
        // Short passes, but still some seconds for the handshake with the service.
        UpdateComponent::passIntervalMs = 20;
        // 250 passes of 20 ms give the check about 5 seconds before it reports that there is no
        // connection.
        UpdateComponent::passLimit = 250;
        // As the application does: its look, and so its fonts, are the default.
        juce::LookAndFeel::setDefaultLookAndFeel(&appLook);
        // Typefaces cached under an earlier default look would otherwise still be used and change
        // the golden images.
        juce::Typeface::clearTypefaceCache();
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }

    // The order matters: the window goes first because its thread uses the cloud client, then the
    // client, then the service the client talks to. The static settings and the default look
    // follow once nothing on screen depends on them.
    void TearDown() override
    {
        closeWindow();
        stopCloud();
        UpdateComponent::passIntervalMs = savedInterval;
        UpdateComponent::passLimit = savedLimit;
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
        folder.deleteRecursively();
    }

    // Null while the controller has no client, as after stopCloud().
    static CorvantaCloud* cloud() { return CoreController::getInstance()->cloud(); }

    // Starts a service that offers one release with one file. The faults argument is the text of a
    // JSON array and is spliced in unquoted. The client is not connected here: a test does that
    // afterwards with the base URL of the started service.
    bool startService(const juce::String& version, const juce::String& faults = "[]",
                      const juce::String& subfolder = "service")
    {
        const auto key = juce::String("aldmere/stompdeck/") + UpdateComponent::cloudModel;
        // The installer travels inside the JSON as hex. Group size 0 keeps spaces out, so 70000
        // bytes become exactly 140000 digits.
        const auto json = R"({"firmware": {")" + key + R"(": {"version": ")" + version +
                          R"(", "files": [{"name": ")" + servedName + R"(", "hex": ")" +
                          juce::String::toHexString(installer.getData(), (int)installer.getSize(), 0) +
                          R"("}]}}, "faults": )" + faults + "}";
        const auto config = juce::JSON::parse(json);
        // Text that does not parse gives a void value, so a slip in the version or faults argument
        // ends here as a failed start.
        if (!config.isObject())
            return false;
        service = std::make_unique<CloudService>(folder.getChildFile(subfolder), config);
        return service->start();
    }

    void stopCloud()
    {
        // The controller drops its client before the service disappears, so no client is left
        // pointing at a dead address.
        CoreController::getInstance()->useCloud(nullptr);
        service.reset();
    }

    void openDialog()
    {
        // No one here deletes the window: the last argument of enterModalState has it deleted when
        // its modal state ends, so the test keeps only the SafePointer.
        auto* opened = new UpdateApplicationWindow();
        opened->enterModalState(true, nullptr, true);
        window = opened;
    }

    // The deletion happens in the message loop, not inside closeButtonPressed(), so the loop is
    // pumped until the pointer turns null. If the window is already gone, only the check is left,
    // so TearDown can call this after a test that closed its own dialog.
    void closeWindow()
    {
        if (window != nullptr)
            window->closeButtonPressed();
        EXPECT_TRUE(pumpUntil([&] { return window == nullptr; }, 5000)) << "the dialog was not deleted";
    }

    // Needs an open window, as do message(), child() and bar(), which all go through it.
    UpdateComponent& content() { return *dynamic_cast<UpdateComponent*>(window->getContentComponent()); }
    juce::String message()
    {
        // The label keeps the name it was created with while its text changes, so the first text
        // finds it in each state.
        return dynamic_cast<juce::Label*>(childNamed(content(), "Checking for update..."))->getText();
    }
    juce::Component& child(const juce::String& name) { return *childNamed(content(), name); }
    juce::ProgressBar& bar() { return *progressBarOf(content()); }

    void click(const juce::String& name)
    {
        // triggerClick() only posts the click, so the loop has to run for a moment before the
        // button's handler has been called.
        dynamic_cast<juce::Button&>(child(name)).triggerClick();
        pumpFor(30);
    }

    // True when no step of a check is left pending in the client. No client at all also counts as
    // clear, so a test that wants to learn something from this has to ask before stopCloud().
    static bool cloudFlagsClear()
    {
        auto* client = cloud();
        return client == nullptr || (!client->m_bVersionCodeReady && !client->m_bDownloading &&
                                     !client->m_bDownloadDone && !client->m_bNeedDownFW);
    }

    void expectGolden(const juce::String& name)
    {
        const auto result = compareWithGolden(renderComponent(*window), name);
        EXPECT_TRUE(result.matches) << name << ": " << result.message;
    }
};

TEST_F(UpdateDialog, WithoutATokenItGivesUpAfterThePasses)
{
    // With the 20 ms pauses from SetUp this check gives up after about a fifth of a second instead
    // of five.
    UpdateComponent::passLimit = 10;
    stopCloud();
    for (const bool withClient : {false, true})
    {
        SCOPED_TRACE(withClient ? "service down" : "no cloud client");
        if (withClient)
        {
            // A port that just closed: every connection is refused.
            ASSERT_TRUE(startService("1.0.5"));
            // The address has to be read while the service still exists.
            const auto baseUrl = service->getBaseUrl();
            service.reset();
            CloudService::useControllerClientAt(baseUrl);
        }

        // Taken before the dialog opens, so the eleven pauses, 11 x 20 = 220 ms, lie wholly inside
        // the measured time. The unsigned difference stays right even if the counter wraps.
        const auto started = juce::Time::getMillisecondCounter();
        openDialog();
        EXPECT_EQ(message(), juce::String("Checking for update..."));
        ASSERT_TRUE(pumpUntil([&] { return message() == failureText; }, 20000)) << message();
        // Ten passes counted, the eleventh gives up, the twelfth shows it: eleven pauses at least.
        EXPECT_GE(juce::Time::getMillisecondCounter() - started, 11u * 20u);
        EXPECT_EQ(content().getState(), UpdateComponent::noConnection);
        EXPECT_FALSE(bar().isVisible());
        EXPECT_FALSE(child("Download").isVisible());
        EXPECT_FALSE(child("Open Folder").isVisible());
        // Without a connection the thread ends by itself, whereas after the up-to-date message it
        // runs on until the dialog is closed.
        EXPECT_TRUE(pumpUntil([&] { return !content().isThreadRunning(); }, 5000));
        EXPECT_TRUE(cloudFlagsClear());
        if (withClient)
        {
            EXPECT_FALSE(cloud()->isGotToken());
        }
        closeWindow();
        stopCloud();
    }
}

TEST_F(UpdateDialog, NoNewerReleaseSaysUpToDateAndOffersNothing)
{
    // The first two rows depend on the program's own version: 1.0.4 must not count as newer, while
    // the download tests need 1.0.5 to. A version that is not three plain numbers is never
    // offered, even 2.0, and a description that cannot be fetched ends in the same text.
    const struct
    {
        const char* name;
        const char* version;
        const char* faults;
    } rows[] = {
        {"same version", "1.0.4", "[]"},
        {"older version", "0.9.9", "[]"},
        {"two parts", "2.0", "[]"},
        {"version that is a path", "1.0.5/../../x", "[]"},
        {"service gives up on the description", "1.0.5", R"([{"target": "latest", "mode": "status500"}])"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The row's name is also the service's subfolder, so each round starts in a folder of its
        // own.
        ASSERT_TRUE(startService(row.version, row.faults, row.name));
        CloudService::useControllerClientAt(service->getBaseUrl());
        openDialog();

        ASSERT_TRUE(pumpUntil([&] { return message() == upToDateText; })) << message();
        EXPECT_EQ(content().getState(), UpdateComponent::finished);
        EXPECT_FALSE(bar().isVisible());
        EXPECT_FALSE(child("Download").isVisible());
        EXPECT_FALSE(child("Open Folder").isVisible());
        // It waits for the user to close it.
        pumpFor(100);
        EXPECT_TRUE(content().isThreadRunning());

        const auto latest = service->getRequests("latest");
        // Guards the index below. Only the first request is compared, since a client that meets an
        // error may ask more than once.
        ASSERT_FALSE(latest.isEmpty());
        EXPECT_EQ(latest[0]["path"].toString(), juce::String("/api/v2/firmware/aldmere/stompdeck/") +
                                                    UpdateComponent::cloudModel + "/latest");
        // The check stops at the description: it asks neither for the file's address nor for the
        // file, and no folder chooser appears.
        EXPECT_TRUE(service->getRequests("address").isEmpty());
        EXPECT_TRUE(service->getRequests("file").isEmpty());
        EXPECT_TRUE(dialogs.chooserTitles.isEmpty());

        closeWindow();
        // Asked while the client still exists; after stopCloud() the answer would be true whatever
        // the dialog had left behind.
        EXPECT_TRUE(cloudFlagsClear());
        stopCloud();
    }
}

TEST_F(UpdateDialog, DownloadStoresTheServedInstallerInTheChosenFolder)
{
    ASSERT_TRUE(startService("1.0.5"));
    CloudService::useControllerClientAt(service->getBaseUrl());

    // A plain file in the middle of a path: no folder can be created beneath it, whatever rights
    // the tests run with.
    const auto plainFile = folder.getChildFile("plain.txt");
    ASSERT_TRUE(plainFile.replaceWithText("not a folder"));
    // Longer than the installer: what is stored must not keep its tail.
    juce::MemoryBlock old(100000);
    old.fillWith(0x5a);
    const struct
    {
        const char* name;
        juce::File chosen;
        bool existing;
        bool stored;
    } rows[] = {
        {"a folder that does not exist yet", folder.getChildFile("new").getChildFile("nested"), false, true},
        {"a file of that name is replaced", folder.getChildFile("existing"), true, true},
        {"a folder that cannot be made", plainFile.getChildFile("sub"), false, false},
    };
    // One service serves all rows, so its count of file requests keeps growing and is compared
    // with this running total.
    int downloads = 0;
    for (const auto& row : rows)
    {
        const bool first = downloads == 0;
        SCOPED_TRACE(row.name);
        const auto target = row.chosen.getChildFile(storedName);
        if (row.existing)
        {
            ASSERT_TRUE(row.chosen.createDirectory().wasOk());
            ASSERT_TRUE(target.replaceWithData(old.getData(), old.getSize()));
            ASSERT_TRUE(row.chosen.getChildFile("keep.txt").replaceWithText("mine"));
        }
        else
        {
            ASSERT_FALSE(row.chosen.exists());
        }

        // Each row opens a new dialog on the same client, so anything left over from the previous
        // download would disturb this one.
        openDialog();
        EXPECT_TRUE(bar().isVisible());
        ASSERT_TRUE(pumpUntil([&] { return message() == offerText; })) << message();
        EXPECT_EQ(content().getState(), UpdateComponent::offerShown);
        EXPECT_TRUE(child("Download").isVisible());
        EXPECT_FALSE(bar().isVisible());
        EXPECT_FALSE(child("Open Folder").isVisible());

        // The offer looks the same in each row, so the picture and the cancelled chooser are
        // checked once. No answer is queued yet, which makes this first click a cancel.
        if (first)
        {
            expectGolden("update-dialog-offer");
            // Cancelling the chooser keeps the offer.
            click("Download");
            pumpFor(100);
            ASSERT_EQ(dialogs.chooserTitles.size(), 1);
            EXPECT_EQ(dialogs.chooserTitles[0], juce::String(UpdateComponent::folderChooserTitle));
            EXPECT_EQ(content().getState(), UpdateComponent::offerShown);
            EXPECT_EQ(message(), offerText);
            EXPECT_TRUE(child("Download").isVisible());
        }

        dialogs.files.push_back(row.chosen);
        click("Download");
        // Waits for either ending, so a wrong one fails in the checks below with its message
        // instead of running into the time limit.
        ASSERT_TRUE(
            pumpUntil([&] { return message() == completedText || message().startsWith(notWrittenText); }))
            << message();
        // The count rises in the last row too: the file is fetched first, and only storing it
        // reveals that the folder cannot be made.
        EXPECT_EQ(service->getRequests("file").size(), ++downloads);

        if (row.stored)
        {
            EXPECT_EQ(message(), completedText);
            EXPECT_TRUE(child("Open Folder").isVisible());
            EXPECT_FALSE(child("Download").isVisible());
            EXPECT_FALSE(bar().isVisible());
            EXPECT_EQ(content().getState(), UpdateComponent::saved);
            EXPECT_TRUE(pumpUntil([&] { return !content().isThreadRunning(); }, 5000));
            EXPECT_TRUE(cloudFlagsClear());

            juce::MemoryBlock written;
            ASSERT_TRUE(target.loadFileAsData(written));
            // Compares size as well as content, so 30000 bytes left of the old 100000 would fail
            // here.
            EXPECT_EQ(written, installer);
            // Hidden entries count too: no temporary file is left beside it.
            EXPECT_EQ(row.chosen.getNumberOfChildFiles(juce::File::findFilesAndDirectories),
                      row.existing ? 2 : 1);
            if (row.existing)
            {
                EXPECT_EQ(row.chosen.getChildFile("keep.txt").loadFileAsString(), juce::String("mine"));
            }
            if (first)
                expectGolden("update-dialog-completed");
        }
        else
        {
            // Says where, not that nothing was found.
            EXPECT_EQ(message(), notWrittenText + row.chosen.getFullPathName() + " (File exists)");
            // A failed write ends in the finished state; saved is kept for a file that is really
            // in place.
            EXPECT_EQ(content().getState(), UpdateComponent::finished);
            EXPECT_FALSE(child("Open Folder").isVisible());
            EXPECT_FALSE(row.chosen.exists());
            EXPECT_EQ(plainFile.loadFileAsString(), juce::String("not a folder"));
        }
        closeWindow();
    }
}

// The folder is handed to xdg-open as one argument: its name never reaches a shell, and the
// cloud credentials never reach the file manager.
TEST_F(UpdateDialog, OpenFolderHandsTheFolderAsOneArgumentWithoutSecrets)
{
    ASSERT_TRUE(startService("1.0.5"));
    CloudService::useControllerClientAt(service->getBaseUrl());
    // If a shell saw this name, either id command would run and create a PWNED file; the quotes,
    // the space and the other signs would split or change the argument.
    const auto chosen = folder.getChildFile("dl$(id>PWNED) 'single' \"double\" `id>PWNED2` ;&|*");
    openDialog();
    ASSERT_TRUE(pumpUntil([&] { return message() == offerText; })) << message();
    dialogs.files.push_back(chosen);
    click("Download");
    ASSERT_TRUE(pumpUntil([&] { return message() == completedText; })) << message();

    // Has to be in place before the click, so that the program started by Open Folder is the
    // recorded one.
    StandInOpener opener;
    dialogs.launch = true;
    click("Open Folder");
    EXPECT_EQ(dialogs.openedFolders, juce::Array<juce::File>(chosen));
    const auto starts = opener.waitForStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    // A list with exactly one entry: the path arrived unsplit and unquoted, with nothing added.
    EXPECT_EQ(starts[0].arguments, juce::StringArray(chosen.getFullPathName()));
    // The whole environment is joined into one text, so the secret is found under any variable
    // name.
    EXPECT_FALSE(starts[0].environment.joinIntoString("\n").contains(StandInOpener::secret));
    // The redirections in the folder's name are relative, so their files would appear in the
    // working directory.
    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_FALSE(here.getChildFile("PWNED").exists() || here.getChildFile("PWNED2").exists());
}

// The installer is larger than what is left on the disk: the dialog says it could not be written
// and where, and nothing of it is left.
TEST_F(UpdateDialog, AFullDiskSaysTheInstallerCouldNotBeWrittenAndWhere)
{
    SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    ASSERT_TRUE(startService("1.0.5"));
    CloudService::useControllerClientAt(service->getBaseUrl());
    openDialog();
    ASSERT_TRUE(pumpUntil([&] { return message() == offerText; })) << message();
    dialogs.files.push_back(disk.folder);
    click("Download");
    // Waits only for the fixed start, so that a wrong path or reason shows up in the comparison
    // that follows.
    ASSERT_TRUE(pumpUntil([&] { return message().startsWith(notWrittenText); })) << message();
    // Here the message names the file itself, since the folder exists and writing into it is what
    // failed; in the row with the folder that cannot be made it names the folder.
    EXPECT_EQ(message(), notWrittenText + disk.folder.getChildFile(storedName).getFullPathName() +
                             " (No space left on device)");
    EXPECT_FALSE(child("Open Folder").isVisible());
    EXPECT_EQ(disk.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(UpdateDialog, ADownloadTheClientGivesUpOnFindsNothingToStore)
{
    // The fault has no limit on how often it applies, so each attempt is spoilt and the client
    // uses up fileAttemptLimit requests.
    ASSERT_TRUE(startService("1.0.5", R"([{"target": "file", "mode": "wrongchecksum"}])"));
    CloudService::useControllerClientAt(service->getBaseUrl());
    const auto chosen = folder.getChildFile("chosen");

    openDialog();
    ASSERT_TRUE(pumpUntil([&] { return message() == offerText; })) << message();
    dialogs.files.push_back(chosen);
    click("Download");
    ASSERT_TRUE(pumpUntil([&] { return message() == noDownloadText; })) << message();
    EXPECT_EQ(content().getState(), UpdateComponent::finished);
    EXPECT_EQ(service->getRequests("file").size(), CorvantaCloud::fileAttemptLimit);
    EXPECT_FALSE(child("Open Folder").isVisible());
    EXPECT_FALSE(bar().isVisible());
    // The chosen folder is not even created, because there was nothing to put in it.
    EXPECT_FALSE(chosen.exists());
}

TEST_F(UpdateDialog, ClosingMidDownloadEndsTheCheckAtOnceAndWritesNothing)
{
    // One slow answer of 3 seconds leaves time to close the dialog while the file is still on its
    // way.
    ASSERT_TRUE(startService("1.0.5", R"([{"target": "file", "mode": "slow", "seconds": 3, "times": 1}])"));
    CloudService::useControllerClientAt(service->getBaseUrl());
    const auto chosen = folder.getChildFile("chosen");

    openDialog();
    ASSERT_TRUE(pumpUntil([&] { return message() == offerText; })) << message();
    dialogs.files.push_back(chosen);
    click("Download");
    // The request shows that the service is busy with the file, the flag that the client counts
    // itself as downloading; the close has to fall into that stretch.
    ASSERT_TRUE(pumpUntil([&] { return service->getRequests("file").size() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return cloud()->m_bDownloading.load(); }));

    // The next pause would be a minute long: only the close can end it.
    UpdateComponent::passIntervalMs = 60000;
    // Lets the current 20 ms pause run out, so that the thread is already in the long one when the
    // window closes.
    pumpFor(200);
    // Taken before the close. The window is deleted only when messages are pumped, and the wait
    // for the thread below does not pump, so the reference stays valid until then.
    auto& check = content();
    EXPECT_EQ(check.getState(), UpdateComponent::downloading);
    window->closeButtonPressed();
    EXPECT_TRUE(cloudFlagsClear());
    // 2 seconds against a pause of 60: the thread can pass only if the close wakes it.
    EXPECT_TRUE(check.waitForThreadToExit(2000));
    UpdateComponent::passIntervalMs = 20;
    EXPECT_TRUE(pumpUntil([&] { return window == nullptr; }, 5000));

    // The client finishes its download afterwards; nobody stores it.
    ASSERT_TRUE(pumpUntil([&] { return cloud()->m_bDownloadDone.load(); }));
    // Leaves time for a late store to happen before the folder is looked for.
    pumpFor(200);
    EXPECT_FALSE(chosen.exists());
}

TEST_F(UpdateDialog, AboutsCheckForUpdateLeavesOnlyTheUpdateDialog)
{
    stopCloud(); // no client: the check just counts its passes, more than this test lasts
    // 1000 passes of 20 ms are about 20 seconds.
    UpdateComponent::passLimit = 1000;
    // The modal counts below mean something only if no dialog from an earlier test is still open.
    ASSERT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
    Stompdeck::AboutWindow::open();
    juce::Component::SafePointer<juce::Component> about(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(dynamic_cast<Stompdeck::AboutWindow*>(about.getComponent()), nullptr);
    auto* button = dynamic_cast<juce::Button*>(childNamed(*about, "Check for update"));
    ASSERT_NE(button, nullptr);

    button->triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return about == nullptr; }, 5000)) << "the About window is still there";
    ASSERT_EQ(juce::Component::getNumCurrentlyModalComponents(), 1);
    // Kept in the fixture's pointer, so TearDown closes the dialog even if a later assertion ends
    // the test early.
    window = dynamic_cast<UpdateApplicationWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_TRUE(window != nullptr);

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getName(), juce::String("Check for update"));
    EXPECT_EQ(window->getWidth(), 500);
    EXPECT_EQ(window->getHeight(), 300);
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(window->getTitleBarHeight(), 30);
    EXPECT_NE(dynamic_cast<Stompdeck::DialogLookAndFeel*>(&window->getLookAndFeel()), nullptr);
    EXPECT_EQ(window->getBackgroundColour(), Stompdeck::DialogLookAndFeel::background);
    auto* close = window->getCloseButton();
    ASSERT_NE(close, nullptr);
    // The 12 high button is centred in the 30 high title bar: (30 - 12) / 2 = 9.
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(22, 9, 12, 12));
    auto& check = content();
    EXPECT_TRUE(check.isThreadRunning());

    // Escape closes it like its close button, and the check ends with it.
    auto& asComponent = static_cast<juce::Component&>(*window);
    EXPECT_TRUE(asComponent.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(check.waitForThreadToExit(2000));
    EXPECT_TRUE(pumpUntil([&] { return window == nullptr; }, 5000));
    EXPECT_TRUE(pumpUntil([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 2000));
}

// Installed by the package manager, the program says that a newer version exists and that the
// package manager installs it, and offers no download of its own.
TEST_F(UpdateDialog, FromThePackageManagerANewerVersionIsLeftToIt)
{
    const auto saved = UpdateComponent::installedByPackageManager;
    // Replaces the question the dialog asks about its installation, so this path can be tested on
    // any machine.
    UpdateComponent::installedByPackageManager = [] { return true; };
    ASSERT_TRUE(startService("1.0.5"));
    CloudService::useControllerClientAt(service->getBaseUrl());

    openDialog();
    EXPECT_TRUE(pumpUntil([&] { return message() == UpdateComponent::packageManagerText; })) << message();
    // The served 1.0.5 is newer, yet the check goes straight to finished and never passes through
    // offerShown, so there is no button and no file request.
    EXPECT_EQ(content().getState(), UpdateComponent::finished);
    EXPECT_FALSE(child("Download").isVisible());
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(service->getRequests("file").isEmpty());
    UpdateComponent::installedByPackageManager = saved;
}
