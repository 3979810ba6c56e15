#include "Controller/UpdateWatch.h"
#include "Firmware/UpdateController.h"

UpdateWatch::~UpdateWatch()
{
    stopTimer();
}

void UpdateWatch::watch(UpdateController* watched)
{
    engine = watched;
    current = {};
}

void UpdateWatch::addListener(UpdateView::Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.add(listener);
    if (!isTimerRunning())
        startTimer(sampleMs);
}

void UpdateWatch::removeListener(UpdateView::Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.remove(listener);
    if (listeners.isEmpty())
        stopTimer();
}

void UpdateWatch::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (engine == nullptr)
        return;
    UpdateView next;
    next.status = engine->getStatus();
    next.running = engine->isUpdating();
    next.stage = engine->getStage();
    next.outcome = engine->getOutcome();
    next.packet = next.outcome.packet;
    next.total = next.outcome.total;
    next.progress = engine->getProgress(); // moves a simulated bar on: one reader
    next.wroteFirmware = engine->hasWrittenFirmware();
    // Each update measures its own rate.
    if (next.running && !current.running)
        rate = {};
    if (next.running)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        rate.sample(next.packet, now);
        next.secondsLeft = rate.secondsLeft(next.packet, next.total, now);
    }
    if (!next.differsFrom(current))
        return;
    current = next;
    listeners.call([this](UpdateView::Listener& listener) { listener.updateViewChanged(current); });
}
