// Every "open" of the program starts xdg-open with the address or path as one argument, without a
// shell and without the cloud credentials in its environment.
#include "Style/Launcher.h"

#include "Selection/AboutWindow.h"
#include "Style/SafeLinkButton.h"
#include "Support/MessageLoop.h"
#include "Support/ScriptedDialogs.h"
#include "Support/StandInOpener.h"

#include <gtest/gtest.h>

namespace
{
// Characters a shell would act on that the link rule still lets through, and a folder name with
// all the rest.
const juce::String trickyLink = "https://example.com/a&(id);touch*!";
const juce::String trickyFolderName = "dl$(id>PWNED) 'single' \"double\" `id>PWNED2` ; & | *";

// The argument list must equal an array of exactly one entry, so an address split at a special
// character fails, and so does an extra option beside it.
void expectOnlyThePathAndNoSecret(const StandInOpener::Start& start, const juce::String& path)
{
    EXPECT_EQ(start.arguments, juce::StringArray(path));
    // The whole environment is searched as one text, so the secret is found under any variable's
    // name, not just the known ones.
    EXPECT_FALSE(start.environment.joinIntoString("\n").contains(StandInOpener::secret));
    for (const auto& line : start.environment)
        EXPECT_FALSE(line.startsWith("STOMPDECK_CLOUD_")) << line;
    // What a browser or file manager needs is still there.
    EXPECT_TRUE(start.environment.joinIntoString("\n").contains("PATH="))
        << start.environment.joinIntoString("\n");
}

// A shell given trickyFolderName would run the commands inside $( ) and the backticks, and their
// redirections would leave the files PWNED and PWNED2 in its working directory.
void expectNothingRanInAShell()
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_FALSE(here.getChildFile("PWNED").exists());
    EXPECT_FALSE(here.getChildFile("PWNED2").exists());
}
} // namespace

TEST(Launcher, WithholdsTheCloudSettingsAndSecrets)
{
    // Laid out like the C environ array: the nullptr at the end is the list's only end mark.
    const char* environment[] = {"PATH=/usr/bin",
                                 "DISPLAY=:0",
                                 "XDG_ACTIVATION_TOKEN=focus",
                                 "STOMPDECK_CLOUD_CLIENT_SECRET=abc",
                                 "STOMPDECK_CLOUD_BASE_URL=http://127.0.0.1:1",
                                 "STOMPDECK_CLOUD_CLIENT_ID=x",
                                 "STOMPDECK_MAKER_URL=https://example.com",
                                 "AWS_SECRET_ACCESS_KEY=k",
                                 "db_password=p",
                                 "SMTP_PASSWD=p",
                                 "ODD",
                                 nullptr};
    // The comparison also covers the order. STOMPDECK_MAKER_URL goes although it is no cloud
    // setting, db_password goes although it is lower case, XDG_ACTIVATION_TOKEN stays, and so does
    // an entry without an equals sign.
    const std::vector<std::string> kept = {"PATH=/usr/bin", "DISPLAY=:0", "XDG_ACTIVATION_TOKEN=focus",
                                           "ODD"};
    EXPECT_EQ(Stompdeck::Launcher::childEnvironment(environment), kept);
}

TEST(Launcher, EveryOpenActionGivesOneArgumentAndNoSecret)
{
    StandInOpener opener;
    ScriptedDialogs dialogs;
    dialogs.launch = true;

    Stompdeck::AboutComponent about{juce::URL(trickyLink)};
    SafeLinkButton releaseNote("Release Note", trickyLink);
    juce::Button* aboutUs = nullptr;
    for (auto* child : about.getChildren())
        if (child->getName() == "About Us")
            aboutUs = dynamic_cast<juce::Button*>(child);
    ASSERT_NE(aboutUs, nullptr);
    ASSERT_TRUE(aboutUs->isVisible()) << "the link rule allows the address";
    ASSERT_TRUE(releaseNote.isVisible());
    // triggerClick() only posts the click, so nothing is opened until the message loop runs in
    // pumpUntil.
    aboutUs->triggerClick();
    releaseNote.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return dialogs.openedLinks.size() == 2; }));

    const auto folder = uniqueTempFolder("open").getChildFile(trickyFolderName);
    ASSERT_TRUE(folder.createDirectory().wasOk());
    dialogs.openFolder(folder);

    const auto starts = opener.waitForStarts(3);
    ASSERT_EQ(starts.size(), 3u);
    int links = 0;
    // The starts may come in any order, so each is told apart by its argument. One that is neither
    // the folder nor the link counts as a link here and then fails against trickyLink.
    for (const auto& start : starts)
    {
        const bool isFolder = start.arguments == juce::StringArray(folder.getFullPathName());
        links += isFolder ? 0 : 1;
        expectOnlyThePathAndNoSecret(start, isFolder ? folder.getFullPathName() : trickyLink);
    }
    EXPECT_EQ(links, 2);
    expectNothingRanInAShell();
}

TEST(Launcher, AProgramThatIsNotThereIsNotStarted)
{
    // Both must be reported as false: a name that no search finds, and a list without even a
    // program name.
    EXPECT_FALSE(Stompdeck::Launcher::start({"stompdeck-no-such-program-anywhere", "x"}));
    EXPECT_FALSE(Stompdeck::Launcher::start({}));
}
