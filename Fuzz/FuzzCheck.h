#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
