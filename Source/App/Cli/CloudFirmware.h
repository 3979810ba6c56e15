#pragma once

#include "Cli/CliContext.h"
#include "Cli/FirmwareCache.h"

namespace Stompdeck::Cli
{
// A model's newest firmware as the cloud service describes it, with its files when asked for.
struct CloudFirmware
{
    FirmwareCache::Description description;
    juce::Array<FirmwareItem> items;
    bool cached = false; // from the cache, without asking the service
};

// The model's newest firmware: from the cache when its description is younger than a day (unless
// --refresh), else from the service, then stored. withFiles: its files too, each checked by its
// SHA-256; a stored file that fails the check is refused and deleted. askAnyway: as --refresh. Ends the
// command when neither the cache nor the service has it.
CloudFirmware newestFirmware(Context& context, const Device& model, bool withFiles, bool askAnyway = false);

// The models with a place on the cloud service.
bool isOnCloud(const Device& model);
} // namespace Stompdeck::Cli
