#include "App/Screens/DeviceUpdatePageFixture.h"
#include "Support/CoreControllerProbe.h"

#include "Firmware/CorvantaCloud.h"
#include "Firmware/KeptImage.h"
#include "Log/Common.h"
#include "Support/CloudService.h"
#include "Support/GoldenImage.h"
#include "Support/TempFolder.h"

// The cloud update from the UPDATE page: the real client against the local service, the real
// screens and engine, and the simulated pedal.
class DeviceCloudUpdate : public DeviceUpdatePage
{
protected:
    // Googletest makes a new fixture for each test, so each test gets a folder of its own. The
    // service works in its "service" child, and the release note test looks for a file "ran" in
    // it.
    juce::File folder = uniqueTempFolder("cloud-update");
    // Null until startService(). Tests reset it to take the service down, or to make room for the
    // next round of a loop.
    std::unique_ptr<CloudService> service;
    static constexpr const char* notes = "https://aldmere.test/notes/kv-20-1.3.0";

    // The base is torn down while the service still exists, and the folder goes last because the
    // service was given a directory inside it. A service that a test has already reset is no
    // problem, since reset() on an empty pointer does nothing.
    void TearDown() override
    {
        DeviceUpdatePage::TearDown();
        service.reset();
        folder.deleteRecursively();
    }

    // The service publishes the model (kv-20 unless said) at version with the image; faults as the
    // service takes them.
    void startService(const juce::String& version, const juce::MemoryBlock& image,
                      const juce::String& faults = "[]", const juce::String& key = "aldmere/kv-series/kv-20",
                      const juce::String& releaseNotes = notes, const juce::String& moreFirmware = {})
    {
        // Only the release note is escaped, by JSON::toString, so it may hold quotes or
        // backslashes. The key and version go in as they are, and faults and moreFirmware must
        // already be JSON text; moreFirmware is one or more "key": {...} members without a leading
        // comma. Group size 0 keeps the hex digits free of spaces.
        const auto json = R"({"firmware": {")" + key + R"(": {"version": ")" + version + R"(", "notes": )" +
                          juce::JSON::toString(releaseNotes) +
                          R"(, "files": [{"name": "kv-20.syx", "hex": ")" +
                          juce::String::toHexString(image.getData(), static_cast<int>(image.getSize()), 0) +
                          R"("}]})" + (moreFirmware.isEmpty() ? juce::String() : ", " + moreFirmware) +
                          R"(}, "faults": )" + faults + "}";
        expectImage(image);
        service = std::make_unique<CloudService>(folder.getChildFile("service"), juce::JSON::parse(json));
        // ASSERT_TRUE leaves only this helper. If the start fails, the client is not pointed at
        // the service and the test body still goes on.
        ASSERT_TRUE(service->start());
        CloudService::useControllerClientAt(service->getBaseUrl());
    }

    DeviceUpdateComponent& updatePage() { return page().update; }
    juce::MemoryBlock image() { return FirmwareImage::build(*model("KV-20"), FirmwareImage::replyMode); }
};

TEST_F(DeviceCloudUpdate, UpdateNowDownloadsVerifiesAndFlashesTheNewerVersion)
{
    open();
    startService("1.3.0", image());
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }))
        << updatePage().updateLabel.getText();
    EXPECT_EQ(updatePage().updateLabel.getText(), "An update is available\nVersion 1.3.0");
    EXPECT_EQ(updatePage().releaseNote.getButtonText(), "Release Note");
    EXPECT_EQ(updatePage().releaseNote.getURL().toString(false), notes);
    const auto offered = compareWithGolden(renderComponent(updatePage()), "update-page-KV-20-offered");
    EXPECT_TRUE(offered.matches) << offered.message;

    click(updatePage().updateButton);
    auto* waiting = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->getName(), "Waiting");
    const auto run = followUpdate(20000);

    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_TRUE(run.windowRan);
    EXPECT_GT(run.highest, 0.0f);
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    EXPECT_TRUE(onCarousel());
    EXPECT_EQ(pedal.getFirmwarePacketCount(), static_cast<int>(FirmwareImage::replyMode.size()));
    EXPECT_EQ(service->getRequests("file").size(), 1);

    ASSERT_TRUE(
        pumpUntil([&] { return pedal.getMode() == SimulatedPedal::Mode::Normal && tileCount() == 1; }));
    pumpFor(300);
    ASSERT_TRUE(openDevicePage());
    EXPECT_TRUE(pumpUntil([&] { return page().footer.version.getText() == "Firmware Version 1.3.0"; }))
        << page().footer.version.getText();
    click(page().menu.update);
    EXPECT_TRUE(pumpUntil([&] { return updatePage().updateLabel.getText() == "No new version Available"; }))
        << "the pedal now has the service's version";
}

