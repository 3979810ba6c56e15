/*
 * Checks where device models are looked for and what happens when one devicename turns up more
 * than once. The first test gives fixed paths to searchFolders and compares the resulting list.
 * The ModelSearch tests write small model trees under a temporary root, load them into the
 * fixture's array with loadDevices, and read the outcome back through names(),
 * firstPatternNumber() and a preset combo box. The protocol number given to a model is also
 * written into its pattern and its preset's file name, so what was loaded tells which model it
 * came from.
 */
#include <gtest/gtest.h>

#include "Catalogue/ModelFolders.h"
#include "Log/Common.h"
#include "Screens/DevicePatternComponent.h"
#include "Screens/StompdeckComboBoxComponent.h"
#include "Catalogue/ModelLoading.h"
#include "Support/TempFolder.h"

#include <memory>

using namespace Stompdeck;

TEST(ModelFolders, BesideTheExecutableThenThePrefixThenTheUsersDataFolder)
{
    const juce::File exe("/opt/sd/bin");
    const juce::File home("/home/ann");
    struct Case
    {
        juce::String xdgDataHome;
        juce::String userFolder;
    };
    const Case cases[] = {
        {"", "/home/ann/.local/share/Stompdeck/devices"},
        {"/data/ann", "/data/ann/Stompdeck/devices"},
        // Relative values are invalid and ignored.
        {"data", "/home/ann/.local/share/Stompdeck/devices"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xdgDataHome);
        const auto folders = ModelFolders::searchFolders(exe, c.xdgDataHome, home);
        // Asserted, not just expected, because the next three lines index the list.
        ASSERT_EQ(folders.size(), 3);
        EXPECT_EQ(folders[0].getFullPathName(), "/opt/sd/bin/devices");
        // The prefix is the parent of the folder passed in: /opt/sd/bin leads to /opt/sd, and from
        // there to share/stompdeck/devices.
        EXPECT_EQ(folders[1].getFullPathName(), "/opt/sd/share/stompdeck/devices");
        EXPECT_EQ(folders[2].getFullPathName(), c.userFolder);
    }
}

// A model of a later folder replaces the earlier one of its devicename in its place, and brings its
// own factory patterns and preset folder; each folder read is named in the log.
class ModelSearch : public ::testing::Test
{
protected:
    // Must stay declared before the three folders below, whose initialisers use it.
    juce::File root = uniqueTempFolder("model-search");
    juce::File shipped = root.getChildFile("app/devices");
    juce::File user = root.getChildFile("data/Stompdeck/devices");
    // Never created, so that loading meets a search folder that does not exist.
    juce::File absent = root.getChildFile("nowhere/devices");
    // Filled by loadDevices with raw pointers that the fixture owns and deletes in its destructor.
    juce::Array<Device*> devices;

    ~ModelSearch() override
    {
        for (auto* device : devices)
            delete device;
    }

    // Presets go inside the model's own folder, but patterns go to a sibling folder named after
    // the devicename. For the folder "mine" with devicename "kv-20" that means mine/presets and
    // kv-20/patterns.json; where both names agree, everything lands in one folder.
    static void writeModel(const juce::File& folder, const juce::String& devicename, int protocol)
    {
        folder.createDirectory();
        // The preset path is written as devices/mine/presets whatever root the model lies under,
        // so finding the right folder depends on how the loaded model resolves it.
        folder.getChildFile("config.json")
            .replaceWithText(
                "{\"devicename\": \"" + devicename + "\", \"protocol\": " + juce::String(protocol) +
                ", \"general\": [{\"lines\": [{\"options\": [{\"type\": \"ComboBox\", \"event\": "
                "\"preset\", \"eventparams\": {\"path\": \"devices/" +
                folder.getFileName() + "/presets\"}}]}]}]}");
        folder.getChildFile("presets").createDirectory();
        folder.getChildFile("presets/From " + juce::String(protocol) + ".json").replaceWithText("{}");
        const auto patterns =
            folder.getParentDirectory().getChildFile(devicename).getChildFile("patterns.json");
        // This folder does not exist yet when the devicename differs from the name of the model's
        // folder.
        patterns.getParentDirectory().createDirectory();
        patterns.replaceWithText("[{\"number\": " + juce::String(protocol) + "}]");
    }

