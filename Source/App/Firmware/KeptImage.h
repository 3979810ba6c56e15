#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The image of a running update, kept with its SHA-256 and its model in the user's cache folder
// until the update succeeds, so that a pedal left in its boot loader (after a failure, an unplug,
// a cancel, a crash or a quit) can be finished later.
class KeptImage
{
public:
    struct Found
    {
        juce::File image;
        juce::String label; // the version or the file name it came as
    };
    enum class Look
    {
        none,   // nothing kept for the model
        found,  // a whole image for the model
        deleted // something kept failed its checks and is gone
    };

    // What the record beside an image says.
    struct Record
    {
        juce::String model;
        juce::String sha256;
        juce::String label;
    };
    // A model, a SHA-256 and a label take some hundred bytes.
    static constexpr juce::int64 maxRecordBytes = 64 * 1024;

    // The record from the bytes of its file: nothing unless they are a JSON object (read by the
    // depth-limited reader) with a text model and sha256; why in problem.
    static std::optional<Record> readRecord(const void* data, size_t size, juce::String& problem);

    // $XDG_CACHE_HOME/Stompdeck, or ~/.cache/Stompdeck.
    static juce::File defaultFolder();
    explicit KeptImage(juce::File folder = defaultFolder());

    // Keeps the image for the model; false (and logged) when the folder cannot be written.
    bool keep(const juce::String& model, const juce::MemoryBlock& image, const juce::String& label);
    void remove(const juce::String& model);
    // The kept image for the model. One that is truncated, altered, for another model or
    // unreadable is deleted, logged and reported as such, never offered.
    Look find(const juce::String& model, Found& found);

    juce::File getFolder() const { return folder; }

private:
    juce::File folder;
    juce::File imageFile(const juce::String& model) const;
    juce::File recordFile(const juce::String& model) const;
};