TEST_F(DeviceCloudUpdate, FileFailingItsChecksumSendsNothingToThePedal)
{
    open();
    startService("1.3.0", image(), R"([{"target": "file", "mode": "wrongchecksum"}])");
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
    // Taken right before the click, so that messages exchanged while the page opened do not count
    // against the update.
    const auto before = pedal.getReceived().size();
    click(updatePage().updateButton);
    const auto run = followUpdate(30000);

    EXPECT_EQ(dialogs.shown(), juce::StringArray("Warning|" + Stompdeck::withLogFileNote("Upgrade failure")));
    // The progress window belongs to the flash. The checksum is settled before that, so the window
    // must never have run.
    EXPECT_FALSE(run.windowRan);
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
    EXPECT_EQ(pedal.getReceived().size(), before) << "not a byte of the rejected image";
    EXPECT_EQ(pedal.getMode(), SimulatedPedal::Mode::Normal);
    // The fault spoils every answer, so the client asks again until its limit is reached and then
    // gives up with one box.
    EXPECT_EQ(service->getRequests("file").size(), CorvantaCloud::fileAttemptLimit);
}

// A download that passes its checksum but holds no message the pedal could take is a failure the
// user is told of, not a click that does nothing.
TEST_F(DeviceCloudUpdate, ADownloadWithoutFirmwareMessagesSaysSoAndSendsNothing)
{
    open();
    const juce::String text = "no firmware in here";
    startService("1.3.0", juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
    const auto before = pedal.getReceived().size();
    click(updatePage().updateButton);
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.shown().isEmpty(); }, 30000)) << "nothing was said";

    EXPECT_EQ(dialogs.shown(), juce::StringArray("Warning|" + Stompdeck::withLogFileNote("Upgrade failure")));
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    EXPECT_EQ(pedal.getReceived().size(), before);
    EXPECT_EQ(pedal.getMode(), SimulatedPedal::Mode::Normal);
}

TEST_F(DeviceCloudUpdate, LatestVersionOffersNothingButTheMakersPage)
{
    open();
    // 1.2.3 is also what the simulated KV-20 reports. An equal version is not an update.
    startService("1.2.3", image());
    plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateLabel.isVisible(); }));
    EXPECT_EQ(updatePage().updateLabel.getText(), "No new version Available");
    EXPECT_FALSE(updatePage().updateButton.isVisible());
    // The service sent its release note here too, but with nothing to offer the link changes to
    // "More" and leads to the maker's address.
    EXPECT_EQ(updatePage().releaseNote.getButtonText(), "More");
    EXPECT_EQ(updatePage().releaseNote.getURL().toString(false), "https://maker.example.org");
    EXPECT_TRUE(page().footer.uptodate.isVisible()) << "the service answered for this model";
    const auto result = compareWithGolden(renderComponent(updatePage()), "update-page-KV-20-latest");
    EXPECT_TRUE(result.matches) << result.message;
}

// The service forgets the page's token (a restart): the offer still shows after one new handshake,
// and a service that refuses every token is named unreachable, never "No new version Available".
TEST_F(DeviceCloudUpdate, TokenRefusedOnceIsRenewedAndTheOfferShows)
{
    open();
    startService("1.3.0", image(), R"([{"target": "latest", "mode": "forgettokens", "times": 1}])");
    plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateLabel.isVisible(); }));
    EXPECT_EQ(updatePage().updateLabel.getText(), "An update is available\nVersion 1.3.0");
    EXPECT_TRUE(updatePage().updateButton.isVisible());
}

TEST_F(DeviceCloudUpdate, TokenAlwaysRefusedSaysTheServiceCannotBeReached)
{
    open();
    startService("1.3.0", image(), R"([{"target": "latest", "mode": "forgettokens"}])");
    plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateLabel.isVisible(); }));
    EXPECT_EQ(updatePage().updateLabel.getText(), DeviceUpdateComponent::unreachableText);
    EXPECT_FALSE(updatePage().updateButton.isVisible());
    EXPECT_FALSE(page().footer.uptodate.isVisible());
    EXPECT_EQ(service->getRequests("latest").size(), 2);
}

