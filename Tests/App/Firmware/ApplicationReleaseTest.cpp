// The rules of the application update check: which versions count, how the installer is named,
// and how it is stored.
#include "Firmware/ApplicationRelease.h"

#include "Catalogue/StompdeckConstants.h"

#include <gtest/gtest.h>

#include "Support/TempFolder.h"

#include <atomic>

namespace
{
namespace Release = Stompdeck::ApplicationRelease;

// The same seed gives the same bytes on each run, and different seeds keep the old and the new
// file contents apart.
juce::MemoryBlock randomBytes(size_t size, juce::int64 seed)
{
    juce::MemoryBlock block(size);
    juce::Random(seed).fillBitsRandomly(block.getData(), block.getSize());
    return block;
}

// Every entry of the folder, hidden ones too: a temporary file left behind would be one.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

// Runs the save on a thread that has already been asked to exit.
class ExitingSaver : public juce::Thread
{
public:
    ExitingSaver(const juce::MemoryBlock& d, const juce::File& f) : juce::Thread("saver"), data(d), file(f) {}
    void run() override
    {
        // The thread asks itself to exit before it saves, so the request is certain to be there
        // when the save begins, with no race against another thread.
        signalThreadShouldExit();
        result = Release::saveAtomically(&data, file);
    }
    // Held by reference, so the block must outlive the thread; the file is a copy.
    const juce::MemoryBlock& data;
    const juce::File file;
    // Starts as true, so a false seen after the thread has ended can only come from the save.
    std::atomic<bool> result{true};
};
} // namespace

TEST(UpdateVersionCheck, OnlyANewerDottedDecimalVersionWithThreePartsCounts)
{
    ASSERT_EQ(Stompdeck::appVersion, juce::String("1.0.4")) << "the table is written against 1.0.4";
    const struct
    {
        const char* latest;
        bool newer;
    } rows[] = {
        {"1.0.5", true},
        {"1.1.0", true},
        {"2.0.0", true},
        {"1.0.10", true}, // numbers, not text
        {"1.0.5.1", true},
        {"1.0.999999999", true},
        {"1.0.4", false},
        {"1.0.4.9", false}, // parts after the third are ignored
        {"0.9.9", false},
        {"1.0.3", false},
        {"2.0", false}, // fewer than three parts
        {"2", false},
        {"", false},
        {"../../x", false},
        {"1.0.4/../../etc", false},
        {"1.0.5/../../x", false},
        {"\xef\xbc\x91.\xef\xbc\x90.\xef\xbc\x95", false}, // full-width digits
        {"1.0.5.1.2", false},                              // five parts
        {"1.0.1234567890", false},                         // ten digits
        {"1..5", false},
        {"1.0.5.", false},
        {".1.0.5", false},
        {" 1.0.5", false},
        {"1.0.5 ", false},
        {"+1.0.5", false},
        {"1.0.-5", false},
        {"1.0.5a", false},
    };
    for (const auto& row : rows)
    {
        // The row with full-width digits is not ASCII, so the bytes must be named as UTF-8 for the
        // string to be read correctly.
        const auto latest = juce::String(juce::CharPointer_UTF8(row.latest));
        SCOPED_TRACE(latest);
        EXPECT_EQ(Release::isNewerThanCurrent(latest), row.newer);
    }
}

