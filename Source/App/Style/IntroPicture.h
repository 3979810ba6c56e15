#pragma once

#include "Catalogue/Device.h"

#include <juce_graphics/juce_graphics.h>

namespace Stompdeck
{
// The model's intro picture, decoded from the bytes its description read; a null image when it has
// none or they are not a picture. Each description's bytes are decoded once while they live.
// Message thread only.
juce::Image introPicture(const Device& device);
} // namespace Stompdeck
