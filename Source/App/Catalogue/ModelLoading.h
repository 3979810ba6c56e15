#pragma once

#include "Catalogue/Device.h"

// Reading the model folders into descriptions: one owner-less list of Device, which the caller frees.
namespace Stompdeck
{
// Loads every model folder of devicesFolder, in listing order, logging what it skips.
void loadDevices(const juce::File& devicesFolder, juce::Array<Device*>& devices);
// Loads the folders in order, logging each; a model replaces an earlier one of its devicename
// from an earlier folder, in that one's place.
void loadDevices(const juce::Array<juce::File>& devicesFolders, juce::Array<Device*>& devices);
} // namespace Stompdeck
