#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"

#include "Controller/CoreController.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Screens/MainComponent.h"
#include "Selection/SwipingComponent.h"
#include "Shell/Main.h"

namespace
{
// One frame of the carousel's slide, painted as the window would paint it.
void BM_CarouselSlideFrame(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto& devices = shippedModels();
    SwipingComponent carousel(&devices);
    carousel.stopTimer();
    carousel.setSize(1440, 846);
    auto& area = carousel.getDeviceArea();
    area.stopTimer();
    area.shownDevice = devices[0];
    area.incomingDevice = devices[1];
    area.frame = 30;
    juce::Image image(juce::Image::RGB, 1440, 846, false);
    // A tick repaints the picture area (argument 0), the first frame the whole window (1).
    const auto region = state.range(0) == 0 ? area.getBoundsInParent() : carousel.getLocalBounds();
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(region);
        carousel.paintEntireComponent(g, true);
        area.frame = area.frame % 60 + 1;
    }
}
BENCHMARK(BM_CarouselSlideFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A port change with 20 pedals present: maps, tiles and footer, on the message thread.
void BM_PortChangeWithTwentyPedals(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VirtualMidiPlatform platform;
    MidiPlatform::setDefault(&platform);
    auto& devices = shippedModels();
    {
        MainComponent main(1440, 846, devices);
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        for (int i = 0; i < 20; ++i)
        {
            const auto& name = devices[i % devices.size()]->devicename;
            inputs.add({name, "in-" + juce::String(i)});
            outputs.add({name, "out-" + juce::String(i)});
        }
        for (auto _ : state)
            main.midiDeviceConnectStatusChanged(inputs, outputs, true);
        CoreController::getInstance()->setNoticeReceiver(nullptr);
    }
    CoreController::getInstance()->releaseInstance();
    MidiPlatform::setDefault(nullptr);
}
BENCHMARK(BM_PortChangeWithTwentyPedals)->Unit(benchmark::kMicrosecond);
} // namespace
