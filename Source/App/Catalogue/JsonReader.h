#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Stompdeck::Json
{
// Far above any real file: the largest object of the shipped descriptions has 14 keys.
constexpr int maxObjectKeys = 1024;

// What a reading gives: the value, or why and where the text is not JSON.
struct Reading
{
    juce::var value;    // an object or an array; void when the text was refused
    juce::String error; // empty when the text was read
    int line = 0;       // 1-based position of the error, counted in characters as the framework does;
    int column = 0;     // 0 when the error has no place in the text

    bool ok() const { return error.isEmpty(); }
    // "line 3, column 7: Expected ',' or '}'", or the error alone when it has no place.
    juce::String describe() const;
};

// Reads JSON text as the framework's parser does: the text holds an object or an array (a bare
// value, or nothing at all, is refused) and anything after it is ignored; inside, trailing commas,
// single-quoted texts, unknown escapes, raw control characters, leading zeros and "- 5" are
// accepted, and a NUL ends the text. A UTF-8 byte-order mark is skipped and UTF-16 with a mark is
// decoded. Objects keep their key order; integers that fit become int, larger ones int64, the
// rest double. Unlike the framework it never recurses deeper than maxDepth (deeper is refused),
// never overflows on long numbers, refuses a minus sign without digits, and turns bytes that are
// not UTF-8 into U+FFFD. An object with more than maxObjectKeys different keys is refused: the
// framework's objects find a key by walking the list, so such an object takes quadratic time.
// Never throws.
Reading read(const void* data, size_t size, int maxDepth = 256);

// A file the program writes for itself: a JSON object whose "format" key is the given number. The
// object, or nothing with the reason in problem ("it is empty", "it is not JSON (...)", "it is not a
// JSON object", "it is not of format N").
std::optional<juce::var> readObjectOfFormat(const void* data, size_t size, int maxDepth, int format,
                                            juce::String& problem);

// The value of read(), void when refused.
juce::var parse(const void* data, size_t size, int maxDepth = 256);
juce::var parse(const juce::String& text, int maxDepth = 256);

// Strict UTF-8, as read() decodes it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const void* data, size_t size);

// The file's bytes (Files::readUpTo). False when it is not a regular file, cannot be read or holds
// more than limit bytes.
bool readFileUpTo(const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes);
} // namespace Stompdeck::Json

namespace Stompdeck::Convert
{
// The value of an object's key; void when absent or not an object.
const juce::var& get(const juce::var& object, const char* key);
// The text of an object's key; empty when absent or not a text.
juce::String textOf(const juce::var& object, const char* key);
// True when the value is an object that has the key.
bool has(const juce::var& object, const char* key);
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
// The same into 64 bits (pattern rows).
unsigned long long hexTextToUint64(const juce::String& text);
} // namespace Stompdeck::Convert
