/*
 * Measures the device editor in three ways: setting a large generated description, sending a knob
 * change through to a virtual pedal's port, and painting a shipped model's page into an image. The
 * descriptions are JSON text that goes through Device's own parser, so the widgets come from the
 * same model objects as a config file's. The benchmarks share process-wide state, the default
 * look-and-feel and the CoreController instance, so each one puts it back before it ends, after
 * its inner block has destroyed the components that use it.
 */
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"

#include "Controller/CoreController.h"
#include "Midi/MidiDeviceManager.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Screens/DeviceGeneralComponent.h"
#include "Screens/DeviceOptionsComponent.h"
#include "Shell/Main.h"
#include "Style/StompdeckLookAndFeel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace
{
// The caller owns the parsed model. The folder stays an empty File because a description made in
// memory has none on disk.
std::unique_ptr<Device> parseDescription(const juce::String& json)
{
    const auto text = json.toStdString();
    auto parsed = Device::parseJsonText(juce::MemoryBlock(text.data(), text.size()));
    juce::File folder;
    return std::unique_ptr<Device>(Device::parse(parsed, folder));
}

// count controls cycling through every widget type, ten to a row, five rows to a page.
std::unique_ptr<Device> generatedDescription(int count)
{
    // Each entry is the tail of a control's JSON object: the loop below writes the opening brace
    // and the name before it and the closing brace after it. There are eight entries but ten
    // controls to a row, so the types shift by two from row to row: c10 opens the second row as a
    // Switch, entry 2.
    static const char* const options[] = {
        R"("type":"RotarySlider","controlvalue":[14,46],"min":0,"max":300,"valueratio":2,"width":120)",
        R"("type":"VerticalSlider","controlvalue":[16],"max":127,"keyarray":["LOW","MID","HIGH"])",
        R"("type":"Switch","controlvalue":[18],"valuearray":[0,127],"linkcomponent":"c7","linkvalue":[0,4])",
        R"("type":"ComboBox","controlvalue":[19],"keyarray":["A","B","C","D"],"valuearray":[0,32,64,96])",
        R"("type":"KickButton","controlvalue":[102],"valuearray":[0,127])",
        R"("type":"TextButton","width":100,"height":30)",
        R"("type":"LED","valuearray":[0],"width":60)",
        R"("type":"Space","width":40)",
    };
    constexpr int perLine = 10;
    constexpr int linesPerPage = 5;
    juce::String json = R"({"devicename":"Generated","general":[)";
    // Pages start at control 0, 50, 100 and so on, and the inner conditions stop at count, so no
    // empty row is written. A count of 73 gives a full first page, then rows of 10, 10 and 3
    // controls. A count of zero gives a description without pages.
    for (int first = 0; first < count; first += perLine * linesPerPage)
    {
        json << (first > 0 ? "," : "") << R"({"name":"PAGE)" << first << R"(","height":)"
             << linesPerPage * 200 << R"(,"lines":[)";
        for (int line = 0; line < linesPerPage && first + line * perLine < count; ++line)
        {
            json << (line > 0 ? "," : "") << R"({"height":190,"options":[)";
            for (int i = 0; i < perLine && first + line * perLine + i < count; ++i)
            {
                const int n = first + line * perLine + i;
                json << (i > 0 ? "," : "") << R"({"name":"c)" << n << R"(",)"
                     << options[n % static_cast<int>(std::size(options))] << "}";
            }
            json << "]}";
        }
        json << "]}";
    }
    json << "]}";
    return parseDescription(json);
}

// Counts the entries of the general pages, including those that are no real control, such as
// Space.
int controlCount(const Device& device)
{
    int count = 0;
    for (const auto* item : device.general)
        for (const auto* line : item->lines)
            count += line->options.size();
    return count;
}

} // namespace