TEST_F(DeviceCloudUpdate, ServiceThatIsDownLeavesSelectFileWorking)
{
    open();
    startService("1.3.0", image());
    // The address must be read while the service exists. Starting it and then taking it down gives
    // the client a well-formed address at which nothing answers any more.
    const auto address = service->getBaseUrl();
    service.reset();
    CloudService::useControllerClientAt(address);
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().firmwareVersion == "1.2.3"; }));
    // Nothing signals an answer that never comes. The pedal's version shows that the page is
    // filled, and the extra half second gives a wrong label or button time to appear.
    pumpFor(500);
    EXPECT_FALSE(updatePage().updateLabel.isVisible());
    EXPECT_FALSE(updatePage().updateButton.isVisible());
    ASSERT_TRUE(updatePage().fileButton.isVisible());

    // The file choice is queued before the click that asks for it. This path takes the image from
    // disk, so it must end in the same success box without the service.
    dialogs.files.push_back(writeImage("KV-20", FirmwareImage::replyMode));
    click(updatePage().fileButton);
    followUpdate(15000);
    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_EQ(pedal.getFirmwarePacketCount(), static_cast<int>(FirmwareImage::replyMode.size()));
}

TEST_F(DeviceCloudUpdate, NoReplyModelAsksForItsBootLoaderThenFlashesTheDownload)
{
    open();
    const auto sdFuzzImage = FirmwareImage::build(*model("SD-Fuzz"), {{0x0A, 0}, {0x0A, 0}, {0x0B, 0}});
    startService("1.3.0", sdFuzzImage, "[]", "aldmere/sd-series/sd-fuzz");
    auto& pedal = plug("SD-Fuzz");
    openUpdatePage();
    CoreControllerProbe::engine()->noReplyPauseMs = 200;
    // In its boot loader the pedal reports no version: the service's version is offered anyway.
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }))
        << updatePage().updateLabel.getText();
    EXPECT_TRUE(updatePage().firmwareVersion.isEmpty());
    EXPECT_EQ(updatePage().updateLabel.getText(), "An update is available\nVersion 1.3.0");

    // "Cancel" in the "Attention" box downloads nothing.
    dialogs.answers.push_back({0, {}});
    click(updatePage().updateButton);
    pumpFor(200);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const auto& attention = dialogs.boxes[0];
    EXPECT_EQ(attention.title, "Attention");
    EXPECT_EQ(attention.text, "Ensure that the device is currently in bootloader mode.");
    EXPECT_EQ(attention.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ(attention.buttons, (std::vector<std::pair<juce::String, int>>{{"Update", 1}, {"Cancel", 0}}));
    EXPECT_EQ(attention.background, juce::Colour(45, 45, 45));
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    EXPECT_TRUE(service->getRequests("file").isEmpty());

    dialogs.answers.push_back({1, {}});
    click(updatePage().updateButton);
    const auto run = followUpdate(20000, 3);
    EXPECT_EQ(dialogs.shown(),
              juce::StringArray("Attention|Ensure that the device is currently in bootloader mode.",
                                "Attention|Ensure that the device is currently in bootloader mode.",
                                successBox("1.3.0")))
        << dialogs.shown().joinIntoString(", ");
    EXPECT_TRUE(run.windowRan);
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 3);
    ASSERT_TRUE(pumpUntil([&] { return pedal.getMode() == SimulatedPedal::Mode::Normal; }));
    EXPECT_EQ(pedal.getVersion(), (std::array<std::uint8_t, 4>{0x00, 1, 3, 0}));
}

TEST_F(DeviceCloudUpdate, ANewVersionTextClosesTheWaitingWindow)
{
    open();
    // The delay of one second keeps "Waiting" open, so that below it is closed by the version text
    // and not by the end of the download.
    startService("1.3.0", image(), R"([{"target": "file", "mode": "slow", "seconds": 1}])");
    plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
    click(updatePage().updateButton);
    ASSERT_NE(updatePage().waitingWindow, nullptr);
    // This is the version the pedal already has: setting the text closes the window even when the
    // version is the same.
    page().setFirmwareVersion("1.2.3");
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);

    // The download goes on and still ends in the update.
    followUpdate(20000);
    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
}

