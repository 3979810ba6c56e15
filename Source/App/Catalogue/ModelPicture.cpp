/*
 * Decodes a picture lazily into state shared by its copies; the once-flag makes concurrent first
 * callers wait for the single decode.
 */
#include "Catalogue/ModelPicture.h"

ModelPicture::ModelPicture(juce::File file) : shared(std::make_shared<Shared>())
{
    shared->file = std::move(file);
}

const juce::Image& ModelPicture::get() const
{
    // Static, so the reference returned for a default-constructed picture stays valid.
    static const juce::Image none;
    if (shared == nullptr)
        return none;
    std::call_once(shared->decoded,
                   [this]
                   {
                       if (shared->file.existsAsFile())
                           shared->image = juce::ImageFileFormat::loadFrom(shared->file);
                       // Set last, so isDecoded() turns true only after the image has been stored.
                       shared->done = true;
                   });
    return shared->image;
}

bool ModelPicture::isDecoded() const
{
    return shared != nullptr && shared->done.load();
}
