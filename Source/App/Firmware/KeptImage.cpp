#include "Firmware/KeptImage.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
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

void log(const juce::String& line)
{
    juce::Logger::writeToLog("KeptImage: " + line);
}
} // namespace

std::optional<KeptImage::Record> KeptImage::readRecord(const void* data, size_t size, juce::String& problem)
{
    // Three keys deep at most: anything nested is no record.
    const auto reading = Stompdeck::Json::read(data, size, 8);
    if (!reading.ok())
    {
        problem = "not JSON, " + reading.describe();
        return std::nullopt;
    }
    const auto& value = reading.value;
    if (!value.isObject() || !value["model"].isString() || !value["sha256"].isString())
    {
        problem = "not a record";
        return std::nullopt;
    }
    return Record{value["model"].toString(), value["sha256"].toString(),
                  value["label"].isString() ? value["label"].toString() : juce::String()};
}

juce::File KeptImage::defaultFolder()
{
    const auto cache = juce::SystemStats::getEnvironmentVariable("XDG_CACHE_HOME", {});
    // Only an absolute path counts, as the base directory rules say.
    const auto base =
        juce::File::isAbsolutePath(cache)
            ? juce::File(cache)
            : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
    return base.getChildFile("Stompdeck");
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
    if (const auto made = folder.createDirectory(); made.failed())
    {
        log(folder.getFullPathName() + " cannot be made: " + made.getErrorMessage());
        return false;
    }
    auto* record = new juce::DynamicObject();
    record->setProperty("model", model);
    record->setProperty("sha256", juce::SHA256(image).toHexString());
    record->setProperty("label", label);
    // The image first: a record is never there without its whole image.
    auto why = Stompdeck::Files::writeWhole(imageFile(model), image.getData(), image.getSize());
    auto written = imageFile(model);
    if (why.isEmpty())
    {
        why = Stompdeck::Files::writeWhole(recordFile(model), juce::JSON::toString(juce::var(record)));
        written = recordFile(model);
    }
    if (why.isNotEmpty())
    {
        log(written.getFullPathName() + " could not be written: " + why);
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

    juce::String problem;
    std::optional<Record> record;
    juce::MemoryBlock bytes;
    if (const auto read = Stompdeck::Files::readUpTo(recordPath, maxRecordBytes, bytes);
        read != Stompdeck::Files::ReadProblem::none)
        problem = recordPath.getFullPathName() + " " + Stompdeck::Files::describe(read, maxRecordBytes);
    else if (record = readRecord(bytes.getData(), bytes.getSize(), problem); !record.has_value())
        problem = recordPath.getFullPathName() + ": " + problem;
    else if (record->model != model)
        problem = recordPath.getFullPathName() + " is for another model";
    else if (const auto readImage =
                 Stompdeck::Files::readUpTo(image, MidiMessageBuild::maxImageFileBytes, bytes);
             readImage != Stompdeck::Files::ReadProblem::none)
        problem = image.getFullPathName() + " " +
                  Stompdeck::Files::describe(readImage, MidiMessageBuild::maxImageFileBytes);
    else if (bytes.getSize() == 0 || juce::SHA256(bytes).toHexString() != record->sha256)
        problem = image.getFullPathName() + " is not the image its record names";
    if (problem.isNotEmpty())
    {
        log(problem + ": deleted.");
        remove(model);
        return Look::deleted;
    }
    found = {image, record->label};
    return Look::found;
}
