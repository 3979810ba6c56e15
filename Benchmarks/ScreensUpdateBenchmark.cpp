#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"

#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Screens/DeviceComponent.h"
#include "Screens/MainComponent.h"
#include "Selection/SwipingComponent.h"
#include "Style/StompdeckLookAndFeel.h"
#include "Support/ScriptedDialogs.h"

// The same reply-mode update as BM_ReplyModeUpdate, started from the UPDATE page's "Select file"
// with the main window, the progress window and the final box all running.
static void BM_ReplyModeUpdateThroughTheScreens(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError("no display (run under Tools/with-display)");
        return;
    }
    const int packets = static_cast<int>(state.range(0));
    const auto image = writeBootingImage(packets, 256);
    // Answers every box with its last button, as a person closing it would.
    ScriptedDialogs dialogs;
    StompdeckLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    VirtualMidiPlatform platform;
    MidiPlatform::setDefault(&platform);
    MidiDeviceManager::runOnceSoftStart = false;
    VirtualPedalPorts ports(platform);
    SimulatedPedal pedal(ports, SimulatedPedal::Options{});
    pedal.plugIn();
    {
        juce::DocumentWindow window("Stompdeck", juce::Colours::black, 0, true);
        auto* main = new MainComponent(1440, 846, shippedModels());
        window.setContentOwned(main, true);
        window.setVisible(true);
        auto& carousel = main->getSwiping();
        for (auto _ : state)
        {
            dialogs.boxes.clear();
            if (!pumpUntil([&] { return carousel.getDeviceArea().selectorItems.size() == 1; }, 10000))
            {
                state.SkipWithError("the pedal was not detected");
                break;
            }
            carousel.getStartedButton.triggerClick();
            pumpUntil([&] { return main->getDevicePage().isVisible(); }, 2000);
            auto& page = main->getDevicePage();
            page.menu.update.triggerClick();
            dialogs.files.push_back(image);
            page.update.fileButton.triggerClick();
            // The success box goes on to name the version the pedal reports.
            const auto succeeded = [&]
            {
                for (const auto& shown : dialogs.shown())
                    if (shown.startsWith("Congratulations|Upgrade successfully"))
                        return true;
                return false;
            };
            if (!pumpUntil(succeeded, 120000))
            {
                state.SkipWithError(
                    ("the update did not succeed: " + dialogs.shown().joinIntoString(" / ")).toRawUTF8());
                break;
            }
        }
        state.counters["us_per_packet"] =
            benchmark::Counter(static_cast<double>(state.iterations() * packets),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        CoreController::getInstance()->setNoticeReceiver(nullptr);
    }
    CoreController::getInstance()->releaseInstance();
    MidiPlatform::setDefault(nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    image.deleteFile();
}
// One run: the pedal keeps the version it booted, and the same image again would rightly be told
// that it left the pedal on the version it had.
BENCHMARK(BM_ReplyModeUpdateThroughTheScreens)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
