#include "Firmware/KeptImage.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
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
    return Record{value["model"].toString(), Stompdeck::Convert::textOf(value, "pedal"),
                  value["sha256"].toString(), Stompdeck::Convert::textOf(value, "label")};
}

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
    if (const auto made = folder.createDirectory(); made.failed())
    {
        log(folder.getFullPathName() + " cannot be made: " + made.getErrorMessage());
        return false;
    }
    const juce::DynamicObject::Ptr record = new juce::DynamicObject();
    record->setProperty("model", model);
    if (pedal.isNotEmpty())
        record->setProperty("pedal", pedal);
    record->setProperty("sha256", juce::SHA256(image).toHexString());
    record->setProperty("label", label);
    // The image first: a record is never there without its whole image.
    auto why = Stompdeck::Files::writeWhole(imageFile(model, pedal), image.getData(), image.getSize());
    auto written = imageFile(model, pedal);
    if (why.isEmpty())
    {
        why = Stompdeck::Files::writeWhole(recordFile(model, pedal),
                                           juce::JSON::toString(juce::var(record.get())));
        written = recordFile(model, pedal);
    }
    if (why.isNotEmpty())
    {
        log(written.getFullPathName() + " could not be written: " + why);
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
    else if (record->pedal != pedal)
        problem = recordPath.getFullPathName() + " is for another pedal";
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
        remove(model, pedal);
        return Look::deleted;
    }
    found = {image, record->label};
    return Look::found;
}