    // The "number" of the first factory pattern the model's page would load; void for none.
    static juce::var firstPatternNumber(const Device& model)
    {
        const auto json = DevicePatternComponent::loadFactoryPatterns(model);
        return json.isArray() && json.size() > 0 ? json[0].getProperty("number", {}) : juce::var();
    }

    // Each entry pairs the name with the protocol, so "kv-20:2" shows both whose spelling and
    // whose config was kept.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (auto* device : devices)
            result.add(device->devicename + ":" + juce::String(device->protocol));
        return result;
    }
};

TEST_F(ModelSearch, LaterFolderWinsInPlaceAndBringsItsPatternsAndPresets)
{
    writeModel(shipped.getChildFile("KV-20"), "KV-20", 1);
    // In other capitals, still the same model: ports are matched to names ignoring case.
    writeModel(user.getChildFile("mine"), "kv-20", 2);
    writeModel(user.getChildFile("Zeta"), "Zeta", 3);
    // An old log could already hold the expected lines; without it, the matches below come from
    // this load.
    Log::getLogFile().deleteFile();

    Stompdeck::loadDevices({shipped, absent, user}, devices);

    // kv-20 is expected first because it takes the slot KV-20 had from the shipped folder. This
    // holds whether "mine" or "Zeta" is read first.
    EXPECT_EQ(names().joinIntoString(","), "kv-20:2,Zeta:3");
    ASSERT_EQ(devices.size(), 2);
    const auto& kv = *devices[0];
    EXPECT_EQ(firstPatternNumber(kv), juce::var(2)) << kv.folder.getFullPathName();
    // This is the one ComboBox option that writeModel puts in each config.
    StompdeckComboBoxComponent presets(kv.general[0]->lines[0]->options[0]);
    EXPECT_EQ(presets.presetFolder(), user.getChildFile("mine/presets"));
    // Exactly one item means that the shipped model's "From 1" was not mixed in.
    ASSERT_EQ(presets.getNumItems(), 1);
    EXPECT_EQ(presets.getItemText(0), "From 2");

    const auto log = Log::getLogFile().loadFileAsString();
    EXPECT_TRUE(log.contains("models read from " + shipped.getFullPathName() + ": KV-20.")) << log;
    EXPECT_TRUE(log.contains(absent.getFullPathName() + " is not exists or not a directory.")) << log;
    // The match stops after the colon, so it does not depend on the order in which the two models
    // are listed.
    EXPECT_TRUE(log.contains("models read from " + user.getFullPathName() + ": ")) << log;
    EXPECT_TRUE(log.contains(user.getChildFile("mine").getFullPathName() + " replaces " +
                             shipped.getChildFile("KV-20").getFullPathName() + "."))
        << log;
}

TEST_F(ModelSearch, TwoOfOneNameInOneFolderStayAndAnOnlyShippedModelKeepsItsFiles)
{
    // Only the protocol tells the twins apart. They share one patterns.json in the sibling folder
    // "Twin", where the second call overwrites the first, so their patterns are not compared.
    writeModel(shipped.getChildFile("a"), "Twin", 1);
    writeModel(shipped.getChildFile("b"), "Twin", 2);
    writeModel(shipped.getChildFile("SD-Echo"), "SD-Echo", 4);
    writeModel(user.getChildFile("other"), "Other", 5);

    Stompdeck::loadDevices({shipped, user}, devices);

    auto found = names();
    // Sorting makes the comparison independent of the order in which the folders are read.
    found.sort(false);
    EXPECT_EQ(found.joinIntoString(","), "Other:5,SD-Echo:4,Twin:1,Twin:2");
    for (auto* device : devices)
    {
        if (device->devicename == "SD-Echo")
        {
            EXPECT_EQ(firstPatternNumber(*device), juce::var(4));
        }
    }
}
