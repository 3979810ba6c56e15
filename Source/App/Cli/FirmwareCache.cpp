/*
 * Keeps each model's newest firmware on disk as one JSON description and the .syx files it names.
 * Storing writes the files first, then the description, and last deletes the model's files that
 * are no longer named. Reading goes the other way: find gives the description, and load then reads
 * its files and compares each with the recorded SHA-256. An entry that cannot be read or does not
 * match is deleted, so the caller has to fetch it again. The state lies in the folder, so separate
 * instances over the same folder see the same entries.
 */
#include "Cli/FirmwareCache.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
#include "Protocol/MidiMessageBuild.h"

#include <juce_cryptography/juce_cryptography.h>

namespace Stompdeck::Cli
{
namespace
{
// Letters, digits, '-', '_' and '.' only, never a name that leads out of the folder.
juce::String safeName(const juce::String& text)
{
    // "A/B v2" becomes "A_B_v2", and ".." becomes "_". A name already in this form comes back
    // unchanged, which lets readDescription check a name by comparing it with its own result.
    juce::String name;
    for (const auto c : text)
        name << (juce::CharacterFunctions::isLetterOrDigit(c) || c == '-' || c == '_' || c == '.'
                     ? juce::String::charToString(c)
                     : juce::String("_"));
    return name.isEmpty() || name.containsOnly(".") ? juce::String("_") : name;
}

bool isSha256(const juce::String& text)
{
    return text.length() == 64 && text.containsOnly("0123456789abcdefABCDEF");
}

// A whole number from a JSON number, bounded: casting a huge or non-finite double is undefined.
juce::int64 wholeNumber(const juce::var& value)
{
    // Integers pass as they are. Other numbers are cut to whole ones, so 2.9 gives 2, and held
    // within the bounds, so 1e300 gives 1e15. NaN and infinity give -1, which the size check
    // refuses and which makes a fetch time stale.
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);
    const double number = value;
    if (!std::isfinite(number))
        return -1;
    return static_cast<juce::int64>(juce::jlimit(-1.0e15, 1.0e15, number));
}

void log(const juce::String& line)
{
    juce::Logger::writeToLog("FirmwareCache: " + line);
}
} // namespace

// With XDG_CACHE_HOME unset or relative this is ~/.cache/Stompdeck/firmware.
juce::File FirmwareCache::defaultFolder()
{
    const auto value = juce::SystemStats::getEnvironmentVariable("XDG_CACHE_HOME", {});
    // A relative value is ignored, as the base directory rules say.
    const auto base =
        juce::File::isAbsolutePath(value)
            ? juce::File(value)
            : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
    return base.getChildFile("Stompdeck/firmware");
}

FirmwareCache::FirmwareCache(juce::File f) : folder(std::move(f)) {}

