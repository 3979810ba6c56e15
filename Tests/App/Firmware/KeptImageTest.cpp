#include <gtest/gtest.h>

#include "Firmware/KeptImage.h"
#include "Support/CapturedLogger.h"
#include "Support/TempFolder.h"

namespace
{
juce::MemoryBlock sampleImage()
{
    // Two complete SysEx messages of 11 bytes, each from F0 to F7, 22 bytes in all. The returned
    // block holds its own copy, so the local array may go out of scope.
    const std::uint8_t bytes[] = {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x0A, 0x01, 0xF7,
                                  0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x0B, 0x02, 0xF7};
    return {bytes, sizeof(bytes)};
}
} // namespace

TEST(KeptImage, KeptUntilRemovedAndFoundOnlyForItsModel)
{
    // The subfolder does not exist yet: find must cope with that, and keep has to create it.
    KeptImage kept(uniqueTempFolder("kept").getChildFile("Stompdeck"));
    KeptImage::Found found;
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none);
    ASSERT_TRUE(kept.keep("KV-20", sampleImage(), "KV-20-1.3.0.syx"));
    // Asking for another model must not disturb the stored image, which the next look still finds.
    EXPECT_EQ(kept.find("SD-Echo", found), KeptImage::Look::none);
    ASSERT_EQ(kept.find("KV-20", found), KeptImage::Look::found);
    EXPECT_EQ(found.label, "KV-20-1.3.0.syx");
    juce::MemoryBlock read;
    ASSERT_TRUE(found.image.loadFileAsData(read));
    EXPECT_EQ(read, sampleImage());
    kept.remove("KV-20");
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none);
}

// Two pedals of one model, each cut short, each finish with their own image.
TEST(KeptImage, OnePerPedalOfAModel)
{
    KeptImage kept(uniqueTempFolder("kept"));
    auto other = sampleImage();
    static_cast<std::uint8_t*>(other.getData())[9] ^= 0x01;
    ASSERT_TRUE(kept.keep("KV-20", "usb-1-1.2", sampleImage(), "a.syx"));
    ASSERT_TRUE(kept.keep("KV-20", "usb-1-1.3#B7", other, "b.syx"));
    KeptImage::Found found;
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none) << "no record for the model alone";
    ASSERT_EQ(kept.find("KV-20", "usb-1-1.2", found), KeptImage::Look::found);
    EXPECT_EQ(found.label, "a.syx");
    ASSERT_EQ(kept.find("KV-20", "usb-1-1.3#B7", found), KeptImage::Look::found);
    EXPECT_EQ(found.label, "b.syx");
    kept.remove("KV-20", "usb-1-1.2");
    EXPECT_EQ(kept.find("KV-20", "usb-1-1.2", found), KeptImage::Look::none);
    EXPECT_EQ(kept.find("KV-20", "usb-1-1.3#B7", found), KeptImage::Look::found) << "the other pedal's stays";

    // A record moved under another pedal's name is that pedal's no more.
    const auto folder = kept.getFolder();
    ASSERT_TRUE(kept.keep("KV-20", "usb-1-1.2", sampleImage(), "a.syx"));
    ASSERT_TRUE(folder.getChildFile("KV-20@usb-1-1_2.json")
                    .copyFileTo(folder.getChildFile("KV-20@usb-1-1_3_B7.json")));
    EXPECT_EQ(kept.find("KV-20", "usb-1-1.3#B7", found), KeptImage::Look::deleted);
}

// A kept image that is truncated, altered, for another model or unreadable is never offered: it
// is deleted and reported.
TEST(KeptImage, ADamagedImageIsDeletedAndNeverOffered)
{
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& image, const juce::File& record)> damage;
    };
    const Case cases[] = {
        {"truncated", [](const juce::File& image, const juce::File&)
         { ASSERT_TRUE(image.replaceWithData(sampleImage().getData(), 5)); }},
        {"altered",
         [](const juce::File& image, const juce::File&)
         {
             auto bytes = sampleImage();
             static_cast<std::uint8_t*>(bytes.getData())[9] ^= 0x01;
             ASSERT_TRUE(image.replaceWithData(bytes.getData(), bytes.getSize()));
         }},
        {"for another model", [](const juce::File&, const juce::File& record)
         { ASSERT_TRUE(record.replaceWithText(record.loadFileAsString().replace("KV-20", "SD-Echo"))); }},
        {"unreadable",
         [](const juce::File& image, const juce::File&)
         {
             ASSERT_TRUE(image.deleteFile());
             ASSERT_TRUE(image.createDirectory());
         }},
        {"its record missing",
         [](const juce::File&, const juce::File& record) { ASSERT_TRUE(record.deleteFile()); }},
        {"its record not JSON",
         [](const juce::File&, const juce::File& record) { ASSERT_TRUE(record.replaceWithText("{")); }},
        // Deep enough to overflow a recursive reader's stack.
        {"its record a million '['", [](const juce::File&, const juce::File& record)
         { ASSERT_TRUE(record.replaceWithText(juce::String::repeatedString("[", 1000000))); }},
        {"its record a number", [](const juce::File&, const juce::File& record)
         { ASSERT_TRUE(record.replaceWithText("[12345678901234567890123]")); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto folder = uniqueTempFolder("kept");
        KeptImage kept(folder);
        ASSERT_TRUE(kept.keep("KV-20", sampleImage(), "x.syx"));
        c.damage(folder.getChildFile("KV-20.syx"), folder.getChildFile("KV-20.json"));
        KeptImage::Found found;
        CapturedLogger log;
        EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::deleted);
        EXPECT_EQ(log.linesContaining("KeptImage: ").size(), 1) << log.getLines().joinIntoString("\n");
        EXPECT_EQ(log.linesContaining(": deleted.").size(), 1);
        EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none) << "gone after the first look";
    }
}

TEST(KeptImage, TheRecordIsReadOnlyWhenItIsOne)
{
    const struct
    {
        const char* text;
        bool read;
        const char* problem;
    } rows[] = {
        {R"({"model": "KV-20", "sha256": "ab", "label": "x.syx"})", true, ""},
        {R"({"model": "KV-20", "sha256": "ab"})", true, ""},
        {R"({"model": 20, "sha256": "ab"})", false, "not a record"},
        {R"(["KV-20", "ab"])", false, "not a record"},
        {R"({"model": "KV-20", "sha256": "ab", "label": [[[[[[[[[[1]]]]]]]]]]})", false,
         "not JSON, line 1, column "},
        {"", false, "not JSON"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        juce::String problem;
        const auto record = KeptImage::readRecord(row.text, std::strlen(row.text), problem);
        EXPECT_EQ(record.has_value(), row.read);
        EXPECT_TRUE(problem.startsWith(row.problem)) << problem;
        if (record.has_value())
        {
            EXPECT_EQ(record->model, "KV-20");
            EXPECT_EQ(record->sha256, "ab");
        }
    }
}

TEST(KeptImage, AFolderThatCannotBeWrittenKeepsNothing)
{
    // A plain file where the parent folder should be makes creating the folder fail for every
    // user, root included.
    const auto blocker = uniqueTempFolder("kept").getChildFile("a-file");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    KeptImage kept(blocker.getChildFile("Stompdeck"));
    EXPECT_FALSE(kept.keep("KV-20", sampleImage(), "x.syx"));
    KeptImage::Found found;
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none);
}
