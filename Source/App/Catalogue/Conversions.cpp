/*
 * Turns loosely typed JSON values into C++ numbers, texts and lists without reporting failure: a
 * value of an unsuited kind becomes 0, empty text or an empty list. Decimal numbers too large for
 * an int are clamped to its range, while hexadecimal text keeps its low bits. Callers that must
 * tell a missing key from such a result ask for the key first.
 */
#include "Catalogue/JsonReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
int saturate(long double value)
{
    // NaN fails both comparisons below and would reach the cast, where converting it to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<long double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<long double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value); // truncates toward zero
}

int leadingInt(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    long long value = 0;
    for (; juce::CharacterFunctions::isDigit(*p); ++p)
    {
        // Capping at 2147483648, one above the int maximum, keeps the next step inside long long
        // however many digits follow, and still lets "-2147483648" come out exact. Without the
        // minus sign, saturate lowers it to 2147483647.
        value = value * 10 + static_cast<int>(*p - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            value = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    }
    return saturate(static_cast<long double>(negative ? -value : value));
}
// The leading number of a text, as the framework reads one ("12abc" is 12), without its integer
// overflow on a long exponent: too large is infinite, as a number literal is.
double leadingDouble(const juce::String& text)
{
    const auto trimmed = text.trimStart().toStdString();
    size_t end = 0;
    while (end < trimmed.size() && std::strchr("0123456789+-.eE", trimmed[end]) != nullptr)
        ++end;
    // Only characters of a decimal number were copied, so "0x10" and "inf" both read as 0. strtod
    // stops by itself where the run is no longer a number: "1-2" gives 1.
    return std::strtod(trimmed.substr(0, end).c_str(), nullptr);
}
} // namespace

namespace Stompdeck::Convert
{
const juce::var& get(const juce::var& object, const char* key)
{
    // A missing key, or a value that is no object, gives a void var, so lookups can be chained
    // unchecked. The reference may point into object, which must outlive it.
    return object[juce::Identifier(key)];
}

juce::String textOf(const juce::var& object, const char* key)
{
    const auto& value = get(object, key);
    return value.isString() ? value.toString() : juce::String();
}

bool has(const juce::var& object, const char* key)
{
    // A key whose value is null still counts as present, which get alone cannot show.
    const auto* dynamic = object.getDynamicObject();
    return dynamic != nullptr && dynamic->hasProperty(juce::Identifier(key));
}

juce::String toText(const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool>(value) ? "1" : "0";
    if (value.isArray() || value.isObject() || value.isVoid() || value.isUndefined())
        return {};
    return value.toString();
}

int toInt(const juce::var& value)
{
    if (value.isString())
        return leadingInt(value.toString());
    if (value.isDouble())
        return saturate(static_cast<long double>(static_cast<double>(value)));
    if (value.isInt64())
        return saturate(static_cast<long double>(static_cast<juce::int64>(value)));
    if (value.isInt() || value.isBool())
        return static_cast<int>(value);
    return 0;
}

double toDouble(const juce::var& value)
{
    if (value.isString())
        return leadingDouble(value.toString());
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return static_cast<double>(value);
    return 0.0;
}

juce::Array<int> toIntArray(const juce::var& value)
{
    // Unsuited elements become 0 instead of being dropped, so positions in the list stay as
    // written.
    juce::Array<int> result;
    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            result.add(toInt(element));
    return result;
}

juce::StringArray toTextArray(const juce::var& value)
{
    juce::StringArray result;
    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            result.add(toText(element));
    return result;
}

unsigned long long hexTextToUint64(const juce::String& text)
{
    unsigned long long value = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        // Characters that are no hex digits are skipped, so "00 01 57" gives 0x157 (343) and
        // "0x1F" gives 31. Past 16 significant digits the leading ones are shifted out.
        const int digit = juce::CharacterFunctions::getHexDigitValue(*p);
        if (digit >= 0)
            value = (value << 4) | static_cast<unsigned long long>(digit);
    }
    return value;
}

int hexTextToInt(const juce::String& text)
{
    // The low 32 bits of the 64-bit shift are the 32-bit shift.
    return static_cast<int>(static_cast<unsigned int>(hexTextToUint64(text)));
}
} // namespace Stompdeck::Convert
