#include <benchmark/benchmark.h>

#include "Catalogue/ModelLoading.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
// A devices folder of `models` generated models with `controls` controls each.
juce::File makeDevicesFolder(int models, int controls)
{
    auto root = juce::File::createTempFile("stompdeck-bench-devices");
    root.createDirectory();
    for (int m = 0; m < models; ++m)
    {
        auto* page = new juce::DynamicObject();
        page->setProperty("name", "MAIN");
        page->setProperty("height", 240);
        juce::Array<juce::var> options;
        for (int c = 0; c < controls; ++c)
        {
            auto* option = new juce::DynamicObject();
            option->setProperty("name", "control" + juce::String(c));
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
        for (auto* device : devices)
            delete device;
    }
    root.deleteRecursively();
}
BENCHMARK(BM_LoadDevicesFolder)->Unit(benchmark::kMillisecond);

namespace
{
// Resident memory of the process, in MiB.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A devices folder of models, each with a picture of the shipped pictures' size (640 x 380).
juce::File makeModelsWithPictures(int models)
{
    const auto root = makeDevicesFolder(models, 10);
    juce::Image picture(juce::Image::ARGB, 640, 380, true);
    juce::Graphics g(picture);
    g.setGradientFill(juce::ColourGradient(juce::Colours::red, 0, 0, juce::Colours::blue, 640, 380, false));
    g.fillAll();
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    for (int m = 0; m < models; ++m)
    {
        const auto folder = root.getChildFile("model" + juce::String(m));
        folder.getChildFile("intro.png").replaceWithData(png.getData(), png.getDataSize());
        auto config = juce::JSON::parse(folder.getChildFile("config.json"));
        config.getDynamicObject()->setProperty("introimg", "intro.png");
        folder.getChildFile("config.json").replaceWithText(juce::JSON::toString(config));
    }
    return root;
}
} // namespace

// What start-up pays for its models: reading every description, with its picture. The memory
// counter is what the loaded models add to the process.
static void BM_StartUpModels(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto root = makeModelsWithPictures(static_cast<int>(state.range(0)));
    double addedMiB = 0.0;
    for (auto _ : state)
    {
        const double before = residentMiB();
        juce::Array<Device*> devices;
        Stompdeck::loadDevices(root, devices);
        benchmark::DoNotOptimize(devices.size());
        state.PauseTiming();
        addedMiB = std::max(addedMiB, residentMiB() - before); // the first run: later ones reuse its memory
        for (auto* device : devices)
            delete device;
        state.ResumeTiming();
    }
    state.counters["added_MiB"] = addedMiB;
    root.deleteRecursively();
}
BENCHMARK(BM_StartUpModels)->Arg(3)->Arg(300)->Unit(benchmark::kMillisecond);
