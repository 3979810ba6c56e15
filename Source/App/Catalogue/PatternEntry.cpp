/*
 * Reads and writes drum-style rows of patterns as JSON, each row a 64-bit mask with a step count.
 * Factory patterns take a lenient path: loadFactoryPatterns() parses the model's file and
 * findFactoryPattern() picks an entry out of the result. Single entries are built by toEntry() and
 * checked strictly by readEntry(), which accepts what toEntry() writes as long as the step counts
 * are within maxSteps and the number is the expected one.
 */
#include "Catalogue/PatternEntry.h"

#include "Catalogue/JsonReader.h"

namespace Stompdeck::Patterns
{
bool isPatternNumber(int number)
{
    return (number >= 1 && number <= 11) || (number >= 13 && number <= 23);
}

juce::String shownName(std::int64_t number)
{
    // The bounds are tested on the 64-bit value first, since the cast could wrap a huge number
    // into the valid range: 4294967297 would become 1.
    if (number < 1 || number > 23 || !isPatternNumber(static_cast<int>(number)))
        return "number " + juce::String(number);
    // Both banks count from 2: 1 gives "2", 11 gives "12", 13 gives "2 (Mid)" and 23 gives "12
    // (Mid)".
    return juce::String(number % 12 + 1) + (number > 12 ? " (Mid)" : "");
}

juce::var loadFactoryPatterns(const Device& model, const juce::File& devicesFolder)
{
    // Beside the folder the model was read from, so a model of the user's folder brings its own.
    const auto devices = devicesFolder != juce::File() ? devicesFolder : model.folder.getParentDirectory();
    const auto file = devices.getChildFile(model.devicename).getChildFile("patterns.json");
    if (!file.existsAsFile())
        return {};
    juce::MemoryBlock bytes;
    if (!Json::readFileUpTo(file, maxFileBytes, bytes))
        return {};
    return Device::parseJsonText(bytes);
}

bool findFactoryPattern(const juce::var& json, int number, PatterAnimationData& pattern)
{
    const auto* entries = json.getArray();
    if (entries == nullptr)
        return false;
    for (const auto& entry : *entries)
    {
        const auto* object = entry.getDynamicObject();
        if (object == nullptr)
            continue;
        // An entry without an id counts as -1, which is no pattern number.
        const int id = object->hasProperty("id") ? Convert::toInt(object->getProperty("id")) : -1;
        if (id != number)
            continue;
        const auto* data = object->getProperty("data").getArray();
        const auto* counts = object->getProperty("step").getArray();
        // A matching entry of the wrong shape does not end the search, so a later one with the
        // same id can still be used. The pattern is not written to before this check has passed.
        if (data == nullptr || counts == nullptr || data->size() != rows || counts->size() != rows)
            continue;
        pattern.number = number;
        for (int i = 0; i < rows; ++i)
        {
            pattern.patterns[static_cast<size_t>(i)] =
                Convert::hexTextToUint64(Convert::toText(data->getReference(i)));
            const int count = Convert::toInt(Convert::toText(counts->getReference(i)));
            // Keeps the low byte only, so 300 would be stored as 44; readEntry() refuses such a
            // count instead.
            pattern.steps[static_cast<size_t>(i)] = static_cast<std::uint8_t>(count & 0xFF);
        }
        return true;
    }
    return false;
}

juce::var toEntry(const PatterAnimationData& pattern)
{
    juce::Array<juce::var> data, steps;
    for (int i = 0; i < rows; ++i)
    {
        // The mask is padded to all 16 digits, so 255 becomes "0x00000000000000FF". Upper-casing
        // applies to the digits alone and leaves the "x" small.
        data.add("0x" +
                 juce::String::toHexString(static_cast<juce::int64>(pattern.patterns[static_cast<size_t>(i)]))
                     .toUpperCase()
                     .paddedLeft('0', 16));
        steps.add(static_cast<int>(pattern.steps[static_cast<size_t>(i)]));
    }
    auto* object = new juce::DynamicObject();
    object->setProperty("id", static_cast<int>(pattern.number));
    object->setProperty("data", data);
    object->setProperty("step", steps);
    return object;
}

// pattern.number is an input here: the caller sets it beforehand, and an "id" in the entry has to
// equal it. Rows are stored as they are checked, so after a refusal the pattern may hold a mixture
// and must not be used.
juce::String readEntry(const juce::var& entry, PatterAnimationData& pattern)
{
    const auto* object = entry.getDynamicObject();
    if (object == nullptr)
        return "not a JSON object";
    const auto* data = object->getProperty("data").getArray();
    const auto* steps = object->getProperty("step").getArray();
    if (data == nullptr || data->size() != rows)
        return "\"data\" must be a list of " + juce::String(rows) + " texts";
    if (steps == nullptr || steps->size() != rows)
        return "\"step\" must be a list of " + juce::String(rows) + " numbers";
    if (object->hasProperty("id"))
    {
        const auto& id = object->getProperty("id");
        if (!(id.isInt() || id.isInt64()) || static_cast<juce::int64>(id) != pattern.number)
            return "\"id\" is " + juce::JSON::toString(id) + ", not " + juce::String(pattern.number);
    }
    for (int i = 0; i < rows; ++i)
    {
        const auto& mask = data->getReference(i);
        const auto text = mask.toString();
        const auto digits = text.substring(2);
        // At most 16 digits fit the 64-bit mask. The string test matters because toString() also
        // gives a text for values that are not strings.
        if (!mask.isString() || !text.startsWithIgnoreCase("0x") || digits.isEmpty() ||
            digits.length() > 16 || !digits.containsOnly("0123456789abcdefABCDEF"))
            return "\"data\" entry " + juce::String(i + 1) + " is not \"0x\" and 1 to 16 hexadecimal digits";
        const auto& count = steps->getReference(i);
        // Only JSON integers pass, so 8.0 and "8" are refused. The limit also keeps the count
        // within the byte it is stored in.
        if (!count.isInt() || static_cast<int>(count) < 0 || static_cast<int>(count) > maxSteps)
            return "\"step\" entry " + juce::String(i + 1) + " is not a whole number from 0 to " +
                   juce::String(maxSteps);
        pattern.patterns[static_cast<size_t>(i)] = Convert::hexTextToUint64(digits);
        pattern.steps[static_cast<size_t>(i)] = static_cast<std::uint8_t>(static_cast<int>(count));
    }
    return {};
}
} // namespace Stompdeck::Patterns
