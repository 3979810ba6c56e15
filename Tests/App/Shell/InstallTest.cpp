/*
 * Installs the built tree once into a temporary prefix and checks the result from two sides. The
 * first test reads the installed files: programs, manuals, licences, icons, menu entry and
 * metainfo, some of them through the desktop's own tools. The second runs the installed program
 * with a made-up home folder and reads its error output and log to see which model folders it
 * used. Both share the static prefix and the result of the install command, which SetUp checks
 * before each test. External commands go through run, except where a test must set the environment
 * itself.
 */
#include <gtest/gtest.h>

#include "Support/RunProcess.h"
#include "Support/TempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <regex>

#include <unistd.h>

namespace
{
// Makes a model that holds only its devicename. The folder and the devicename are separate
// arguments, so a test can give a model a folder name that differs from the name it declares.
void writeModel(const juce::File& devices, const juce::String& folder, const juce::String& devicename)
{
    const auto config = devices.getChildFile(folder).getChildFile("config.json");
    config.getParentDirectory().createDirectory();
    config.replaceWithText("{\"devicename\": \"" + devicename + "\"}");
}

// Returns the unpacked text, or an empty string if the file can't be opened, so a missing manual
// or changelog fails the caller's text checks instead of stopping the test here.
juce::String gunzip(const juce::File& file)
{
    juce::FileInputStream raw(file);
    if (!raw.openedOk())
        return {};
    // The false leaves ownership of raw with this function: it is a local, and being declared
    // first it outlives the stream that reads from it.
    juce::GZIPDecompressorInputStream text(&raw, false, juce::GZIPDecompressorInputStream::gzipFormat);
    return text.readEntireStreamAsString();
}

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// The default limit of 20 seconds suits the validators; the install passes a longer one.
ProcessResult run(std::vector<std::string> argv, int timeoutMs = 20000)
{
    return runOnPath(std::move(argv), timeoutMs);
}
} // namespace

// `cmake --install` into a fresh prefix gives the Linux layout, with a menu entry and metainfo
// that the desktop's own validators accept.
class Install : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite, so the slow install isn't
    // repeated for each test. Its outcome is kept rather than asserted here, and SetUp reports it.
    static void SetUpTestSuite()
    {
        prefix = uniqueTempFolder("prefix");
        installed = run({"cmake", "--install", STOMPDECK_BUILD_DIR, "--prefix", path(prefix)}, 120000);
    }

    // A fatal failure in SetUp keeps the test body from running, so a failed install shows the
    // install's own output instead of a long list of missing files.
    void SetUp() override { ASSERT_EQ(installed.status, 0) << installed.out << installed.err; }

    static inline juce::File prefix;
    static inline ProcessResult installed;
};

