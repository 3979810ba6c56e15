#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The image of a running update, kept with its SHA-256, its model and its pedal in the user's state
// folder until the update succeeds, one per pedal, so that a pedal left in its boot loader (after a
// failure, an unplug, a cancel, a crash or a quit) can be finished later.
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
        juce::String pedal; // empty: kept for the model
        juce::String sha256;
        juce::String label;
    };
    // A model, a pedal, a SHA-256 and a label take some hundred bytes.
    static constexpr juce::int64 maxRecordBytes = 64 * 1024;

    // The record from the bytes of its file: nothing unless they are a JSON object (read by the
    // depth-limited reader) with a text model and sha256; why in problem.
    static std::optional<Record> readRecord(const void* data, size_t size, juce::String& problem);

    // $XDG_STATE_HOME/Stompdeck, or ~/.local/state/Stompdeck (UserFolders).
    static juce::File defaultFolder();
    explicit KeptImage(juce::File folder = defaultFolder());

    // Keeps the image for the model's pedal of that identity (empty: for the model, when its
    // pedals cannot be told apart); false (and logged) when the folder cannot be written.
    bool keep(const juce::String& model, const juce::String& pedal, const juce::MemoryBlock& image,
              const juce::String& label);
    bool keep(const juce::String& model, const juce::MemoryBlock& image, const juce::String& label)
    {
        return keep(model, {}, image, label);
    }
    void remove(const juce::String& model, const juce::String& pedal = {});
    // The kept image for the model's pedal. One that is truncated, altered, for another model or
    // pedal, or unreadable is deleted, logged and reported as such, never offered.
    Look find(const juce::String& model, const juce::String& pedal, Found& found);
    Look find(const juce::String& model, Found& found) { return find(model, {}, found); }

    juce::File getFolder() const { return folder; }

private:
    juce::File folder;
    juce::File imageFile(const juce::String& model, const juce::String& pedal) const;
    juce::File recordFile(const juce::String& model, const juce::String& pedal) const;
};
