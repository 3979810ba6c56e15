// The memory of the open pedal: what was sent to it and heard from it, and what an unplug cost.
#include "Controller/CoreController.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/OptionValue.h"
#include "Log/UserFolders.h"

void CoreController::openMemory(const Device* model)
{
    if (m_pMemory == nullptr)
        return;
    m_pMemory->close();
    patternAwaitingAnswer.reset();
    unplugLine = {};
    // A pedal known by no place keeps what it was sent only while it is open.
    if (model != nullptr)
        m_pMemory->open(*model, m_currentIdentity.location);
}

bool CoreController::sendControl(const Device::Option& option, double position)
{
    if (!setControlChangeParameter(option.controlvalue, Stompdeck::OptionValue::sentValue(option, position)))
        return false;
    if (m_pMemory != nullptr && Stompdeck::OptionValue::isValidPosition(option, position))
        m_pMemory->remember(option.name, position);
    return true;
}

std::optional<double> CoreController::rememberedPosition(const juce::String& optionName) const
{
    return m_pMemory != nullptr ? m_pMemory->positionOf(optionName) : std::nullopt;
}

void CoreController::moved(const Device::Option& option, double position)
{
    if (m_pMemory != nullptr)
        m_pMemory->remember(option.name, position);
    if (m_pNoticeReceiver != nullptr)
        m_pNoticeReceiver->controlMovedOnPedal(option.name, position);
}

bool CoreController::sendPresetValue(const juce::Array<int>& controls, double value)
{
    if (!setControlChangeParameter(controls, value))
        return false;
    const double clamped = std::isfinite(value) ? juce::jlimit(-2147483648.0, 2147483647.0, value) : 0.0;
    if (m_pMemory != nullptr)
        if (const auto setting = m_pMemory->settingFor(controls, static_cast<int>(clamped)))
            moved(*setting->first, setting->second);
    return true;
}

int CoreController::sendAllControls()
{
    const auto* model = m_pMemory != nullptr ? m_pMemory->getModel() : nullptr;
    if (model == nullptr || getCurrentConnectedDeviceName().isEmpty())
        return 0;
    int sent = 0;
    for (const auto* item : model->general)
        for (const auto* line : item->lines)
            for (const auto* option : line->options)
            {
                if (Stompdeck::OptionValue::kindOf(*option) == Stompdeck::OptionValue::Kind::none)
                    continue;
                const auto known = m_pMemory->positionOf(option->name);
                const double position = known ? *known : Stompdeck::OptionValue::startingPosition(*option);
                if (!sendControl(*option, position))
                    continue;
                ++sent;
                if (m_pNoticeReceiver != nullptr)
                    m_pNoticeReceiver->controlMovedOnPedal(option->name, position);
            }
    return sent;
}

void CoreController::handleControlChange(const juce::MidiMessage& message)
{
    if (m_pMemory == nullptr || message.getChannel() != 1 || getCurrentConnectedDeviceName().isEmpty())
        return;
    for (const auto& [option, position] :
         m_pMemory->fromPedal(message.getControllerNumber(), message.getControllerValue()))
        moved(*option, position);
}

void CoreController::patternEdited(const Stompdeck::PatterAnimationData& pattern)
{
    if (m_pMemory != nullptr)
        m_pMemory->keepUnsentPattern(pattern);
}

void CoreController::forgetUnsentPatterns()
{
    if (m_pMemory != nullptr)
        m_pMemory->forgetUnsentPatterns();
}

std::optional<Stompdeck::PatterAnimationData> CoreController::takeUnsentPattern()
{
    return m_pMemory != nullptr ? m_pMemory->takeUnsentPattern() : std::nullopt;
}

void CoreController::flushMemory(bool wait)
{
    for (auto* writer : {m_pMemoryWriter.get(), m_pStateWriter.get()})
        if (writer != nullptr)
            writer->flush(wait);
}

juce::String CoreController::takeUnplugLine()
{
    return std::exchange(unplugLine, {});
}

void CoreController::loadWindowMemory()
{
    windowMemory = {};
    const auto file = m_pStateWriter->getFolder().getChildFile(WindowMemory::fileName);
    juce::MemoryBlock bytes;
    const auto problem = Stompdeck::Files::readUpTo(file, WindowMemory::maxFileBytes, bytes);
    if (problem == Stompdeck::Files::ReadProblem::missing)
        return;
    juce::String why = Stompdeck::Files::describe(problem, WindowMemory::maxFileBytes);
    if (problem == Stompdeck::Files::ReadProblem::none)
        if (auto read = WindowMemory::read(bytes.getData(), bytes.getSize(), why))
        {
            windowMemory = std::move(*read);
            return;
        }
    writeToLog("The window's memory is ignored: " + file.getFullPathName() + " " +
               (problem == Stompdeck::Files::ReadProblem::none ? "is refused: " + why : why));
}

void CoreController::windowMemoryChanged()
{
    if (m_pStateWriter != nullptr)
        m_pStateWriter->write(WindowMemory::fileName, windowMemory.toJson());
}

void CoreController::rememberWindow(const WindowBounds& bounds)
{
    if (bounds.isEmpty() || windowMemory.window == bounds)
        return;
    windowMemory.window = bounds;
    windowMemoryChanged();
}

juce::String CoreController::rememberedTab(const juce::String& model) const
{
    const auto found = windowMemory.tabs.find(model);
    return found != windowMemory.tabs.end() ? found->second : juce::String();
}

void CoreController::rememberTab(const juce::String& model, const juce::String& tab)
{
    if (model.isEmpty() || !WindowMemory::tabNames.contains(tab) || rememberedTab(model) == tab)
        return;
    windowMemory.tabs[model] = tab;
    windowMemoryChanged();
}

juce::File CoreController::rememberedFolder(const juce::String& chooser, const juce::File& fallback) const
{
    const auto found = windowMemory.folders.find(chooser);
    if (found == windowMemory.folders.end())
        return fallback;
    const juce::File folder(found->second);
    return folder.isDirectory() ? folder : fallback;
}

void CoreController::rememberFolder(const juce::String& chooser, const juce::File& chosen)
{
    if (!WindowMemory::chooserNames.contains(chooser) || chosen == juce::File())
        return;
    const auto folder = chosen.isDirectory() ? chosen : chosen.getParentDirectory();
    auto& kept = windowMemory.folders[chooser];
    if (kept == folder.getFullPathName())
        return;
    kept = folder.getFullPathName();
    windowMemoryChanged();
}