TEST_F(Install, GivesTheLinuxTreeWithValidMenuEntryIconsMetainfoAndLicences)
{
    const auto bin = prefix.getChildFile("bin/stompdeck");
    EXPECT_EQ(::access(bin.getFullPathName().toRawUTF8(), X_OK), 0);
    const auto cli = prefix.getChildFile("bin/stompdeck-cli");
    EXPECT_EQ(::access(cli.getFullPathName().toRawUTF8(), X_OK), 0);
    // The command line's manual page is made from --help, so it documents every command.
    const auto manual = gunzip(prefix.getChildFile("share/man/man1/stompdeck-cli.1.gz"));
    // The text is compared as manual page source, not as rendered: an option's hyphens are written
    // there as \-, so --pedal has to be looked for in its escaped form.
    for (const auto* command : {"list", "version", "update FILE.syx", "\\-\\-pedal", "Exit status"})
        EXPECT_TRUE(manual.contains(command)) << command << "\n" << manual;
    const auto appManual = gunzip(prefix.getChildFile("share/man/man1/stompdeck.1.gz"));
    for (const auto* option : {".TH STOMPDECK 1", "\\-\\-demo", "stompdeck.log"})
        EXPECT_TRUE(appManual.contains(option)) << option << "\n" << appManual;
    for (const auto* model : {"KV-20", "SD-Echo", "SD-Fuzz"})
        EXPECT_TRUE(prefix.getChildFile("share/stompdeck/devices")
                        .getChildFile(model)
                        .getChildFile("config.json")
                        .existsAsFile())
            << model;
    EXPECT_TRUE(prefix.getChildFile("share/stompdeck/devices/KV-20/presets").isDirectory());
    // The data belongs under share/stompdeck; neither the devices folder nor a Stompdeck entry may
    // appear at the top of the prefix.
    EXPECT_FALSE(prefix.getChildFile("devices").exists());
    EXPECT_FALSE(prefix.getChildFile("Stompdeck").exists());

    const auto copyright = prefix.getChildFile("share/doc/stompdeck/copyright").loadFileAsString();
    // The newline after GPL-3 matters: without it the text would also match inside "License:
    // GPL-3+" and the separate GPL-3 paragraph would go unchecked.
    for (const auto* licence : {"License: GPL-3+", "License: GPL-3\n", "License: Apache-2.0"})
        EXPECT_TRUE(copyright.contains(licence)) << licence;
    EXPECT_TRUE(
        gunzip(prefix.getChildFile("share/doc/stompdeck/changelog.gz")).startsWith("stompdeck (1.0.4) "));
    const auto license = prefix.getChildFile("share/doc/stompdeck/LICENSE").loadFileAsString();
    EXPECT_TRUE(license.contains("SPDX-License-Identifier: GPL-3.0-or-later"));
    EXPECT_TRUE(license.contains("GNU GENERAL PUBLIC LICENSE"));
    EXPECT_TRUE(prefix.getChildFile("share/doc/stompdeck/LICENSE-OpenSans.txt")
                    .loadFileAsString()
                    .contains("Apache License"));

    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
    {
        SCOPED_TRACE(size);
        const auto icon = prefix.getChildFile("share/icons/hicolor/" + juce::String(size) + "x" +
                                              juce::String(size) + "/apps/stompdeck.png");
        // A missing or unreadable icon loads as a null image, whose width and height are 0, so it
        // fails the size checks below.
        const auto image = juce::ImageFileFormat::loadFrom(icon);
        EXPECT_EQ(image.getWidth(), size);
        EXPECT_EQ(image.getHeight(), size);
    }

    // The scalable icon draws what the pixel ones show.
    const auto svg = juce::Drawable::createFromSVGFile(
        prefix.getChildFile("share/icons/hicolor/scalable/apps/stompdeck.svg"));
    ASSERT_NE(svg, nullptr);
    // Starts fully transparent, so whatever the drawing leaves uncovered can be compared with the
    // transparent parts of the PNG.
    juce::Image drawn(juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g(drawn);
        svg->draw(g, 1.0f); // its view box is 128 units square
    }
    const auto pixels = juce::ImageFileFormat::loadFrom(
        prefix.getChildFile("share/icons/hicolor/128x128/apps/stompdeck.png"));
    double difference = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto a = drawn.getPixelAt(x, y), b = pixels.getPixelAt(x, y);
            // Red and green are weighted by alpha, so the hidden colour of a transparent pixel
            // counts for nothing. For example, red 200 at alpha 0.5 gives 100, which differs by 10
            // from an opaque red of 90.
            difference += std::abs(a.getRed() * a.getFloatAlpha() - b.getRed() * b.getFloatAlpha()) +
                          std::abs(a.getGreen() * a.getFloatAlpha() - b.getGreen() * b.getFloatAlpha());
        }
    // The mean is over 128 * 128 * 2 = 32768 samples, so it allows for small differences such as
    // edge smoothing; a total of 393216 or more fails.
    EXPECT_LT(difference / (128 * 128 * 2), 12.0);

    const auto desktop = prefix.getChildFile("share/applications/com.aldmere.Stompdeck.desktop");
    const auto desktopText = desktop.loadFileAsString();
    // The newlines at both ends make this match a whole line, so an added argument or a longer key
    // would fail.
    EXPECT_TRUE(desktopText.contains("\nExec=stompdeck %f\n")) << desktopText;
    EXPECT_TRUE(desktopText.contains("\nMimeType=application/x-sysex;audio/x-syx;\n")) << desktopText;
    // The shared MIME database built from the installed entry gives .syx files their type.
    const auto mime = prefix.getChildFile("share/mime");
    ASSERT_TRUE(mime.getChildFile("packages/com.aldmere.Stompdeck.xml").existsAsFile());
    // Writes globs2 and aliases into the installed mime folder, so it has to run before they are
    // read. The other test shares this prefix but uses only its programs and models.
    const auto database = run({"update-mime-database", path(mime)});
    EXPECT_EQ(database.status, 0) << database.out << database.err;
    // A globs2 line is weight:type:pattern; starting at the first colon accepts whatever weight
    // the entry has.
    EXPECT_TRUE(mime.getChildFile("globs2").loadFileAsString().contains(":application/x-sysex:*.syx"))
        << mime.getChildFile("globs2").loadFileAsString();
    EXPECT_TRUE(mime.getChildFile("aliases").loadFileAsString().contains("audio/x-syx application/x-sysex"))
        << mime.getChildFile("aliases").loadFileAsString();
    EXPECT_TRUE(desktopText.contains("\nIcon=stompdeck\n")) << desktopText;
    const auto desktopCheck = run({"desktop-file-validate", path(desktop)});
    EXPECT_EQ(desktopCheck.status, 0) << desktopCheck.out << desktopCheck.err
                                      << "(desktop-file-validate is in Debian's desktop-file-utils)";
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(desktopCheck.out + desktopCheck.err, "");

    const auto metainfo = prefix.getChildFile("share/metainfo/com.aldmere.Stompdeck.metainfo.xml");
    const auto metainfoText = metainfo.loadFileAsString();
    // The dots of the version are escaped to match literally, while the date is checked only for
    // its shape of digits.
    EXPECT_TRUE(std::regex_search(metainfoText.toStdString(),
                                  std::regex(R"(<release version="1\.0\.4" date="\d{4}-\d{2}-\d{2}"/>)")))
        << metainfoText;
    for (const auto* part : {"<update_contact>support@aldmere.com</update_contact>",
                             "<developer id=\"com.aldmere\">", "<screenshot type=\"default\">"})
        EXPECT_TRUE(metainfoText.contains(part)) << part;
    // With --no-net the result doesn't depend on a network connection or on the pages the metainfo
    // links to.
    const auto metainfoCheck = run({"appstreamcli", "validate", "--no-net", path(metainfo)});
    EXPECT_EQ(metainfoCheck.status, 0) << metainfoCheck.out << metainfoCheck.err;
}

