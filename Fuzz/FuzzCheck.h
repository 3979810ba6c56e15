#pragma once

#include "Catalogue/JsonReader.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A property that must hold for every input; a broken one stops the fuzzer with the input saved.
#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// A new folder whose path starts with prefix, under a name no parallel run can pick.
inline juce::File uniqueFuzzFolder(const char* prefix)
{
    std::string pattern = std::string(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::fprintf(stderr, "cannot make a folder from %s\n", pattern.c_str());
        std::abort();
    }
    return juce::File(juce::String(pattern));
}

// Text as the program reads it from outside: UTF-8 when the bytes are, else one character per byte.
// A NUL ends it, as it ends every text the program is given.
inline juce::String fuzzText(const std::uint8_t* data, size_t size)
{
    if (Stompdeck::Json::isUtf8(data, size))
        return juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    juce::String text;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(data[i]));
    return text;
}

// The pieces of the input between newlines; the last piece takes the rest.
inline std::vector<juce::String> fuzzLines(const std::uint8_t* data, size_t size, size_t count)
{
    std::vector<juce::String> lines;
    size_t at = 0;
    while (lines.size() + 1 < count)
    {
        size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        lines.push_back(fuzzText(data + at, end - at));
        at = end < size ? end + 1 : size;
    }
    lines.push_back(fuzzText(data + at, size - at));
    return lines;
}
