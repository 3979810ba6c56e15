#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Compares a rendered image with the committed reference Tests/Golden/<name>.png: each channel may
// differ by channelTolerance, and almost no pixel beyond it (one in ten thousand), so that one
// changed line of text fails. The rendered image goes to <build>/golden/<name>.png and, on a
// mismatch, a side-by-side diff (reference, rendered, differences in red) to <name>-diff.png.
// STOMPDECK_UPDATE_GOLDEN=1 rewrites the references instead.
struct GoldenResult
{
    bool matches = false;
    juce::String message;
};

GoldenResult compareWithGolden(const juce::Image& rendered, const juce::String& name,
                               double allowedMismatch = 0.0001, int channelTolerance = 24);

// The component as it is drawn on screen, with its children, at scale 1.
juce::Image renderComponent(juce::Component& component);

// Where rendered images and screenshots of the tests go.
juce::File testOutputFolder(const juce::String& sub);
