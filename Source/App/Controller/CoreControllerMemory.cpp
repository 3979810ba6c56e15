// The memory of the open pedal: what was sent to it and heard from it, and what an unplug cost.
#include "Controller/CoreController.h"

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
    if (m_pMemoryWriter != nullptr)
        m_pMemoryWriter->flush(wait);
}

juce::String CoreController::takeUnplugLine()
{
    return std::exchange(unplugLine, {});
}
