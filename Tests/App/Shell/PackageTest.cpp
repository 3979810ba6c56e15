/*
 * Builds the packages with CPack into a temporary folder and inspects them with the system's
 * packaging tools. The DEB is checked for its file list, its control fields and its dependencies,
 * then unpacked without being installed so that its program can be run. The TGZ is checked by its
 * listing alone. The steps build on each other, so those that later ones need are fatal
 * assertions.
 */
#include <gtest/gtest.h>

#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_core/juce_core.h>

namespace
{
std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

ProcessResult run(std::vector<std::string> argv, int timeoutMs = 20000)
{
    return runOnPath(std::move(argv), timeoutMs);
}
} // namespace

// The DEB and the TGZ made from the built tree: the installed layout, the runtime libraries the
// DEB declares (and nothing of the tool chain), and a program that runs from the unpacked files.
TEST(Package, DebAndTgzHoldTheInstalledTreeAndTheDebDeclaresItsLibraries)
{
    const auto out = uniqueTempFolder("packages");
    // Packing gets far longer than the 20 seconds that run allows by default.
    const auto made =
        run({"cpack", "--config", STOMPDECK_BUILD_DIR "/CPackConfig.cmake", "-B", path(out)}, 280000);
    ASSERT_EQ(made.status, 0) << made.out << made.err;

    // The wildcard stands for the architecture, which depends on the machine. The folder is new,
    // so exactly one match means one DEB was made.
    const auto debs = out.findChildFiles(juce::File::findFiles, false, "stompdeck_1.0.4_*.deb");
    ASSERT_EQ(debs.size(), 1) << made.out;
    const auto deb = path(debs[0]);
    const auto tgz = out.getChildFile("Stompdeck-1.0.4-linux.tar.gz");
    ASSERT_TRUE(tgz.existsAsFile()) << made.out;

    const auto listing = run({"dpkg-deb", "-c", deb});
    ASSERT_EQ(listing.status, 0) << listing.err;
    // The newline added to each name ties it to the end of a listing line; otherwise stompdeck
    // would be found within stompdeck-cli. A directory is listed with a closing slash, as for
    // presets.
    for (const auto* file :
         {"./usr/bin/stompdeck", "./usr/bin/stompdeck-cli", "./usr/share/man/man1/stompdeck-cli.1.gz",
          "./usr/share/man/man1/stompdeck.1.gz", "./usr/share/doc/stompdeck/copyright",
          "./usr/share/doc/stompdeck/changelog.gz", "./usr/share/stompdeck/devices/KV-20/config.json",
          "./usr/share/stompdeck/devices/KV-20/presets/",
          "./usr/share/applications/com.aldmere.Stompdeck.desktop",
          "./usr/share/metainfo/com.aldmere.Stompdeck.metainfo.xml",
          "./usr/share/icons/hicolor/16x16/apps/stompdeck.png",
          "./usr/share/icons/hicolor/512x512/apps/stompdeck.png"})
        EXPECT_NE(listing.out.find(std::string(file) + "\n"), std::string::npos) << file << "\n"
                                                                                 << listing.out;
    // The DEB's copyright file points to Debian's common licences instead of copies of them.
    EXPECT_EQ(listing.out.find("/LICENSE"), std::string::npos) << listing.out;
    // Asked for several fields, dpkg-deb prints each with its name; asked for one, as for Depends
    // below, it prints the bare value, which can be split at the commas directly.
    const auto fields = run({"dpkg-deb", "-f", deb, "Recommends", "Built-Using"});
    EXPECT_NE(fields.out.find("Recommends: xdg-utils, zenity\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Built-Using: juce (= "), std::string::npos) << fields.out;

    const auto depends = run({"dpkg-deb", "-f", deb, "Depends"});
    ASSERT_EQ(depends.status, 0) << depends.err;
    // A search for part of the name also accepts a package with a suffix, such as libasound2t64
    // for libasound2.
    for (const auto* library : {"libc6", "libasound2", "libcurl4", "libx11-6", "libxrandr2", "libxcursor1"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << library << ": " << depends.out;
    // Nothing of the tool chain: no compiler, build tool or development package.
    const juce::StringArray toolChain{"gcc", "g++", "cpp", "cmake", "make", "googletest", "ccache"};
    for (auto name : juce::StringArray::fromTokens(juce::String(depends.out), ",", {}))
    {
        // Drops the version condition: "libc6 (>= 2.34)" becomes "libc6". The tool names are then
        // compared whole, so a runtime library such as libgcc-s1 isn't taken for gcc.
        name = name.upToFirstOccurrenceOf("(", false, false).trim();
        const bool tool = name.endsWith("-dev") || name.startsWith("clang") || toolChain.contains(name);
        EXPECT_FALSE(tool) << name;
    }

    const auto root = uniqueTempFolder("deb-root");
    // Only extracts the files, so it needs no root rights and leaves the system's package database
    // alone.
    const auto unpacked = run({"dpkg", "-x", deb, path(root)});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const auto version = run({path(root.getChildFile("usr/bin/stompdeck")), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Stompdeck 1.0.4\n");
    ProcessRun models;
    models.argv = {path(root.getChildFile("usr/bin/stompdeck")), "--demo", "?"};
    // An empty home and no XDG_DATA_HOME keep the models of whoever runs the test out of the list.
    models.environment = {{"HOME", path(uniqueTempFolder("deb-home"))}, {"XDG_DATA_HOME", std::nullopt}};
    const auto known = runProcess(models);
    EXPECT_EQ(known.status, 2);
    EXPECT_NE(known.err.find("Known models: "), std::string::npos) << known.err;
    for (const auto* model : {"KV-20", "SD-Echo", "SD-Fuzz"})
        EXPECT_NE(known.err.find(model), std::string::npos) << model << ": " << known.err;

    const auto archive = run({"tar", "-tzf", path(tgz)});
    ASSERT_EQ(archive.status, 0) << archive.err;
    for (const auto* file :
         {"Stompdeck-1.0.4-linux/bin/stompdeck\n", "Stompdeck-1.0.4-linux/bin/stompdeck-cli\n",
          "Stompdeck-1.0.4-linux/share/stompdeck/devices/SD-Fuzz/config.json\n",
          "Stompdeck-1.0.4-linux/share/doc/stompdeck/LICENSE\n",
          "Stompdeck-1.0.4-linux/share/doc/stompdeck/LICENSE-OpenSans.txt\n"})
        EXPECT_NE(archive.out.find(file), std::string::npos) << file << archive.out;
}
