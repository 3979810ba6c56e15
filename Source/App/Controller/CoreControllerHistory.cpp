// The history line of every update the controller runs, for the application and the command line.
#include "Controller/CoreController.h"

#include "Catalogue/FileAccess.h"
#include "Firmware/UpdateController.h"
#include "Firmware/UpdateHistory.h"
#include "Protocol/MidiMessageBuild.h"

#include <juce_cryptography/juce_cryptography.h>

void CoreController::beginHistory(const Stompdeck::UpdateImage& image)
{
    // An image made from bytes in memory is a download's.
    if (image.file() != juce::File())
        beginHistory("file", image.file().getFileName(), image.bytes());
    else
        beginHistory("cloud", image.name(), image.bytes());
}

void CoreController::beginHistory(const juce::Array<Stompdeck::FirmwareItem>& items)
{
    const auto& item = items.getReference(0);
    beginHistory("cloud", juce::URL(item.url).getFileName(),
                 item.data != nullptr ? *item.data : juce::MemoryBlock());
}

void CoreController::beginHistory(const juce::String& source, const juce::String& file,
                                  const juce::MemoryBlock& image)
{
    historyStart.running = true;
    historyStart.startedMs = juce::Time::getMillisecondCounterHiRes();
    historyStart.pedal = m_currentIdentity.isKnown() ? m_currentIdentity.toString() : juce::String();
    historyStart.model = getCurrentConnectedDeviceConfigParam().deviceName;
    historyStart.source = source;
    historyStart.file = file;
    historyStart.sha256 = image.getSize() > 0 ? juce::SHA256(image).toHexString() : juce::String();
}

void CoreController::endHistory(bool succeeded)
{
    if (!historyStart.running || m_pUpdateController == nullptr)
        return;
    historyStart.running = false;
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - historyStart.startedMs) / 1000.0;
    auto entry = Stompdeck::UpdateHistory::describe(succeeded, m_pUpdateController->getOutcome(),
                                                    historyStart.pedal, historyStart.model, seconds);
    entry.source = historyStart.source;
    entry.file = historyStart.file;
    entry.sha256 = historyStart.sha256;
    if (historyFile == juce::File())
        return;
    // The update stands whether or not its line could be written.
    if (const auto why = Stompdeck::UpdateHistory::append(historyFile, entry); why.isNotEmpty())
        writeToLog("CoreController::endHistory-- cannot write " + historyFile.getFullPathName() + ": " + why);
}