// Takes a description whole or not at all: one bad field or file entry refuses everything and puts
// the cause in problem, which is cleared on success.
std::optional<FirmwareCache::Description> FirmwareCache::readDescription(const void* data, size_t size,
                                                                         juce::String& problem)
{
    const auto reading = Json::read(data, size, 8);
    if (!reading.ok())
    {
        problem = "not JSON, " + reading.describe();
        return std::nullopt;
    }
    const auto& value = reading.value;
    Description description;
    description.model = Convert::textOf(value, "model");
    description.family = Convert::textOf(value, "family");
    description.cloudModel = Convert::textOf(value, "cloudModel");
    description.version = Convert::textOf(value, "version");
    description.releaseNote = Convert::textOf(value, "releaseNote");
    const auto& fetched = Convert::get(value, "fetchedAt");
    // The type of fetchedAt is checked before it is converted, since a missing value or a text
    // would otherwise turn into some number. The release note may be empty; the other texts may
    // not.
    if (!value.isObject() || description.model.isEmpty() || description.family.isEmpty() ||
        description.cloudModel.isEmpty() || description.version.isEmpty() ||
        !(fetched.isInt() || fetched.isInt64() || fetched.isDouble()))
    {
        problem = "not a firmware description";
        return std::nullopt;
    }
    description.fetchedAt = wholeNumber(fetched);
    const auto& files = Convert::get(value, "files");
    // A missing list is allowed and means that only the description was stored; load then answers
    // none.
    if (!files.isVoid() && !files.isArray())
    {
        problem = "its files are not a list";
        return std::nullopt;
    }
    if (const auto* list = files.getArray())
        for (const auto& entry : *list)
        {
            File file{Convert::textOf(entry, "name"), Convert::textOf(entry, "url"),
                      Convert::textOf(entry, "sha256"), wholeNumber(Convert::get(entry, "size"))};
            // load and remove build paths from these names, so a name must already be in its plain
            // form. The size limit is the one load reads with.
            if (file.name != safeName(file.name) || !isSha256(file.sha256) || file.size < 0 ||
                file.size > MidiMessageBuild::maxImageFileBytes)
            {
                problem = "a file without a plain name, a SHA-256 or a size in bounds";
                return std::nullopt;
            }
            description.files.add(file);
        }
    problem = {};
    return description;
}

// The keys have to match those readDescription looks up. The raw objects made here are reference
// counted and owned by the var they are put in.
juce::var FirmwareCache::toJson(const Description& description)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("format", 1);
    object->setProperty("model", description.model);
    object->setProperty("family", description.family);
    object->setProperty("cloudModel", description.cloudModel);
    object->setProperty("version", description.version);
    object->setProperty("releaseNote", description.releaseNote);
    object->setProperty("fetchedAt", description.fetchedAt);
    juce::Array<juce::var> files;
    for (const auto& file : description.files)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty("name", file.name);
        entry->setProperty("url", file.url);
        entry->setProperty("sha256", file.sha256);
        entry->setProperty("size", file.size);
        files.add(entry);
    }
    object->setProperty("files", files);
    return object;
}

// The age must lie from 0 up to, but not including, freshSeconds. A description fetched at 1000 is
// stale when the clock says 999.
bool FirmwareCache::isFresh(const Description& description, juce::int64 now)
{
    // A clock set back makes no description fresh for ever.
    return description.fetchedAt <= now && now - description.fetchedAt < freshSeconds;
}

// Different pairs can share a name: "A_B" with "C" and "A" with "B_C" both give A_B_C.json. That
// is why find compares the family and model inside the file.
juce::File FirmwareCache::descriptionFile(const juce::String& family, const juce::String& cloudModel) const
{
    return folder.getChildFile(safeName(family + "_" + cloudModel) + ".json");
}

// Returns an empty text on success, otherwise the reason. With items the file list is made anew
// from them; without items the list the caller put in the description is kept.
juce::String FirmwareCache::store(Description description, const juce::Array<FirmwareItem>& items)
{
    if (!folder.createDirectory() && !folder.isDirectory())
        return "cannot make the folder " + folder.getFullPathName();
    // The same stem as in descriptionFile; the clean-up at the end finds the model's files by it.
    const auto base = safeName(description.family + "_" + description.cloudModel);
    if (!items.isEmpty())
    {
        description.files.clear();
        for (int i = 0; i < items.size(); ++i)
        {
            const auto& item = items.getReference(i);
            if (item.data == nullptr)
                return "a file was not downloaded";
            // With stem a_b and version 1.2 the first file is a_b-1.2-1.syx. The checksum is taken
            // from the bytes about to be written, so load later compares with exactly those.
            const File file{safeName(base + "-" + description.version + "-" + juce::String(i + 1) + ".syx"),
                            item.url, juce::SHA256(*item.data).toHexString(),
                            static_cast<juce::int64>(item.data->getSize())};
            // The files go before the description, so a failed write returns with the earlier
            // description still in place and no new one naming a file that is not there.
            if (const auto why = Files::writeWhole(folder.getChildFile(file.name), item.data->getData(),
                                                   item.data->getSize());
                why.isNotEmpty())
                return why;
            description.files.add(file);
        }
    }
    if (const auto why = Files::writeWhole(descriptionFile(description.family, description.cloudModel),
                                           juce::JSON::toString(toJson(description)));
        why.isNotEmpty())
        return why;
    // Only the files the description names stay.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, base + "-*.syx"))
    {
        // Runs only after the new description is written, so the files of the earlier version are
        // not lost if that write fails. A description that names no files leaves none of them.
        bool named = false;
        for (const auto& file : description.files)
            named = named || entry.getFile().getFileName() == file.name;
        if (!named)
            entry.getFile().deleteFile();
    }
    return {};
}

