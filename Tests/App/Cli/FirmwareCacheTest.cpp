/*
 * Checks the firmware cache from both ends: whole stores, finds and loads on a temporary folder,
 * and the description parser on text held in memory. The small builders supply a description and a
 * one-item image, so a test changes just the version, the bytes or the JSON it is about. In the
 * disk tests a store must come first, since find reads the description it left and load then reads
 * the files that description lists. Damage is made by writing over those files directly, behind
 * the cache's back.
 */
#include <gtest/gtest.h>

#include "Cli/FirmwareCache.h"
#include "Support/TempFolder.h"

#include <juce_cryptography/juce_cryptography.h>

using Stompdeck::Cli::FirmwareCache;

namespace
{
// The fetch time is a fixed number, so freshness is tested by offsets from it and not against the
// clock.
FirmwareCache::Description kv20(const juce::String& version)
{
    FirmwareCache::Description description;
    description.model = "KV-20";
    description.family = "kv-series";
    description.cloudModel = "kv-20";
    description.version = version;
    description.fetchedAt = 1'800'000'000;
    return description;
}

juce::Array<Stompdeck::FirmwareItem> itemsOf(const juce::String& text)
{
    Stompdeck::FirmwareItem item;
    item.url = "https://files.example.org/kv-20.syx";
    item.data = std::make_unique<juce::MemoryBlock>(text.toRawUTF8(), text.getNumBytesAsUTF8());
    item.downloaded = 1;
    juce::Array<Stompdeck::FirmwareItem> items;
    items.add(std::move(item));
    return items;
}

// Drops the problem text: the callers ask only whether the description was accepted.
std::optional<FirmwareCache::Description> read(const juce::String& text)
{
    juce::String problem;
    return FirmwareCache::readDescription(text.toRawUTF8(), text.getNumBytesAsUTF8(), problem);
}
} // namespace

TEST(FirmwareCache, StoredFilesLoadCheckedAndAnAlteredOneIsDeletedWithItsDescription)
{
    FirmwareCache cache(uniqueTempFolder("firmware-cache"));
    ASSERT_EQ(cache.store(kv20("1.3.0"), itemsOf("image one")), "");
    auto found = cache.find("kv-series", "kv-20");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->version, "1.3.0");
    ASSERT_EQ(found->files.size(), 1);
    juce::Array<Stompdeck::FirmwareItem> items;
    juce::String problem;
    ASSERT_EQ(cache.load(*found, items, problem), FirmwareCache::Look::found) << problem;
    EXPECT_EQ(items.getReference(0).data->toString(), "image one");
    EXPECT_EQ(items.getReference(0).downloaded, 1);

    // A newer version replaces the older one's file.
    ASSERT_EQ(cache.store(kv20("1.4.0"), itemsOf("image two")), "");
    EXPECT_EQ(cache.getFolder().findChildFiles(juce::File::findFiles, false, "*.syx").size(), 1);
    found = cache.find("kv-series", "kv-20");
    ASSERT_TRUE(found.has_value());
    // One letter differs and the length stays at nine bytes, so a size check would pass and only
    // the checksum can tell.
    ASSERT_TRUE(cache.getFolder().getChildFile(found->files[0].name).replaceWithText("image twp"));
    EXPECT_EQ(cache.load(*found, items, problem), FirmwareCache::Look::deleted);
    EXPECT_TRUE(problem.contains("does not match its SHA-256 checksum")) << problem;
    // The array still held the item of the first load, so this also shows that a failed load
    // leaves no old image behind.
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(cache.getFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_FALSE(cache.find("kv-series", "kv-20").has_value());
}

TEST(FirmwareCache, ADescriptionIsFreshForADayAndNotFromTheFuture)
{
    const auto description = kv20("1.3.0");
    EXPECT_TRUE(FirmwareCache::isFresh(description, description.fetchedAt));
    // The end is exclusive: one second before fetchedAt + freshSeconds is fresh, that second
    // itself is not.
    EXPECT_TRUE(FirmwareCache::isFresh(description, description.fetchedAt + FirmwareCache::freshSeconds - 1));
    EXPECT_FALSE(FirmwareCache::isFresh(description, description.fetchedAt + FirmwareCache::freshSeconds));
    EXPECT_FALSE(FirmwareCache::isFresh(description, description.fetchedAt - 60));
}

// What the cache folder holds is outside input: names that lead elsewhere, checksums that are no
// checksums and damaged files are refused; a damaged description is deleted.
TEST(FirmwareCache, DescriptionsThatCannotBeTrustedAreRefused)
{
    // 32 times two digits gives the 64 hex digits of a SHA-256.
    const auto sha = juce::String::repeatedString("0a", 32);
    // Has no braces, so that each case can add members before closing the object.
    const juce::String head =
        R"("model": "KV-20", "family": "kv-series", "cloudModel": "kv-20", "version": "1.3.0", "fetchedAt": 5)";
    EXPECT_TRUE(read("{" + head + "}").has_value());
    EXPECT_TRUE(read("{" + head + R"(, "files": [{"name": "a.syx", "sha256": ")" + sha + R"(", "size": 3}]})")
                    .has_value());
    // The last case has good fields and parses as JSON; the deep nesting in an extra member is
    // enough to refuse it.
    for (const auto& bad :
         {juce::String("[]"), "{" + head.replace("\"1.3.0\"", "1") + "}",
          "{" + head.replace("\"fetchedAt\": 5", "\"fetchedAt\": \"5\"") + "}",
          "{" + head + R"(, "files": [{"name": "../a.syx", "sha256": ")" + sha + "\"}]}",
          "{" + head + R"(, "files": [{"name": "a.syx", "sha256": "00"}]})",
          "{" + head + R"(, "files": [{"name": "a.syx", "sha256": ")" + sha + R"(", "size": -1}]})",
          "{" + head + R"(, "files": {"name": "a.syx"}})", "{" + head + R"(, "x": [[[[[[[[[[]]]]]]]]]]})"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(read(bad).has_value());
    }
    FirmwareCache cache(uniqueTempFolder("firmware-cache-damaged"));
    // A description without files can be stored too, which leaves one JSON file to damage.
    ASSERT_EQ(cache.store(kv20("1.3.0"), {}), "");
    const auto file = cache.getFolder().getChildFile("kv-series_kv-20.json");
    ASSERT_TRUE(file.replaceWithText("{\"model\": "));
    EXPECT_FALSE(cache.find("kv-series", "kv-20").has_value());
    EXPECT_FALSE(file.exists());
}
