// refresh and download: the cloud service's newest firmware stored for later, offline, use.
#include "Cli/CloudFirmware.h"

#include "Catalogue/FileAccess.h"

#include <juce_cryptography/juce_cryptography.h>

namespace Stompdeck::Cli
{
namespace
{
// Compares names without regard to case and returns a pointer to the Device held in
// context.devices. When no name matches, fail throws, so the function has no return after the
// loop.
Device* modelNamed(Context& context, const juce::String& name)
{
    for (auto* device : context.devices)
        if (device->devicename.equalsIgnoreCase(name))
            return device;
    fail("no known model is called \"" + name + "\"", Exit::usage);
}

// The models named after the command, or those of the pedals plugged in.
juce::Array<Device*> chosenModels(Context& context)
{
    // Names on the command line win; --pedal is looked at only when there are none, and the
    // plugged-in pedals only when that is empty too. The result is never empty, because every way
    // of finding nothing ends in fail.
    juce::Array<Device*> models;
    // Word 0 is the command itself, so the names start at 1. "refresh KV-20 kv-20" gives one
    // entry, since both words find the same Device.
    for (int i = 1; i < context.options.words.size(); ++i)
        models.addIfNotAlreadyThere(modelNamed(context, context.options.words[i]));
    if (models.isEmpty())
    {
        if (context.options.pedal.isNotEmpty())
            models.add(context.choosePedal().model);
        else
            for (const auto& pair : context.session().pairs())
                if (pair.model != nullptr)
                    models.addIfNotAlreadyThere(pair.model);
    }
    // Checked before anything is fetched: one model without cloud firmware ends the whole command,
    // even when the others have some.
    for (auto* model : models)
        if (!isOnCloud(*model))
            fail(model->devicename + " has no firmware on the cloud service", Exit::usage);
    if (models.isEmpty())
        fail("no pedal of a known model is plugged in: name the models (\"stompdeck-cli refresh KV-20\")",
             Exit::noSuchPedal);
    return models;
}
} // namespace

int refreshCommand(Context& context)
{
    juce::Array<juce::var> stored;
    juce::String text;
    // The text and the JSON grow together and are printed only after the loop, so a failure at a
    // later model prints no result for the earlier ones.
    for (auto* model : chosenModels(context))
    {
        const auto firmware = newestFirmware(context, *model, true, true);
        stored.add(FirmwareCache::toJson(firmware.description));
        text << model->devicename << ": " << firmware.description.version << " stored ("
             << firmware.description.files.size() << " file"
             << (firmware.description.files.size() == 1 ? "" : "s") << ")\n";
    }
    auto* result = new juce::DynamicObject();
    result->setProperty("folder", FirmwareCache().getFolder().getFullPathName());
    result->setProperty("models", stored);
    printResult(context.options, result, text);
    return Exit::ok;
}

int downloadCommand(Context& context)
{
    // The count includes the command word: two words are "download" and one model.
    if (context.options.words.size() > 2)
        fail("download takes one model at most", Exit::usage);
    const auto models = chosenModels(context);
    // With no name and no --pedal, two plugged-in pedals of the same model still count as one
    // here, because chosenModels drops duplicates.
    if (models.size() > 1)
        fail(juce::String(models.size()) +
                 " models are plugged in: name one (\"stompdeck-cli download KV-20\")",
             Exit::usage);
    // Index 0 exists because chosenModels fails rather than return an empty array.
    const auto& model = *models[0];
    // The image below is a reference reached through this object, so it has to stay in scope until
    // the last use of the image.
    const auto firmware = newestFirmware(context, model, true);
    // The image an update sends: the first file.
    const auto& image = *firmware.items.getReference(0).data;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative --out is resolved against the current directory. Without it, model KV-20 with
    // version 1.2 is saved as KV-20-1.2.syx.
    const auto out = context.options.out.isNotEmpty()
                         ? cwd.getChildFile(context.options.out)
                         : cwd.getChildFile(model.devicename + "-" + firmware.description.version + ".syx");
    // Only the last extension is replaced: KV-20-1.2.syx gets KV-20-1.2.json beside it.
    const auto metadata = out.withFileExtension(".json");
    auto json = FirmwareCache::toJson(firmware.description);
    // Points at the object inside json, so each change made through it also shows in json when
    // that is written and printed.
    auto* object = json.getDynamicObject();
    object->removeProperty("files");
    // The stored description names the image without its folder, so the two files can be moved
    // together.
    object->setProperty("file", out.getFileName());
    object->setProperty("sha256", juce::SHA256(image).toHexString());
    object->setProperty("size", static_cast<juce::int64>(image.getSize()));
    // The image goes first: if it cannot be written, no description is left that points at a
    // missing file.
    if (const auto why = Files::writeWhole(out, image.getData(), image.getSize()); why.isNotEmpty())
        fail("cannot write " + out.getFullPathName() + ": " + why, Exit::badFile);
    if (const auto why = Files::writeWhole(metadata, juce::JSON::toString(json)); why.isNotEmpty())
        fail("cannot write " + metadata.getFullPathName() + ": " + why, Exit::badFile);
    // Changed only after the description is on disk: the full paths appear in the printed result,
    // not in the file.
    object->setProperty("file", out.getFullPathName());
    object->setProperty("metadata", metadata.getFullPathName());
    printResult(context.options, json,
                model.devicename + " " + firmware.description.version + " saved as " + out.getFullPathName() +
                    " (SHA-256 " + juce::SHA256(image).toHexString() + "), its description as " +
                    metadata.getFullPathName() + "\n");
    return Exit::ok;
}
} // namespace Stompdeck::Cli
