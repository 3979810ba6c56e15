#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Failed comparisons of text lists print the texts, not the object's bytes.
namespace juce
{
inline void PrintTo(const StringArray& texts, std::ostream* out)
{
    *out << "[\"" << texts.joinIntoString("\", \"").replace("\n", "\\n") << "\"]";
}
} // namespace juce
