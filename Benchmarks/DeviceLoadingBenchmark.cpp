/*
 * Times Stompdeck::loadDevices on a temporary folder of generated models. makeDevicesFolder builds
 * each model as a tree of JSON objects and writes it to a config.json in a folder of its own.
 * BM_LoadDevicesFolder makes that folder before the timed loop and removes it afterwards, so only
 * loading the models and deleting them again is measured.
 */
#include <benchmark/benchmark.h>

#include "Catalogue/ModelLoading.h"

namespace
{
// A devices folder of `models` generated models with `controls` controls each.
juce::File makeDevicesFolder(int models, int controls)
{
    // createTempFile only picks an unused name, so the folder itself still has to be made.
    auto root = juce::File::createTempFile("stompdeck-bench-devices");
    root.createDirectory();
    for (int m = 0; m < models; ++m)
    {
        // A var holds its DynamicObject by reference count, so the objects made with new here need
        // no delete once a var has taken them.
        auto* page = new juce::DynamicObject();
        page->setProperty("name", "MAIN");
        page->setProperty("height", 240);
        juce::Array<juce::var> options;
        for (int c = 0; c < controls; ++c)
        {
            auto* option = new juce::DynamicObject();
            option->setProperty("name", "control" + juce::String(c));
            // The type cycles with the index, so 50 controls are 17 sliders, 17 switches and 16
            // combo boxes.
            option->setProperty("type", c % 3 == 0 ? "RotarySlider" : (c % 3 == 1 ? "Switch" : "ComboBox"));
            option->setProperty("controlvalue", juce::Array<juce::var>{c % 120});
            option->setProperty("keyarray", juce::Array<juce::var>{"OFF", "ON"});
            option->setProperty("valuearray", juce::Array<juce::var>{0, 127});
            option->setProperty("min", 0);
            option->setProperty("max", 127);
            options.add(juce::var(option));
        }
        auto* line = new juce::DynamicObject();
        line->setProperty("height", 200);
        line->setProperty("options", options);
        page->setProperty("lines", juce::Array<juce::var>{juce::var(line)});

        auto* config = new juce::DynamicObject();
        config->setProperty("devicename", "Model " + juce::String(m));
        config->setProperty("dfuname", "Model " + juce::String(m) + " Bootloader");
        config->setProperty("modelid", juce::Array<juce::var>{"0x00", "0x01", juce::String::toHexString(m)});
        config->setProperty("general", juce::Array<juce::var>{juce::var(page)});

        auto folder = root.getChildFile("model" + juce::String(m));
        folder.createDirectory();
        folder.getChildFile("config.json").replaceWithText(juce::JSON::toString(juce::var(config)));
    }
    return root;
}
} // namespace

static void BM_LoadDevicesFolder(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto root = makeDevicesFolder(100, 50);
    for (auto _ : state)
    {
        juce::Array<Device*> devices;
        Stompdeck::loadDevices(root, devices);
        benchmark::DoNotOptimize(devices.size());
        // The array holds plain pointers and does not own the devices. Deleting them here keeps
        // memory level between iterations, and counts towards the time.
        for (auto* device : devices)
            delete device;
    }
    root.deleteRecursively();
}
BENCHMARK(BM_LoadDevicesFolder)->Unit(benchmark::kMillisecond);