// The UPDATE page and the footer speak only of this model's answer: nothing of the previous
// pedal's verdict stays, and without an answer (the service gone) neither says anything.
TEST_F(DeviceCloudUpdate, ANewPedalsPageKeepsNothingOfThePreviousVerdict)
{
    open();
    const auto sdFuzzImage = FirmwareImage::build(*model("SD-Fuzz"), {{0x0B, 0}});
    startService("1.3.0", sdFuzzImage, "[]", "aldmere/sd-series/sd-fuzz");
    auto& fuzz = plug("SD-Fuzz");
    openUpdatePage();
    // From here the page holds a verdict for SD-Fuzz, a visible button and label. This is what
    // must not carry over to the next pedal.
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
    click(page().menu.back);
    fuzz.unplug();
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
    const auto address = service->getBaseUrl();
    // With the service gone KV-20 gets no answer of its own, so a verdict seen on its page could
    // only be the one left from SD-Fuzz.
    service.reset();
    CloudService::useControllerClientAt(address);

    plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().firmwareVersion == "1.2.3"; }));
    pumpFor(500);
    EXPECT_FALSE(updatePage().updateButton.isVisible());
    EXPECT_FALSE(updatePage().updateLabel.isVisible()) << updatePage().updateLabel.getText();
    // The link is back to its first text, not the "More" that goes with a verdict of no new
    // version.
    EXPECT_EQ(updatePage().releaseNote.getButtonText(), "Release Note");
    EXPECT_FALSE(page().footer.uptodate.isVisible()) << "offline, the footer says nothing";
}

// Service "1.3" against pedal "1.2.0": the page offers it and the footer agrees.
TEST_F(DeviceCloudUpdate, PageAndFooterAgreeOnAShorterVersionText)
{
    open();
    startService("1.3", image());
    plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.version = {0x00, 1, 2, 0}; });
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().firmwareVersion == "1.2.0"; }));
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateLabel.isVisible(); }));
    EXPECT_EQ(updatePage().updateLabel.getText(), "An update is available\nVersion 1.3");
    EXPECT_TRUE(updatePage().updateButton.isVisible());
    EXPECT_FALSE(page().footer.uptodate.isVisible());
}

// The service's release note is opened only when it is a well-formed https address, and then
// without a shell; anything else hides the link and says so in the log.
TEST_F(DeviceCloudUpdate, ReleaseNoteThatIsNoSafeAddressIsHiddenAndNeverRun)
{
    // The first note starts with https but holds a command that would create the file "ran" if a
    // shell took the text; the second is well formed but not https. Only the third may be shown.
    const struct
    {
        juce::String note;
        bool shown;
    } cases[] = {
        {"https://aldmere.test/notes/$(touch " + folder.getChildFile("ran").getFullPathName() + ")", false},
        {"http://aldmere.test/notes", false},
        {notes, true},
    };
    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        startService("1.3.0", image(), "[]", "aldmere/kv-series/kv-20", c.note);
        auto& pedal = plug("KV-20");
        openUpdatePage();
        ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
        // The update is offered in all three cases: a refused link hides the link alone, not the
        // button.
        ASSERT_EQ(updatePage().releaseNote.isVisible(), c.shown);
        if (c.shown)
        {
            click(updatePage().releaseNote);
            // Only the last case clicks the link, so the record holds exactly that one address.
            EXPECT_EQ(dialogs.openedLinks, juce::StringArray(c.note));
        }
        else
        {
            const auto log = Stompdeck::Log::getLogFile().loadFileAsString();
            EXPECT_TRUE(log.contains("Link \"Release Note\" hidden")) << log.getLastCharacters(500);
        }
        EXPECT_FALSE(folder.getChildFile("ran").exists());
        // Each round must end with no tile and no service, so that the next pedal is found anew
        // and the next service starts in the same folder without the old one.
        click(page().menu.back);
        pedal.unplug();
        ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
        service.reset();
    }
}

