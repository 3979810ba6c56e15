#include <benchmark/benchmark.h>

#include "Screens/DevicePatternComponent.h"
#include "Style/StompdeckLookAndFeel.h"

namespace
{
// The PATTERN page as a 1440 x 900 window shows it (menu 160 wide, footer 50 high), every row
// 64 steps long and half of them on, so every kind of cell is drawn.
struct PatternPage
{
    PatternPage()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        page = std::make_unique<DevicePatternComponent>();
        page->setSize(1440 - 160, 900 - 50);
        unsigned char steps[8];
        unsigned long long masks[8];
        for (int i = 0; i < 8; ++i)
        {
            steps[i] = 64;
            masks[i] = 0x5555555555555555ull << (i % 2);
        }
        page->grid.setPatterns(steps, masks);
        page->grid.hoverColumn = 3;
        page->grid.hoverRow = 2;
    }

    ~PatternPage()
    {
        page.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    StompdeckLookAndFeel look;
    std::unique_ptr<DevicePatternComponent> page;
};
} // namespace

// What the window repaints when the page is shown: the page with the visible part of the grid.
static void BM_PatternPageRepaint(benchmark::State& state)
{
    PatternPage fixture;
    auto& page = *fixture.page;
    juce::Image image(juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        page.paintEntireComponent(g, true);
    }
    benchmark::DoNotOptimize(image.getPixelAt(100, 100));
}
BENCHMARK(BM_PatternPageRepaint)->Unit(benchmark::kMillisecond);

// The whole grid, all 64 columns, as when scrolled through.
static void BM_PatternGridRepaintWhole(benchmark::State& state)
{
    PatternPage fixture;
    auto& grid = fixture.page->grid;
    juce::Image image(juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        grid.paintEntireComponent(g, false);
    }
    benchmark::DoNotOptimize(image.getPixelAt(100, 100));
}
BENCHMARK(BM_PatternGridRepaintWhole)->Unit(benchmark::kMillisecond);

// A hover move: the two cells it touches.
static void BM_PatternGridHoverRepaint(benchmark::State& state)
{
    PatternPage fixture;
    auto& grid = fixture.page->grid;
    juce::Image image(juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
    juce::RectangleList<int> cells(DevicePatternGridComponent::cellBounds(3, 2));
    cells.add(DevicePatternGridComponent::cellBounds(4, 2));
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(cells);
        grid.paintEntireComponent(g, false);
    }
    benchmark::DoNotOptimize(image.getPixelAt(150, 100));
}
BENCHMARK(BM_PatternGridHoverRepaint)->Unit(benchmark::kMicrosecond);
