#pragma once

#include "Catalogue/StompdeckConstants.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Stompdeck::Cli
{
// The cloud service's newest firmware per model, kept by the command line so that a bench of
// pedals fetches each image once and checks work offline: a description per model and its files,
// each checked by its SHA-256 whenever it is used.
class FirmwareCache
{
public:
    struct File
    {
        juce::String name; // as stored, in the cache folder
        juce::String url;  // where it came from
        juce::String sha256;
        juce::int64 size = 0;
    };
    struct Description
    {
        juce::String model; // the model's name
        juce::String family;
        juce::String cloudModel;
        juce::String version;
        juce::String releaseNote;
        juce::int64 fetchedAt = 0; // seconds since 1970, UTC
        juce::Array<File> files;   // empty: only the description was fetched
    };
    enum class Look
    {
        none,   // nothing stored for the model
        found,  // every file whole
        deleted // a file failed its check (or is gone): the model's description and files are deleted
    };

    // A description and its file list take some kilobytes.
    static constexpr juce::int64 maxDescriptionBytes = 256 * 1024;
    // Younger than this, a description is used without asking the service.
    static constexpr juce::int64 freshSeconds = 24 * 60 * 60;

    // $XDG_CACHE_HOME/Stompdeck/firmware, or ~/.cache/Stompdeck/firmware.
    static juce::File defaultFolder();
    explicit FirmwareCache(juce::File folder = defaultFolder());

    // The description from the bytes of its file: nothing unless they are a JSON object (read by
    // the depth-limited reader) with text model, family, cloudModel and version, and files that
    // each have a plain file name and a SHA-256 of 64 hex digits; why in problem.
    static std::optional<Description> readDescription(const void* data, size_t size, juce::String& problem);
    static juce::var toJson(const Description& description);

    static bool isFresh(const Description& description, juce::int64 now);

    // Stores the description and, when given, the files (each written whole); files of an
    // earlier version of the model are removed. Empty when stored, else why.
    juce::String store(Description description, const juce::Array<FirmwareItem>& items);
    // The stored description of the model, when readable; a damaged one is deleted.
    std::optional<Description> find(const juce::String& family, const juce::String& cloudModel);
    // The description's files, each read and checked against its SHA-256.
    Look load(const Description& description, juce::Array<FirmwareItem>& items, juce::String& problem);
    void remove(const Description& description);

    juce::File getFolder() const { return folder; }

private:
    juce::File folder;
    juce::File descriptionFile(const juce::String& family, const juce::String& cloudModel) const;
};
} // namespace Stompdeck::Cli