// A download belongs to the page and model that asked for it: "Update Now" on KV-20, Escape in
// "Waiting", BACK and SD-Echo's page: the KV-20's image never reaches SD-Echo, whose own look-up
// is still made.
TEST_F(DeviceCloudUpdate, ADownloadNeverStartsAnUpdateOnAnotherPedalsPage)
{
    open();
    // A member for moreFirmware, so it has no leading comma. SD-Echo's 0.9.0 is older than its
    // pedal's version and differs from KV-20's 1.3.0, which lets the end of the test tell whose
    // answer is shown.
    const juce::String echo =
        R"("aldmere/sd-series/sd-echo": {"version": "0.9.0", "notes": "https://aldmere.test/echo",
            "files": [{"name": "echo.syx", "hex": "f0f7"}]})";
    startService("1.3.0", image(), R"([{"target": "file", "mode": "slow", "seconds": 2}])",
                 "aldmere/kv-series/kv-20", notes, echo);
    auto& kv20 = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
    click(updatePage().updateButton);
    ASSERT_NE(updatePage().waitingWindow, nullptr);
    juce::Component* waiting = updatePage().waitingWindow.getComponent();
    waiting->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    pumpFor(50);
    ASSERT_EQ(updatePage().waitingWindow, nullptr);
    // Waits until the service has the request, so a download is really under way when the page is
    // left. Its two seconds of delay leave time to change pedals.
    ASSERT_TRUE(pumpUntil([&] { return service->getRequests("file").size() == 1; }));
    click(page().menu.back);
    kv20.unplug();
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));

    auto& sdEcho = plug("SD-Echo");
    openUpdatePage();
    auto* client = CoreController::getInstance()->cloud();
    bool windowRan = false;
    // The progress window could open and close again during the wait, so it is sampled at each
    // check and windowRan stays true once it has been seen.
    pumpUntil(
        [&]
        {
            windowRan = windowRan || main->isProgressWindowRunning();
            return client->m_bDownloadDone.load();
        });
    // The flag tells that the download has ended; the page acts on that later, from the message
    // loop. The pause gives a wrongly started update time to show, and the window is sampled once
    // more after it.
    pumpFor(500);
    windowRan = windowRan || main->isProgressWindowRunning();
    EXPECT_FALSE(windowRan) << "no update starts on SD-Echo's page";
    EXPECT_EQ(sdEcho.getFirmwarePacketCount(), 0);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.shown().joinIntoString(", ");
    // SD-Echo's own answer shows: it was asked for, and no other model's stands in for it.
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateLabel.isVisible(); }));
    // The client must hold SD-Echo's version here. 1.3.0 would mean that KV-20's answer had
    // stayed.
    EXPECT_EQ(client->getlatestVersion(), "0.9.0");
    EXPECT_EQ(updatePage().updateLabel.getText(), "No new version Available");
}

// A pedal plugged in while in its boot loader, of a no-reply and of a reply-mode model: it opens on
// UPDATE with only UPDATE and BACK, is asked for no version it cannot give, says so, and is offered
// the service's version and "Select file" where the model allows one.
// A pedal left in its boot loader by an interrupted update: the service's offer takes a line of
// its own, and the explanation of "Resume update" stays.
TEST_F(DeviceCloudUpdate, TheResumeExplanationStaysWhenTheOfferArrives)
{
    open();
    KeptImage kept;
    ASSERT_TRUE(kept.keep("KV-20", image(), "KV-20-1.3.0.syx"));
    startService("1.3.0", image());
    plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.halfWritten = true; });
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }))
        << updatePage().updateLabel.getText();
    EXPECT_EQ(updatePage().updateLabel.getText(), "An update is available\nVersion 1.3.0");
    EXPECT_TRUE(updatePage().resumeLabel.isVisible());
    EXPECT_EQ(updatePage().resumeLabel.getText(), "An interrupted update can be finished: KV-20-1.3.0.syx");
    EXPECT_TRUE(updatePage().resumeButton.isVisible());
    kept.remove("KV-20");
}

TEST_F(DeviceCloudUpdate, PedalInItsBootLoaderOpensOnUpdateAndIsOfferedTheServicesVersion)
{
    const struct
    {
        const char* model;
        const char* key;
        bool selectFile;
    } cases[] = {
        {"SD-Fuzz", "aldmere/sd-series/sd-fuzz", true},
        {"SD-Echo", "aldmere/sd-series/sd-echo", false},
    };
    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        startService("1.3.0", FirmwareImage::build(*model(c.model), {{0x0B, 0}}), "[]", c.key);
        auto& pedal = plug(c.model, {}, [](SimulatedPedal::Options& o) { o.startInBootLoader = true; });
        ASSERT_TRUE(openDevicePage());
        const auto& menu = page().menu;
        EXPECT_TRUE(updatePage().isVisible());
        EXPECT_FALSE(page().general.isVisible());
        EXPECT_FALSE(menu.general.isVisible());
        EXPECT_FALSE(menu.pattern.isVisible());
        EXPECT_TRUE(menu.update.isVisible());
        EXPECT_TRUE(menu.back.isVisible());

        ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }))
            << updatePage().updateLabel.getText();
        EXPECT_EQ(updatePage().updateLabel.getText(), "An update is available\nVersion 1.3.0");
        EXPECT_EQ(updatePage().fileButton.isVisible(), c.selectFile);
        EXPECT_EQ(updatePage().versionLabel.getText(),
                  "The device is in bootloader mode: its version is unknown");
        EXPECT_TRUE(pedal.getReceived().isEmpty()) << "a boot loader is asked for no version";

        click(page().menu.back);
        pedal.unplug();
        ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
        service.reset();
    }
}