TEST(UpdateInstallerName, TakesThePlainExtensionOfTheServedFileElseThePlatformsOwn)
{
    // Depends on the platform, so the rows name the constant and not a fixed extension.
    const juce::String fallback = Release::defaultExtension;
    // The extension comes from the last part of the path, before the query and the fragment:
    // Stompdeck-1.0.5.dmg?signature=a.exe#b.sh gives .dmg, not .exe or .sh. The pair .tar.gz is
    // kept whole and upper case stays. A name that is all extension, an ending of digits only, or
    // one that is too long or holds odd characters gives the fallback.
    const struct
    {
        const char* url;
        juce::String extension;
    } rows[] = {
        {"http://127.0.0.1:8765/files/Stompdeck-1.0.5-linux.tar.gz", ".tar.gz"},
        {"https://cdn.example.com/releases/Stompdeck-1.0.5-x86_64.AppImage", ".AppImage"},
        {"https://cdn.example.com/Stompdeck-1.0.5.dmg?signature=a.exe#b.sh", ".dmg"},
        {"https://cdn.example.com/Stompdeck.TAR.XZ", ".TAR.XZ"},
        {"https://cdn.example.com/installer", fallback},
        {"https://cdn.example.com/Stompdeck-1.0.5", fallback}, // digits only: part of the version
        {"https://cdn.example.com", fallback},
        {"https://cdn.example.com/", fallback},
        {"https://cdn.example.com/.AppImage", fallback},
        {"https://cdn.example.com/name.", fallback},
        {"https://cdn.example.com/x.sh%2F..%2Fevil", fallback},
        {"https://cdn.example.com/a.b/c", fallback},
        {"https://cdn.example.com/a.verylongextension", fallback},
        {"https://cdn.example.com/a.d m g", fallback},
        {"https://cdn.example.com/installer#x.exe", fallback},
        {"", fallback},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(Release::installerFileName("1.0.5", row.url), "Stompdeck_1.0.5" + row.extension);
    }
}

TEST(UpdateInstallerName, OddServedAddressesNeverLeadOutOfTheChosenFolder)
{
    // Used for path arithmetic only; the folder is neither created nor written to.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("chosen");
    const char* const urls[] = {
        "../../x",
        "https://cdn.example.com/../../etc/passwd",
        "https://cdn.example.com/a/..%2F..%2Fx.tar.gz",
        "https://cdn.example.com/x/..",
        "https://cdn.example.com/x.tar.gz/../../../y.sh",
        "https://cdn.example.com/?name=../../x.sh",
        "https://cdn.example.com/installer?file=/etc/passwd.tar.gz",
        "https://cdn.example.com/a\\..\\..\\b.exe",
        "https://cdn.example.com/./",
        "https://cdn.example.com/..",
        "file:///etc/passwd",
        "/",
        "..",
        ".",
        "?",
        "#",
        "",
    };
    for (const auto* url : urls)
    {
        SCOPED_TRACE(url);
        const auto name = Release::installerFileName("1.0.5", url);
        // The closing dot shows that an extension follows even for an empty address.
        EXPECT_TRUE(name.startsWith("Stompdeck_1.0.5."));
        EXPECT_FALSE(name.containsAnyOf("/\\"));
        EXPECT_FALSE(name.contains(".."));
        // getChildFile resolves ".." steps and accepts absolute paths, so a name that led
        // elsewhere would end up with a different parent.
        EXPECT_EQ(folder.getChildFile(name).getParentDirectory(), folder);
    }
}

TEST(UpdateSaving, WritesTheWholeBlockOrLeavesTheFolderAsItWas)
{
    const auto folder = uniqueTempFolder("save-test");
    const auto data = randomBytes(70000, 7);
    const juce::MemoryBlock empty;
    // 30000 bytes longer than the new data, so writing over the old file without cutting it would
    // leave a tail and fail the comparison.
    const auto old = randomBytes(100000, 8);

    enum class Before
    {
        nothing,
        longerFile,
        folderInTheWay,
        noParent
    };
    // An empty block and no block are different cases: the first replaces the old file with an
    // empty one, the second fails and leaves it alone.
    const struct
    {
        const char* name;
        Before before;
        const juce::MemoryBlock* data;
        bool saved;
    } rows[] = {
        {"new file", Before::nothing, &data, true},
        {"longer file replaced", Before::longerFile, &data, true},
        {"empty block", Before::longerFile, &empty, true},
        {"target is a folder", Before::folderInTheWay, &data, false},
        {"folder missing", Before::noParent, &data, false},
        {"no data", Before::longerFile, nullptr, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory().wasOk());
        auto target = folder.getChildFile("Stompdeck_1.0.5.tar.gz");
        if (row.before == Before::longerFile)
        {
            ASSERT_TRUE(target.replaceWithData(old.getData(), old.getSize()));
        }
        if (row.before == Before::folderInTheWay)
        {
            ASSERT_TRUE(target.createDirectory().wasOk());
        }
        // The folder "missing" is not created, here or by the save: the names in the outer folder
        // must be unchanged afterwards.
        if (row.before == Before::noParent)
            target = folder.getChildFile("missing").getChildFile(target.getFileName());
        // Taken after the set-up, so a failed save is measured against what the row put there.
        const auto before = namesIn(folder);

        EXPECT_EQ(Release::saveAtomically(row.data, target), row.saved);

        juce::MemoryBlock written;
        if (row.saved)
        {
            ASSERT_TRUE(target.loadFileAsData(written));
            EXPECT_EQ(written, *row.data);
            // The target must be the only entry, which also rules out a temporary file left by a
            // successful save.
            EXPECT_EQ(namesIn(folder), juce::StringArray(target.getFileName()));
        }
        else
        {
            EXPECT_EQ(namesIn(folder), before);
            if (row.before == Before::longerFile && target.loadFileAsData(written))
            {
                EXPECT_EQ(written, old);
            }
        }
    }

    // A closing dialog stops the save: the old file stays and nothing is left beside it.
    SCOPED_TRACE("thread asked to exit");
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto target = folder.getChildFile("Stompdeck_1.0.5.tar.gz");
    ASSERT_TRUE(target.replaceWithData(old.getData(), old.getSize()));
    ExitingSaver saver(data, target);
    saver.startThread();
    // The saver must have ended before its result is read and before it is destroyed.
    ASSERT_TRUE(saver.waitForThreadToExit(10000));
    EXPECT_FALSE(saver.result);
    juce::MemoryBlock written;
    ASSERT_TRUE(target.loadFileAsData(written));
    EXPECT_EQ(written, old);
    EXPECT_EQ(namesIn(folder), juce::StringArray(target.getFileName()));
    folder.deleteRecursively();
}

