/*
 * Checks the update history, a text file with one JSON entry per line, from single lines up to
 * whole files. Entries are written with toLine or append and come back through readLine, readBytes
 * or read. Damaged lines become warnings beside the entries that could be read, while trouble with
 * the file itself is reported as an error text. One test forks two writers to show that their
 * lines stay whole.
 */
#include <gtest/gtest.h>

#include "Firmware/UpdateHistory.h"
#include "Support/TempFolder.h"

#include <sys/wait.h>
#include <unistd.h>

namespace History = Stompdeck::UpdateHistory;

namespace
{
History::Entry sample()
{
    History::Entry entry;
    entry.time = "2026-12-31T02:00:00Z";
    entry.pedal = "usb-1-1.2#A1";
    entry.model = "KV-20";
    entry.versionBefore = "1.2.3";
    entry.versionAfter = "1.3.0";
    entry.source = "file";
    // The quotes and the line end would break a one-line JSON entry if they were written
    // unescaped.
    entry.file = "KV \"20\"\n1.3.0.syx";
    entry.sha256 = juce::String::repeatedString("ab", 32);
    entry.result = "updated";
    entry.reason = "none";
    // The accented letter is two bytes in UTF-8, and juce::String expects plain char text to be
    // ASCII, so the encoding is named here.
    entry.message = juce::CharPointer_UTF8("caf\xc3\xa9\r\n\t");
    entry.packets = 7;
    entry.total = 7;
    // 1.25 has an exact binary value, so the comparison after reading back can be exact.
    entry.seconds = 1.25;
    return entry;
}
} // namespace

// A line holds no line end whatever its texts hold, and reads back as it was written.
TEST(UpdateHistory, ALineReadsBackAsWritten)
{
    const auto entry = sample();
    const auto line = History::toLine(entry);
    EXPECT_FALSE(line.containsAnyOf("\r\n")) << line;
    juce::String problem;
    const auto back = History::readLine(line.toRawUTF8(), line.getNumBytesAsUTF8(), problem);
    ASSERT_TRUE(back.has_value()) << problem;
    EXPECT_EQ(*back, entry);
}

TEST(UpdateHistory, DamagedLinesAreSkippedAndCounted)
{
    const auto good = History::toLine(sample());
    const juce::String text = good + "\n" + "\n" +
                              "{\"time\": 5, \"model\": \"KV-20\", \"result\": \"x\"}\n" +
                              "[[[[[[[[[[1]]]]]]]]]]\n" + good + "\r\n" +
                              juce::String::repeatedString("x", 20000) + "\n" + good.substring(0, 30);
    const auto reading = History::readBytes(text.toRawUTF8(), text.getNumBytesAsUTF8());
    EXPECT_EQ(reading.entries.size(), 2u);
    ASSERT_EQ(reading.warnings.size(), 4) << reading.warnings.joinIntoString("\n");
    EXPECT_TRUE(reading.warnings[0].startsWith("line 3: not an update's entry"));
    EXPECT_TRUE(reading.warnings[1].startsWith("line 4: not JSON"));
    EXPECT_TRUE(reading.warnings[2].startsWith("line 6: longer than"));
    EXPECT_TRUE(reading.warnings[3].startsWith("line 7: not JSON"));
}

// Two processes appending at once, with lines far longer than the pipe's atomic size: every line
// arrives whole.
TEST(UpdateHistory, TwoProcessesAppendingAtOnceNeverMixTheirLines)
{
    // Nothing here creates the state folder, so append has to, possibly in both processes at once.
    const auto file = uniqueTempFolder("history").getChildFile("state/history.jsonl");
    constexpr int perProcess = 200;
    pid_t children[2];
    for (int c = 0; c < 2; ++c)
    {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0)
        {
            auto entry = sample();
            entry.model = c == 0 ? "KV-20" : "SD-Echo";
            // One letter per process makes a mixed line visible. The length must also stay below
            // the reader's limit, which refuses the 20000 characters of the test above.
            entry.message = juce::String::repeatedString(c == 0 ? "a" : "b", 6000);
            for (int i = 0; i < perProcess; ++i)
            {
                entry.packets = i;
                // The child leaves through _exit on success and failure alike; returning would let
                // it run the remaining tests a second time.
                if (History::append(file, entry).isNotEmpty())
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (const auto child : children)
    {
        int status = 0;
        // Both writers must have ended before the file is read, or entries could still be missing.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto reading = History::read(file);
    EXPECT_TRUE(reading.warnings.isEmpty()) << reading.warnings.joinIntoString("\n");
    ASSERT_EQ(reading.entries.size(), 2u * perProcess);
    int next[2] = {0, 0};
    for (const auto& entry : reading.entries)
    {
        const int c = entry.model == "KV-20" ? 0 : 1;
        // The two processes may interleave freely, but the entries of one keep their order:
        // packets 0, 0, 1 from KV-20, SD-Echo, KV-20 pass, while a lost or repeated entry breaks
        // the count.
        EXPECT_EQ(entry.packets, next[c]++);
        EXPECT_EQ(entry.message, juce::String::repeatedString(c == 0 ? "a" : "b", 6000));
    }
}

TEST(UpdateHistory, AnUnwritableFolderIsSaidAndAMissingFileIsEmpty)
{
    const auto folder = uniqueTempFolder("history-blocked");
    const auto blocker = folder.getChildFile("state");
    ASSERT_TRUE(blocker.replaceWithText("a file where the folder should be"));
    // A plain file stands where the folder is needed, which blocks append even for a user whom
    // permissions would not stop.
    EXPECT_TRUE(History::append(blocker.getChildFile("history.jsonl"), sample()).isNotEmpty());
    const auto reading = History::read(folder.getChildFile("none.jsonl"));
    EXPECT_TRUE(reading.entries.empty() && reading.warnings.isEmpty() && reading.error.isEmpty());
    // A folder exists but cannot be read as a history, so it gives an error, unlike the missing
    // file, which simply means no entries.
    EXPECT_TRUE(History::read(folder).error.isNotEmpty());
}

TEST(UpdateHistory, ReasonAndResultNames)
{
    ::UpdateOutcome outcome;
    outcome.reason = ::UpdateOutcome::Reason::notBooted;
    EXPECT_EQ(History::reasonName(outcome.reason), "not-booted");
    EXPECT_EQ(History::resultName(false, outcome), "failed");
    outcome.reason = ::UpdateOutcome::Reason::none;
    outcome.version = "1.3.0";
    // The update itself succeeded, but the pedal reports 1.3.0 where 1.4.0 was expected, so the
    // result is neither "updated" nor "failed".
    outcome.expectedVersion = "1.4.0";
    EXPECT_EQ(History::resultName(true, outcome), "other version");
    outcome.expectedVersion = "1.3.0";
    EXPECT_EQ(History::resultName(true, outcome), "updated");
}
