/*
 * Checks where the program's files go and how files in old places are carried over. The table of
 * paths calls placesFor with a lookup function and a fixed home, so it does not depend on the
 * environment of the test run. Another test sets real variables of this process and asks the log,
 * the kept images and the cloud settings for their paths. The moving tests work in temporary
 * folders: one calls moveFromOldPlaces directly, three times in a row, and the last one starts the
 * program itself and looks at what it leaves under its home.
 */
#include <gtest/gtest.h>

#include "Firmware/CloudSettings.h"
#include "Firmware/KeptImage.h"
#include "Log/Common.h"
#include "Log/UserFolders.h"
#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <map>

using namespace Stompdeck;

namespace
{
// A fixed home keeps the expected paths plain literals, whoever runs the tests.
const juce::File home("/home/u");

// Answers the lookups from a map instead of the environment. A name that is not in the map gives
// an empty text, so placesFor cannot tell unset from empty here and has to use the default for
// both.
UserFolders::Places placesWith(const std::map<std::string, juce::String>& variables)
{
    return UserFolders::placesFor(
        [&](const char* name)
        {
            const auto found = variables.find(name);
            return found != variables.end() ? found->second : juce::String();
        },
        home);
}

// Sets a variable of this process for one scope.
class ScopedVariable
{
public:
    // The old value is read before setenv replaces it. The text "\x01" is the fallback for an
    // unset variable, which keeps unset apart from set but empty when the destructor restores it.
    ScopedVariable(const char* n, const char* value)
        : name(n), saved(juce::SystemStats::getEnvironmentVariable(n, "\x01"))
    {
        ::setenv(name, value, 1);
    }
    // A variable that was unset has to be removed again; setting it to a text would leave it
    // present for later tests and child processes.
    ~ScopedVariable()
    {
        if (saved == "\x01")
            ::unsetenv(name);
        else
            ::setenv(name, saved.toRawUTF8(), 1);
    }

private:
    // The pointer is kept, not the text, so the name has to outlive the object; the string
    // literals passed in this file do.
    const char* name;
    juce::String saved;
};
} // namespace