// Only a program in /usr/bin that the package manager says the stompdeck package owns is its.
TEST(UpdateFromPackageManager, OnlyTheProgramInUsrBinThatThePackageOwns)
{
    struct Case
    {
        const char* name;
        const char* executable;
        const char* answer; // dpkg-query -S's
        bool packaged;
    };
    // An answer has owners separated by commas, a colon and the path. One owner must be exactly
    // stompdeck, apart from an architecture such as ":amd64", so stompdeck-old fails; the path
    // must be that of the program, so stompdeck-cli fails. A program outside /usr/bin is refused
    // even when the answer names the package.
    const Case cases[] = {
        {"the package's program", "/usr/bin/stompdeck", "stompdeck: /usr/bin/stompdeck\n", true},
        {"a package of several architectures", "/usr/bin/stompdeck", "stompdeck:amd64: /usr/bin/stompdeck\n",
         true},
        {"one of several owners", "/usr/bin/stompdeck", "other, stompdeck: /usr/bin/stompdeck\n", true},
        {"no package owns it", "/usr/bin/stompdeck", "", false},
        {"another package owns it", "/usr/bin/stompdeck", "stompdeck-old: /usr/bin/stompdeck\n", false},
        {"an answer about another file", "/usr/bin/stompdeck", "stompdeck: /usr/bin/stompdeck-cli\n", false},
        {"installed under another prefix", "/usr/local/bin/stompdeck",
         "stompdeck: /usr/local/bin/stompdeck\n", false},
        {"an unpacked archive", "/opt/Stompdeck-1.0.4-linux/bin/stompdeck",
         "stompdeck: /opt/Stompdeck-1.0.4-linux/bin/stompdeck\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The answer is handed in through a function, so the table needs no dpkg-query on the
        // system that runs it.
        EXPECT_EQ(Stompdeck::ApplicationRelease::isInstalledByPackageManager(
                      juce::File(c.executable), [&](const juce::File&) { return juce::String(c.answer); }),
                  c.packaged);
    }
    // The test binary is no package's, and no package owns a file that does not exist.
    EXPECT_FALSE(Stompdeck::ApplicationRelease::runningFromPackageManager());
    EXPECT_EQ(Stompdeck::ApplicationRelease::dpkgOwnerOf(juce::File("/usr/bin/no-such-program-here")), "");
    // The real query, on a program Debian's own package owns.
    if (juce::File("/usr/bin/dpkg-query").existsAsFile())
    {
        // Searches for the entry instead of comparing the whole answer, so a newline or more text
        // around it does not matter.
        EXPECT_TRUE(Stompdeck::ApplicationRelease::dpkgOwnerOf(juce::File("/usr/bin/dpkg-query"))
                        .contains("dpkg: /usr/bin/dpkg-query"));
    }
}
