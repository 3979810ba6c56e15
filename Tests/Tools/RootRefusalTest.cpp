#include <gtest/gtest.h>

#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace
{
// A clone holding the real Tools/run-tests, Tools/check-owner and their helpers, with the steps
// after them replaced by stand-ins that note that they ran.
juce::File makeClone(const juce::String& name)
{
    const auto clone = uniqueTempFolder(name);
    const auto tools = clone.getChildFile("Tools");
    const juce::File source(STOMPDECK_SOURCE_DIR "/Tools");
    EXPECT_TRUE(tools.createDirectory());
    for (const auto* script : {"run-tests", "check-owner", "stages.sh", "test-jobs"})
        EXPECT_TRUE(source.getChildFile(script).copyFileTo(tools.getChildFile(script)) &&
                    tools.getChildFile(script).setExecutePermission(true))
            << script;
    for (const auto* step : {"setup-deps", "build", "with-display", "run-sanitizers"})
    {
        const auto stub = tools.getChildFile(step);
        EXPECT_TRUE(stub.replaceWithText(juce::String("#!/bin/sh\necho ") + step + " >> \"" +
                                             clone.getChildFile("ran").getFullPathName() +
                                             "\"\nmkdir -p \"$(dirname \"$0\")/../build\"\n",
                                         false, false, "\n"));
        EXPECT_TRUE(stub.setExecutePermission(true));
    }
    return clone;
}
} // namespace

// Run as root in a user's clone, the tests' script says why and stops before installing or
// building anything; in a clone that root owns (CI's) it goes on.
TEST(RunTests, AsRootStopsInAFolderOfAnotherUserAndGoesOnInRootsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    struct Case
    {
        uid_t owner;
        int status;
        const char* ran;
    };
    for (const auto& c :
         {Case{65534, 1, ""}, Case{0, 0, "setup-deps\nbuild\nwith-display\nrun-sanitizers\n"}})
    {
        SCOPED_TRACE("clone owned by uid " + std::to_string(c.owner));
        const auto clone = makeClone("clone");
        ASSERT_EQ(::chown(clone.getFullPathName().toRawUTF8(), c.owner, c.owner), 0);
        ProcessRun run;
        run.argv = {clone.getChildFile("Tools/run-tests").getFullPathName().toStdString()};
        // Its steps are its own, not those of a run around this test.
        run.environment = {{"STOMPDECK_BUILD_DIR", std::nullopt}, {"STOMPDECK_STAGE_FILE", std::nullopt}};
        const auto result = runProcess(run);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(clone.getChildFile("ran").loadFileAsString(), c.ran);
        if (c.status != 0)
        {
            EXPECT_NE(result.err.find("Tools/run-tests is running as root in " +
                                      clone.getFullPathName().toStdString() + ", which belongs to "),
                      std::string::npos)
                << result.err;
            EXPECT_NE(
                result.err.find("run \"sudo Tools/setup-deps --dev\" once, then \"Tools/run-tests\" as "),
                std::string::npos)
                << result.err;
            EXPECT_FALSE(clone.getChildFile("build").exists());
        }
    }
}