// Each variable set, unset, empty or relative (invalid, so its default), and where each file goes.
TEST(UserFolders, EachFileGoesWhereItsVariableOrItsDefaultSays)
{
    struct Case
    {
        std::map<std::string, juce::String> variables;
        const char* cloudJson;
        const char* log;
        const char* keptImages;
        const char* oldKeptImages;
    };
    // Each variable moves its own files and no others: with just XDG_STATE_HOME=/s the log and the
    // kept images go to /s/Stompdeck, while cloud.json stays under /home/u/.config. XDG_CACHE_HOME
    // matters just for the old place of the images. The last two rows expect the same paths as the
    // first, because an empty or relative value counts as none.
    const Case cases[] = {
        {{},
         "/home/u/.config/Stompdeck/cloud.json",
         "/home/u/.local/state/Stompdeck/stompdeck.log",
         "/home/u/.local/state/Stompdeck",
         "/home/u/.cache/Stompdeck"},
        {{{"XDG_CONFIG_HOME", "/c"}},
         "/c/Stompdeck/cloud.json",
         "/home/u/.local/state/Stompdeck/stompdeck.log",
         "/home/u/.local/state/Stompdeck",
         "/home/u/.cache/Stompdeck"},
        {{{"XDG_STATE_HOME", "/s"}},
         "/home/u/.config/Stompdeck/cloud.json",
         "/s/Stompdeck/stompdeck.log",
         "/s/Stompdeck",
         "/home/u/.cache/Stompdeck"},
        {{{"XDG_CACHE_HOME", "/k"}},
         "/home/u/.config/Stompdeck/cloud.json",
         "/home/u/.local/state/Stompdeck/stompdeck.log",
         "/home/u/.local/state/Stompdeck",
         "/k/Stompdeck"},
        {{{"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CACHE_HOME", "/k"}},
         "/c/Stompdeck/cloud.json",
         "/s/Stompdeck/stompdeck.log",
         "/s/Stompdeck",
         "/k/Stompdeck"},
        {{{"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}},
         "/home/u/.config/Stompdeck/cloud.json",
         "/home/u/.local/state/Stompdeck/stompdeck.log",
         "/home/u/.local/state/Stompdeck",
         "/home/u/.cache/Stompdeck"},
        {{{"XDG_CONFIG_HOME", "rel/c"}, {"XDG_STATE_HOME", "rel/s"}, {"XDG_CACHE_HOME", "rel/k"}},
         "/home/u/.config/Stompdeck/cloud.json",
         "/home/u/.local/state/Stompdeck/stompdeck.log",
         "/home/u/.local/state/Stompdeck",
         "/home/u/.cache/Stompdeck"},
    };
    for (const auto& c : cases)
    {
        juce::StringArray shown;
        for (const auto& [name, value] : c.variables)
            shown.add(juce::String(name) + "=" + value);
        SCOPED_TRACE(shown.isEmpty() ? juce::String("none set") : shown.joinIntoString(" "));
        const auto places = placesWith(c.variables);
        EXPECT_EQ(places.config.getChildFile("cloud.json").getFullPathName(), c.cloudJson);
        EXPECT_EQ(places.log.getFullPathName(), c.log);
        EXPECT_EQ(places.keptImages.getFullPathName(), c.keptImages);
        EXPECT_EQ(places.oldKeptImages.getFullPathName(), c.oldKeptImages);
        // The framework's old place of the log reads no variable.
        EXPECT_EQ(places.oldLog.getFullPathName(), "/home/u/.config/stompdeck.log");
    }
}

// The log, the kept images and cloud.json take their places from the process's environment.
TEST(UserFolders, TheLogKeptImagesAndCloudSettingsFollowTheEnvironment)
{
    const auto root = uniqueTempFolder("xdg");
    const auto config = root.getChildFile("config").getFullPathName();
    const auto state = root.getChildFile("state").getFullPathName();
    // Both variables stay set until the test ends, so gLogToFile below writes into the temporary
    // folder too and not into the user's own log.
    const ScopedVariable configHome("XDG_CONFIG_HOME", config.toRawUTF8());
    const ScopedVariable stateHome("XDG_STATE_HOME", state.toRawUTF8());
    EXPECT_EQ(CloudSettings::getDefaultFile().getFullPathName(), config + "/Stompdeck/cloud.json");
    EXPECT_EQ(Log::getLogFile().getFullPathName(), state + "/Stompdeck/stompdeck.log");
    EXPECT_EQ(KeptImage::defaultFolder().getFullPathName(), state + "/Stompdeck");

    // The test has not made the state folder itself, so reading the line back also shows that the
    // log creates the folders it needs.
    gLogToFile("a line in the state folder");
    EXPECT_TRUE(juce::File(state + "/Stompdeck/stompdeck.log")
                    .loadFileAsString()
                    .contains("a line in the state folder"));
}

// The old log and kept images move once, a file already in the new place is never replaced, and
// the old cache folder goes when nothing else is in it.
TEST(UserFolders, OldFilesMoveOnceAndNeverReplaceNewOnes)
{
    const auto root = uniqueTempFolder("old-places");
    // The lookup gives an empty text for any name, so the old and new places are the defaults
    // below the temporary root.
    const auto places = UserFolders::placesFor([](const char*) { return juce::String(); }, root);
    ASSERT_TRUE(places.oldLog.getParentDirectory().createDirectory());
    ASSERT_TRUE(places.oldLog.replaceWithText("old log"));
    ASSERT_TRUE(places.oldKeptImages.createDirectory());
    ASSERT_TRUE(places.oldKeptImages.getChildFile("KV-20.syx").replaceWithText("image"));
    ASSERT_TRUE(places.oldKeptImages.getChildFile("KV-20.json").replaceWithText("{}"));
    // SD-Echo.syx is put in both places with different texts, so the contents tell afterwards
    // which of the two survived.
    ASSERT_TRUE(places.keptImages.createDirectory());
    ASSERT_TRUE(places.keptImages.getChildFile("SD-Echo.syx").replaceWithText("newer"));
    ASSERT_TRUE(places.oldKeptImages.getChildFile("SD-Echo.syx").replaceWithText("older"));

    // Three files can move: the log, KV-20.syx and KV-20.json. SD-Echo.syx cannot, as its name is
    // taken in the new place, and the count of three leaves no line for it.
    const auto lines = UserFolders::moveFromOldPlaces(places);
    EXPECT_EQ(lines.size(), 3) << lines.joinIntoString("\n");
    EXPECT_TRUE(lines.contains("moved " + places.oldLog.getFullPathName() + " to " +
                               places.log.getFullPathName() + "."))
        << lines.joinIntoString("\n");
    EXPECT_EQ(places.log.loadFileAsString(), "old log");
    EXPECT_FALSE(places.oldLog.exists());
    EXPECT_EQ(places.keptImages.getChildFile("KV-20.syx").loadFileAsString(), "image");
    EXPECT_EQ(places.keptImages.getChildFile("KV-20.json").loadFileAsString(), "{}");
    EXPECT_EQ(places.keptImages.getChildFile("SD-Echo.syx").loadFileAsString(), "newer");
    // What could not move stays, with its folder.
    EXPECT_EQ(places.oldKeptImages.getChildFile("SD-Echo.syx").loadFileAsString(), "older");

    // Nothing is reported a second time, although SD-Echo.syx is still in the old folder.
    EXPECT_TRUE(UserFolders::moveFromOldPlaces(places).isEmpty());
    ASSERT_TRUE(places.oldKeptImages.getChildFile("SD-Echo.syx").deleteFile());
    // With the last file gone, this call removes the empty old folder, and it does so without a
    // line.
    EXPECT_TRUE(UserFolders::moveFromOldPlaces(places).isEmpty());
    EXPECT_FALSE(places.oldKeptImages.exists());
}

// The program started with a log where earlier versions wrote it: the log is carried over to the
// state folder, which says so, and nothing is left in the old place.
TEST(UserFolders, TheProgramMovesTheOldLogAndSaysSo)
{
    // This real temporary folder hides the fixed home declared above and reaches the program
    // through HOME.
    const auto home = uniqueTempFolder("old-log-home");
    const auto oldLog = home.getChildFile(".config/stompdeck.log");
    ASSERT_TRUE(oldLog.getParentDirectory().createDirectory());
    ASSERT_TRUE(oldLog.replaceWithText("an earlier run"));
    ProcessRun run;
    run.argv = {STOMPDECK_APP_BINARY, "--demo", "NoSuchModel"};
    // The XDG variables are given no value, so that settings of whoever runs the tests do not lead
    // the program away from the default folders under this HOME, which are the ones checked below.
    run.environment = {{"HOME", home.getFullPathName().toStdString()},
                       {"DISPLAY", std::nullopt},
                       {"XDG_STATE_HOME", std::nullopt},
                       {"XDG_CONFIG_HOME", std::nullopt},
                       {"XDG_DATA_HOME", std::nullopt}};
    const auto result = runProcess(run);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_FALSE(oldLog.exists());
    const auto log = home.getChildFile(".local/state/Stompdeck/stompdeck.log").loadFileAsString();
    // The old text has to come first. Had the program logged a line before the move, a file would
    // already have stood in the new place, and the old log would have stayed where it was.
    EXPECT_TRUE(log.startsWith("an earlier run")) << log;
    EXPECT_TRUE(log.contains("moved " + oldLog.getFullPathName() + " to ")) << log;
}