// The whole editor for a generated description: pages, widgets, listeners and layout.
static void BM_EditorBuildAndLayout(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StompdeckLookAndFeel look;
    // The default is a plain pointer to this local object, so it is reset at the end, once the
    // inner block has destroyed the components.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        auto device = generatedDescription(static_cast<int>(state.range(0)));
        juce::Component parent;
        parent.setSize(1080, 900);
        DeviceOptionsComponent editor;
        parent.addAndMakeVisible(editor);
        editor.setSize(1080, 900);
        for (auto _ : state)
        {
            editor.setDevice(device.get());
            // Reading the first widget's position needs at least one page, row and widget, so the
            // benchmark's argument must not be zero.
            benchmark::DoNotOptimize(editor.items.getFirst()->lines.front().components.getFirst()->getX());
        }
        int widgets = 0;
        for (const auto& page : editor.items)
            for (const auto& line : page->lines)
                widgets += line.components.size();
        state.counters["widgets"] = static_cast<double>(widgets);
        editor.setDevice(nullptr);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
BENCHMARK(BM_EditorBuildAndLayout)->Arg(500)->Unit(benchmark::kMillisecond);

// From a knob's value change on the message thread, through the editor's mapping and the real
// controller, to the control change arriving at the virtual pedal's port. Each iteration is timed
// on its own; the median is reported as a counter.
static void BM_SliderChangeToPedalPort(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VirtualMidiPlatform platform;
    MidiDeviceManager::runOnceSoftStart = false;
    // Declared before the ports, whose callback captures it by reference, so that it outlives
    // them.
    std::atomic<int> controlChanges{0};
    VirtualPedalPorts ports(platform);
    ports.plug("KV-20",
               [&controlChanges](const juce::MidiMessage& message)
               {
                   if (message.isController())
                       controlChanges.fetch_add(1, std::memory_order_release);
               });

    auto* controller = CoreController::getInstance();
    controller->initialize(platform);
    // Waits up to five seconds for the port watcher to list the pedal, running the message loop
    // meanwhile.
    if (!connectToPedal(*controller))
    {
        state.SkipWithError("the virtual pedal's ports did not open");
        controller->releaseInstance();
        return;
    }
    {
        auto device =
            parseDescription(R"({"devicename":"KV-20","general":[{"name":"P","lines":[{"options":[)"
                             R"({"name":"level","type":"RotarySlider","controlvalue":[7],"max":127}]}]}]})");
        DeviceOptionsItemComponent page(device.get(), device->general[0]);
        // The cast to a reference throws if the widget is not a slider, so a wrong type cannot go
        // on as a null pointer.
        auto& knob = dynamic_cast<juce::Slider&>(*page.findWidget("level"));

        std::vector<double> latencies;
        double value = 0.0;
        for (auto _ : state)
        {
            // The value runs 1, 2, ... 127 and then 1 again, so it differs from the one before at
            // every step. A slider set to the value it already has notifies nobody, and the wait
            // below would never end.
            value = value >= 127.0 ? 1.0 : value + 1.0;
            const int before = controlChanges.load(std::memory_order_acquire);
            const auto start = std::chrono::steady_clock::now();
            // The synchronous notification runs the slider's listeners before setValue returns, so
            // their work is inside the measured time.
            knob.setValue(value, juce::sendNotificationSync);
            // Spins instead of sleeping, so that no wake-up delay is added to the latency. The
            // message loop does not run here: the control change has to arrive without it.
            while (controlChanges.load(std::memory_order_acquire) == before)
                ;
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(elapsed.count());
            latencies.push_back(elapsed.count());
        }
        if (!latencies.empty())
        {
            // nth_element puts only the middle value in its place, which is cheaper than a full
            // sort. Five samples give the third smallest; six give the fourth, the upper of the
            // two middle ones.
            auto middle = latencies.begin() + static_cast<std::ptrdiff_t>(latencies.size() / 2);
            std::nth_element(latencies.begin(), middle, latencies.end());
            state.counters["median_us"] = *middle * 1e6;
        }
    }
    controller->disconnect();
    // The controller was initialized with the local platform, so it is released while that still
    // exists.
    controller->releaseInstance();
    ports.unplug();
}
// Manual time makes the library use the value given to SetIterationTime, which leaves the
// bookkeeping around each change out of the result.
BENCHMARK(BM_SliderChangeToPedalPort)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One repaint of the GENERAL page (picture and editor) of the shipped model with the most controls.
static void BM_GeneralPageRepaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StompdeckLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        auto& devices = shippedModels();
        // The result is dereferenced at once, so the list must hold at least one model. Among
        // models with equally many controls the first is taken.
        auto* largest =
            *std::max_element(devices.begin(), devices.end(),
                              [](Device* a, Device* b) { return controlCount(*a) < controlCount(*b); });
        DeviceGeneralComponent general;
        general.setSize(1440, 900);
        general.setDevice(largest);
        juce::Image image(juce::Image::RGB, 1440, 900, false);
        for (auto _ : state)
        {
            juce::Graphics g(image);
            // Paints the component and its children straight into the image, so no window is
            // needed.
            general.paintEntireComponent(g, true);
        }
        state.counters["controls"] = static_cast<double>(controlCount(*largest));
        general.setDevice(nullptr);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
BENCHMARK(BM_GeneralPageRepaint)->Unit(benchmark::kMillisecond);