// Started by name from / with the prefix's bin on the PATH, the installed program reads the
// installed models, and a model of the user's folder replaces the shipped one of its name.
TEST_F(Install, StartedByNameReadsInstalledModelsAndTheUsersOwnWin)
{
    const auto home = uniqueTempFolder("install-home");
    const auto data = home.getChildFile("data");
    const auto userDevices = data.getChildFile("Stompdeck/devices");
    // The folder is my-kv but the devicename is that of a shipped model, so a replacement shows
    // that models are matched by devicename and not by folder. Zeta Phaser has no shipped
    // counterpart and must simply be added.
    writeModel(userDevices, "my-kv", "KV-20");
    writeModel(userDevices, "Zeta", "Zeta Phaser");

    struct Case
    {
        // No value means the variable is unset for the program, which then has to fall back to
        // .local/share under HOME.
        std::optional<std::string> xdgDataHome;
        juce::File userDevices;
    };
    const auto defaultDevices = home.getChildFile(".local/share/Stompdeck/devices");
    // Both cases offer the same models. The copy is already there in the first case, so the log
    // must show that a set XDG_DATA_HOME is preferred to the default folder.
    userDevices.copyDirectoryTo(defaultDevices);
    for (const auto& c : {Case{path(data), userDevices}, Case{std::nullopt, defaultDevices}})
    {
        SCOPED_TRACE(c.xdgDataHome.value_or("XDG_DATA_HOME unset"));
        const auto log = home.getChildFile(".local/state/Stompdeck/stompdeck.log");
        // Both cases write to this same log; without the deletion, lines left by the first could
        // satisfy the checks of the second.
        log.deleteFile();
        ProcessRun run;
        // Asking for an unknown demo model lists the models it found, and needs no display.
        run.argv = {"stompdeck", "--demo", "NoSuchModel"};
        run.searchPath = true;
        run.workingFolder = "/";
        // The prefix's bin comes first, so a stompdeck installed on the system isn't picked up
        // instead.
        run.environment = {{"PATH", path(prefix.getChildFile("bin")) + ":/usr/bin:/bin"},
                           {"HOME", path(home)},
                           {"XDG_DATA_HOME", c.xdgDataHome},
                           {"DISPLAY", std::nullopt}};
        const auto result = runProcess(run);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("Known models: "), std::string::npos) << result.err;
        for (const auto* model : {"KV-20", "SD-Echo", "SD-Fuzz", "Zeta Phaser"})
            EXPECT_NE(result.err.find(model), std::string::npos) << model << ": " << result.err;

        const auto text = log.loadFileAsString();
        const auto shipped = prefix.getChildFile("share/stompdeck/devices");
        EXPECT_TRUE(text.contains("models read from " + shipped.getFullPathName() + ": ")) << text;
        EXPECT_TRUE(text.contains("models read from " + c.userDevices.getFullPathName() + ": ")) << text;
        // The message names both folders, the user's first: my-kv replaces the shipped KV-20.
        EXPECT_TRUE(text.contains(c.userDevices.getChildFile("my-kv").getFullPathName() + " replaces " +
                                  shipped.getChildFile("KV-20").getFullPathName() + "."))
            << text;
    }
}
