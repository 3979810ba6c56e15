#pragma once

#include <juce_core/juce_core.h>

namespace Stompdeck::Json
{
// Parses JSON text into the framework's var model (objects keep their key order, integers that
// fit become int, larger ones int64, the rest double). Anything that is not valid JSON, or nests
// deeper than maxDepth, gives a void var. Bytes that are not UTF-8 become U+FFFD in texts.
// Never throws, never recurses deeper than maxDepth, never overflows on long numbers.
juce::var parse(const void* data, size_t size, int maxDepth = 256);
juce::var parse(const juce::String& text, int maxDepth = 256);
} // namespace Stompdeck::Json

namespace Stompdeck::Convert
{
// The description files' conversion rules: numbers become their decimal text, booleans "1"/"0".
juce::String toText(const juce::var& value);
// Leading decimal number of a text (blanks and sign allowed); doubles truncated toward zero;
// booleans 1/0. Out-of-range values saturate instead of overflowing.
int toInt(const juce::var& value);
// Leading decimal number of a text; numbers as they are.
double toDouble(const juce::var& value);
// Every element of an array converted; anything else gives an empty list.
juce::Array<int> toIntArray(const juce::var& value);
juce::StringArray toTextArray(const juce::var& value);
// Hex digits of a text, skipping every other character ("0x1F" and "1F" both give 31).
int hexTextToInt(const juce::String& text);
} // namespace Stompdeck::Convert
