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

namespace
{
juce::String baseName(const juce::String& model, const juce::String& pedal)
{
    return pedal.isEmpty() ? fileNameOf(model) : fileNameOf(model) + "@" + fileNameOf(pedal);
}
} // namespace

juce::File KeptImage::imageFile(const juce::String& model, const juce::String& pedal) const
{
    return folder.getChildFile(baseName(model, pedal) + ".syx");
}

juce::File KeptImage::recordFile(const juce::String& model, const juce::String& pedal) const
{
    return folder.getChildFile(baseName(model, pedal) + ".json");
}

bool KeptImage::keep(const juce::String& model, const juce::String& pedal, const juce::MemoryBlock& image,
                     const juce::String& label)
{
    if (!folder.createDirectory())
        return false;
    auto* record = new juce::DynamicObject();
    record->setProperty("model", model);
    if (pedal.isNotEmpty())
        record->setProperty("pedal", pedal);
    record->setProperty("sha256", juce::SHA256(image).toHexString());
    record->setProperty("label", label);
    // The image first: a record is never there without its whole image.
    if (!imageFile(model, pedal).replaceWithData(image.getData(), image.getSize()) ||
        !recordFile(model, pedal).replaceWithText(juce::JSON::toString(juce::var(record))))
    {
        remove(model, pedal);
        return false;
    }
    return true;
}

void KeptImage::remove(const juce::String& model, const juce::String& pedal)
{
    recordFile(model, pedal).deleteFile();
    imageFile(model, pedal).deleteFile();
}

KeptImage::Look KeptImage::find(const juce::String& model, const juce::String& pedal, Found& found)
{
    const auto image = imageFile(model, pedal);
    const auto recordPath = recordFile(model, pedal);
    if (!image.exists() && !recordPath.exists())
        return Look::none;

    const auto record = juce::JSON::parse(recordPath.loadFileAsString());
    juce::MemoryBlock bytes;
    const bool whole = record.isObject() && record["model"].toString() == model &&
                       record["pedal"].toString() == pedal && MidiMessageBuild::isImageFileSize(image) &&
                       image.loadFileAsData(bytes) && bytes.getSize() > 0 &&
                       juce::SHA256(bytes).toHexString() == record["sha256"].toString();
    if (!whole)
    {
        remove(model, pedal);
        return Look::deleted;
    }
    found = {image, record["label"].toString()};
    return Look::found;
}
