#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>

// A model's picture, decoded from its file the first time it is asked for, not when the model is
// read: a start-up with hundreds of models decodes only the pictures that are shown. Copies share
// the decoded image.
class ModelPicture
{
public:
    ModelPicture() = default;
    // The picture in file; a file that is not there or does not decode is no picture.
    explicit ModelPicture(juce::File file);

    // Decodes the file once, from any thread.
    const juce::Image& get() const;

    bool isValid() const { return get().isValid(); }
    bool isNull() const { return get().isNull(); }
    int getWidth() const { return get().getWidth(); }
    int getHeight() const { return get().getHeight(); }
    // Whether the file was decoded yet (for the benchmarks and tests).
    bool isDecoded() const;

private:
    struct Shared
    {
        juce::File file;
        std::once_flag decoded;
        std::atomic<bool> done{false};
        juce::Image image;
    };
    std::shared_ptr<Shared> shared;
};
