#include "Firmware/KeptImage.h"

#include "Log/UserFolders.h"
#include "Protocol/MidiMessageBuild.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
// A file name from a model name: letters, digits, '-' and '_' only.
juce::String fileNameOf(const juce::String& model)
{
    juce::String name;
    for (const auto c : model)
        name << (juce::CharacterFunctions::isLetterOrDigit(c) || c == '-' || c == '_'
                     ? juce::String::charToString(c)
                     : juce::String("_"));
    return name.isEmpty() ? juce::String("model") : name;
}
} // namespace

juce::File KeptImage::defaultFolder()
{
    return Stompdeck::UserFolders::places().keptImages;
}

KeptImage::KeptImage(juce::File f) : folder(std::move(f)) {}

juce::File KeptImage::imageFile(const juce::String& model) const
{
    return folder.getChildFile(fileNameOf(model) + ".syx");
}

juce::File KeptImage::recordFile(const juce::String& model) const
{
    return folder.getChildFile(fileNameOf(model) + ".json");
}

bool KeptImage::keep(const juce::String& model, const juce::MemoryBlock& image, const juce::String& label)
{
    if (!folder.createDirectory())
        return false;
    auto* record = new juce::DynamicObject();
    record->setProperty("model", model);
    record->setProperty("sha256", juce::SHA256(image).toHexString());
    record->setProperty("label", label);
    // The image first: a record is never there without its whole image.
    if (!imageFile(model).replaceWithData(image.getData(), image.getSize()) ||
        !recordFile(model).replaceWithText(juce::JSON::toString(juce::var(record))))
    {
        remove(model);
        return false;
    }
    return true;
}

void KeptImage::remove(const juce::String& model)
{
    recordFile(model).deleteFile();
    imageFile(model).deleteFile();
}

KeptImage::Look KeptImage::find(const juce::String& model, Found& found)
{
    const auto image = imageFile(model);
    const auto recordPath = recordFile(model);
    if (!image.exists() && !recordPath.exists())
        return Look::none;

    const auto record = juce::JSON::parse(recordPath.loadFileAsString());
    juce::MemoryBlock bytes;
    const bool whole = record.isObject() && record["model"].toString() == model &&
                       MidiMessageBuild::isImageFileSize(image) && image.loadFileAsData(bytes) &&
                       bytes.getSize() > 0 &&
                       juce::SHA256(bytes).toHexString() == record["sha256"].toString();
    if (!whole)
    {
        remove(model);
        return Look::deleted;
    }
    found = {image, record["label"].toString()};
    return Look::found;
}