std::optional<FirmwareCache::Description> FirmwareCache::find(const juce::String& family,
                                                              const juce::String& cloudModel)
{
    const auto file = descriptionFile(family, cloudModel);
    juce::MemoryBlock bytes;
    const auto problem = Files::readUpTo(file, maxDescriptionBytes, bytes);
    // Nothing stored yet is the ordinary case, so it is neither logged nor followed by a deletion.
    if (problem == Files::ReadProblem::missing)
        return std::nullopt;
    juce::String why;
    std::optional<Description> description;
    if (problem == Files::ReadProblem::none)
        description = readDescription(bytes.getData(), bytes.getSize(), why);
    else
        why = Files::describe(problem, maxDescriptionBytes);
    // An entry that reads well but belongs to another family or model is treated like a broken
    // one: logged, deleted and not returned.
    if (description.has_value() && description->family == family && description->cloudModel == cloudModel)
        return description;
    log(file.getFullPathName() + " deleted: " + (why.isNotEmpty() ? why : juce::String("for another model")));
    file.deleteFile();
    return std::nullopt;
}

// Fills items with all the files or with none. The caller passes problem empty, because any text
// in it counts as a failure of the first file.
FirmwareCache::Look FirmwareCache::load(const Description& description, juce::Array<FirmwareItem>& items,
                                        juce::String& problem)
{
    items.clear();
    if (description.files.isEmpty())
        return Look::none;
    for (const auto& file : description.files)
    {
        juce::MemoryBlock bytes;
        const auto path = folder.getChildFile(file.name);
        const auto read = Files::readUpTo(path, MidiMessageBuild::maxImageFileBytes, bytes);
        // The recorded checksum may be in capitals, which isSha256 accepts, while toHexString
        // gives small letters; hence the conversion before comparing.
        if (read != Files::ReadProblem::none)
            problem =
                path.getFullPathName() + " " + Files::describe(read, MidiMessageBuild::maxImageFileBytes);
        else if (juce::SHA256(bytes).toHexString() != file.sha256.toLowerCase())
            problem = path.getFullPathName() + " does not match its SHA-256 checksum";
        // One bad file drops the whole entry, including files already read, so that a partial set
        // of firmware is not handed on.
        if (problem.isNotEmpty())
        {
            log(problem + ": the stored firmware of " + description.model + " is deleted");
            remove(description);
            items.clear();
            return Look::deleted;
        }
        FirmwareItem item;
        item.url = file.url;
        item.checksum = file.sha256;
        // The size is taken before the bytes are moved into the item two lines below; afterwards
        // the block would be empty.
        item.size = static_cast<std::int32_t>(bytes.getSize());
        item.downloaded = 1; // whole and checked, as the engine requires
        item.data = std::make_unique<juce::MemoryBlock>(std::move(bytes));
        items.add(std::move(item));
    }
    return Look::found;
}

// The description goes along with its files, so the next find reports nothing stored instead of
// naming files that are gone.
void FirmwareCache::remove(const Description& description)
{
    for (const auto& file : description.files)
        folder.getChildFile(file.name).deleteFile();
    descriptionFile(description.family, description.cloudModel).deleteFile();
}
} // namespace Stompdeck::Cli
