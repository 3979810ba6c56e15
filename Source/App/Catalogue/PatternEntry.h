#pragma once

#include "Catalogue/Device.h"
#include "Catalogue/StompdeckConstants.h"

namespace Stompdeck::Patterns
{
inline constexpr int rows = 8;
inline constexpr int maxSteps = 64;
// A real patterns.json is a few kilobytes; anything far bigger is not one.
inline constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

// The numbers a pattern can have: 1 to 11 (Bass) and 13 to 23 (Mid).
bool isPatternNumber(int number);
// A pattern as the PATTERN page names it: its entry of the "Pattern" list ("3" for number 2), with
// its bank when Mid ("3 (Mid)" for number 14); the bare number for any other.
juce::String shownName(std::int64_t number);

// The model's patterns.json (in the folder named by its devicename, inside devicesFolder, or
// beside the model's own folder when that is empty), parsed; void when it is missing, bigger than
// maxFileBytes or not valid JSON.
juce::var loadFactoryPatterns(const Device& model, const juce::File& devicesFolder = {});

// The first entry of number with eight "data" and eight "step" values, read as the pattern page
// reads it (lenient: texts and numbers alike); false when there is none.
bool findFactoryPattern(const juce::var& json, int number, PatterAnimationData& pattern);

// One entry in the shape of a patterns.json entry: {"id": n, "data": ["0x...", ...8], "step": [...8]}.
juce::var toEntry(const PatterAnimationData& pattern);

// Reads an entry strictly, as a file from outside must be: "data" eight texts of "0x" and one to
// sixteen hexadecimal digits, "step" eight whole numbers from 0 to maxSteps, and "id" (when
// present) the pattern's number. Empty when it is right, else what is wrong.
juce::String readEntry(const juce::var& entry, PatterAnimationData& pattern);
} // namespace Stompdeck::Patterns
