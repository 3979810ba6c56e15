/*
 * Holds what is known of the one open pedal and hands its whole JSON text to the MemoryWriter
 * after each change. open sets the model and replaces a blank PedalMemory with the one read from
 * the file, if that is accepted. Until then the lookups find nothing, and remember and
 * keepUnsentPattern do nothing. fromPedal and settingFor only translate control numbers and values
 * into options and positions; a caller that wants a result kept passes it to remember.
 */
#include "Memory/ControlMemory.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/OptionValue.h"

namespace
{
// Goes through the options in the order of the description and skips those of kind none. It cannot
// be stopped early, so a visitor that wants one match has to ignore the rest itself.
template <typename Visit> void eachSetting(const Device& model, Visit visit)
{
    for (const auto* item : model.general)
        for (const auto* line : item->lines)
            for (const auto* option : line->options)
                if (Stompdeck::OptionValue::kindOf(*option) != Stompdeck::OptionValue::Kind::none)
                    visit(*option);
}
} // namespace

ControlMemory::ControlMemory(std::shared_ptr<MemoryWriter> w, Stompdeck::LogFunction l)
    : writer(std::move(w)), log(std::move(l))
{
}

void ControlMemory::open(const Device& device, const juce::String& pedal)
{
    // The former pedal's waiting text is flushed before its name and memory are replaced.
    close();
    // Only the address is kept, so the device has to live until close or the next open.
    model = &device;
    memory = {};
    memory.model = device.devicename;
    memory.pedal = pedal;
    // Without a pedal name or a writer this stays empty, and changed then skips the write, so a
    // null writer is not called.
    fileName = pedal.isNotEmpty() && writer != nullptr ? PedalMemory::fileNameFor(device.devicename, pedal)
                                                       : juce::String();
    if (fileName.isEmpty())
        return;
    const auto file = writer->getFolder().getChildFile(fileName);
    juce::MemoryBlock bytes;
    const auto problem = Stompdeck::Files::readUpTo(file, PedalMemory::maxFileBytes, bytes);
    // A pedal opened for the first time has no file, so this ends without a log line.
    if (problem == Stompdeck::Files::ReadProblem::missing)
        return;
    // Holds the reading problem at first; when the bytes could be read, PedalMemory::read puts its
    // reason for a refusal here instead.
    juce::String why = Stompdeck::Files::describe(problem, PedalMemory::maxFileBytes);
    if (problem == Stompdeck::Files::ReadProblem::none)
        if (auto read = PedalMemory::read(bytes.getData(), bytes.getSize(), device, pedal, why))
        {
            memory = std::move(*read);
            return;
        }
    if (log)
        log("The memory of " + device.devicename + " " + pedal + " is ignored: " + file.getFullPathName() +
            " " + (problem == Stompdeck::Files::ReadProblem::none ? "is refused: " + why : why));
}

void ControlMemory::close()
{
    // Does not wait for the disk: the writer already has its own copy of the text, so the memory
    // can be cleared at once.
    if (model != nullptr && writer != nullptr)
        writer->flush(false);
    model = nullptr;
    fileName = {};
    memory = {};
}

std::optional<double> ControlMemory::positionOf(const juce::String& optionName) const
{
    const auto found = memory.positions.find(optionName);
    return found != memory.positions.end() ? std::optional<double>(found->second) : std::nullopt;
}

void ControlMemory::remember(const juce::String& optionName, double position)
{
    if (model == nullptr)
        return;
    // The same position again causes no write, which matters when a control repeats its value.
    if (const auto found = memory.positions.find(optionName);
        found != memory.positions.end() && found->second == position)
        return;
    memory.positions[optionName] = position;
    changed();
}

void ControlMemory::changed()
{
    if (fileName.isNotEmpty())
        writer->write(fileName, memory.toJson());
}

juce::Array<std::pair<const Device::Option*, double>> ControlMemory::fromPedal(int number, int value) const
{
    juce::Array<std::pair<const Device::Option*, double>> moved;
    if (model == nullptr)
        return moved;
    eachSetting(*model,
                [&](const Device::Option& option)
                {
                    const auto& numbers = option.controlvalue;
                    // One option can be concerned through its single number or through either of
                    // two, and several options may share a number, so more than one can be added.
                    int sent = -1;
                    if (numbers.size() == 1 && numbers[0] == number)
                        sent = value;
                    else if (numbers.size() >= 2 && (numbers[0] == number || numbers[1] == number))
                    {
                        const auto known = positionOf(option.name);
                        // The half that was not sent comes from the last known position, or from
                        // the starting position when none is known. With numbers {1, 33} and 165
                        // (1 * 128 + 37) before, value 5 on 33 gives 128 + 5 = 133, and value 2 on
                        // 1 gives 256 + 37 = 293.
                        const int before = static_cast<int>(Stompdeck::OptionValue::sentValue(
                            option, known ? *known : Stompdeck::OptionValue::startingPosition(option)));
                        sent =
                            numbers[1] == number ? (before & ~0x7F) | value : (before & 0x7F) | (value << 7);
                    }
                    // Still -1: this option does not use the number.
                    if (sent < 0)
                        return;
                    if (const auto position = Stompdeck::OptionValue::positionOfSent(option, sent))
                        moved.add({&option, *position});
                });
    return moved;
}

std::optional<std::pair<const Device::Option*, double>>
ControlMemory::settingFor(const juce::Array<int>& numbers, int value) const
{
    std::optional<std::pair<const Device::Option*, double>> found;
    if (model == nullptr || numbers.isEmpty())
        return found;
    eachSetting(*model,
                [&](const Device::Option& option)
                {
                    // The first match wins. The lists must agree in length and order, so {1, 33}
                    // does not match {33, 1}.
                    if (found || option.controlvalue != numbers)
                        return;
                    if (const auto position = Stompdeck::OptionValue::positionOfSent(option, value))
                        found = std::make_pair(&option, *position);
                });
    return found;
}

void ControlMemory::keepUnsentPattern(const Stompdeck::PatterAnimationData& pattern)
{
    if (model == nullptr)
        return;
    // Keeping the same pattern again leaves the file alone.
    if (memory.unsentPatterns.size() == 1 && memory.unsentPatterns.begin()->second == pattern)
        return;
    // A file may have brought in several patterns; after this only the new one is left.
    memory.unsentPatterns.clear();
    memory.unsentPatterns[pattern.number] = pattern;
    changed();
}

std::optional<Stompdeck::PatterAnimationData> ControlMemory::takeUnsentPattern()
{
    if (memory.unsentPatterns.empty())
        return std::nullopt;
    // The map is ordered, so the lowest number is taken. It is copied before the erase, and
    // changed then saves the memory without it.
    auto pattern = memory.unsentPatterns.begin()->second;
    memory.unsentPatterns.erase(memory.unsentPatterns.begin());
    changed();
    return pattern;
}

void ControlMemory::forgetUnsentPatterns()
{
    if (memory.unsentPatterns.empty())
        return;
    memory.unsentPatterns.clear();
    changed();
}