// "Update Now" on a reply-mode pedal in its boot loader flashes the service's image from there.
TEST_F(DeviceCloudUpdate, ReplyModeModelInItsBootLoaderFlashesTheServicesVersion)
{
    open();
    const auto served = FirmwareImage::build(*model("SD-Echo"), FirmwareImage::replyMode);
    startService("1.3.0", served, "[]", "aldmere/sd-series/sd-echo");
    expectImage(served);
    auto& pedal = plug("SD-Echo", {}, [](SimulatedPedal::Options& o) { o.startInBootLoader = true; });
    ASSERT_TRUE(openDevicePage());
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));
    click(updatePage().updateButton);
    ASSERT_NE(updatePage().waitingWindow, nullptr);
    followUpdate(20000);
    // Only the success box: unlike SD-Fuzz, this model is flashed without an "Attention" question
    // first.
    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 4) << "the boot-loader packets";
    ASSERT_TRUE(pumpUntil([&] { return pedal.getMode() == SimulatedPedal::Mode::Normal; }));
    EXPECT_EQ(pedal.getVersion(), (std::array<std::uint8_t, 4>{0x00, 1, 3, 0}));
}

// "Waiting" can be left: its Cancel stops the download and nothing reaches the pedal; it gives up
// after its time limit with a box; a second "Update Now" while a download runs starts nothing.
TEST_F(DeviceCloudUpdate, TheWaitingWindowCanBeLeft)
{
    open();
    // Two seconds is longer than the 500 ms limit set further down, so there the limit is reached
    // before the file arrives.
    startService("1.3.0", image(), R"([{"target": "file", "mode": "slow", "seconds": 2}])");
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }));

    click(updatePage().updateButton);
    ASSERT_NE(updatePage().waitingWindow, nullptr);
    // Kept to compare after the second click: the same pointer means that the window was neither
    // replaced nor opened anew.
    auto* waiting = updatePage().waitingWindow.getComponent();
    click(updatePage().updateButton); // a second request while the first runs
    EXPECT_EQ(updatePage().waitingWindow.getComponent(), waiting) << "nothing new started";
    auto* cancel = dynamic_cast<juce::Button*>(findByName(*waiting, "Cancel"));
    ASSERT_NE(cancel, nullptr);
    click(*cancel);
    pumpFor(50);
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    // The page has dropped its request although the service is still holding back the file.
    EXPECT_FALSE(updatePage().downloadRequest.has_value());
    // The given-up download runs to its end, which starts nothing. A fixed pause was too short on
    // a loaded machine: its end then came after the next request and was taken as that one's.
    auto* client = CoreController::getInstance()->cloud();
    ASSERT_TRUE(pumpUntil([&] { return client->m_bDownloadDone.load(); }));
    pumpFor(300);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);

    // The time limit.
    const int savedLimit = DeviceUpdateComponent::waitingLimitMs;
    DeviceUpdateComponent::waitingLimitMs = 500;
    click(updatePage().updateButton);
    ASSERT_NE(updatePage().waitingWindow, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.boxes.empty(); }, 5000));
    DeviceUpdateComponent::waitingLimitMs = savedLimit;
    // The limit of 500 ms is told in whole seconds, as 1 s and not as 0 s.
    EXPECT_EQ(dialogs.shown(),
              juce::StringArray("Warning|" +
                                Stompdeck::withLogFileNote("The download did not finish within 1 s. Check "
                                                           "the network connection and try again.")));
    EXPECT_EQ(updatePage().waitingWindow, nullptr);
    // Longer than the service's delay of two seconds, so the late file has time to arrive and must
    // still send nothing to the pedal.
    pumpFor(3000);
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
}

// The pedal back on another version than the service's ends in the Warning box that names both.
TEST_F(DeviceCloudUpdate, APedalBackOnAnotherVersionThanTheServicesEndsInTheWarningBox)
{
    open();
    startService("1.3.0", image());
    plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.versionAfterUpdate = {0x00, 1, 5, 0}; });
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return updatePage().updateButton.isVisible(); }))
        << updatePage().updateLabel.getText();
    click(updatePage().updateButton);
    followUpdate(20000);

    EXPECT_EQ(dialogs.shown(),
              juce::StringArray("Warning|The update finished, but the pedal reports firmware version 1.5.0 "
                                "instead of 1.3.0."));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
}
