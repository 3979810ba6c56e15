#include "Screens/DeviceOptionsItemComponent.h"
#include "Style/StompdeckLookAndFeel.h"

DeviceOptionsItemComponent::DeviceOptionsItemComponent(Device* d, Device::Item* i)
    : height(i->height), name(i->name), device(d), item(i)
{
    for (auto* descriptionLine : i->lines)
    {
        Line line;
        line.height = descriptionLine->height;
        for (auto* option : descriptionLine->options)
            if (auto widget = generateComponent(option))
            {
                line.widths.add(option->width);
                line.heights.add(option->height);
                addAndMakeVisible(widget.get());
                line.components.add(widget);
            }
        lines.push_back(std::move(line));
    }
}

std::shared_ptr<juce::Component> DeviceOptionsItemComponent::generateComponent(Device::Option*)
{
    // The parameter widgets arrive with the editor; until then a row holds none.
    return {};
}

void DeviceOptionsItemComponent::paint(juce::Graphics& g)
{
    const int nameWidth = juce::jmin(getWidth(), 160);
    g.setColour(StompdeckLookAndFeel::divider);
    g.fillRect(0, getHeight() - 2, getWidth(), 2);
    g.setColour(StompdeckLookAndFeel::text);
    g.drawText(name, 0, 0, nameWidth, getHeight(), juce::Justification::centredLeft, true);
}

void DeviceOptionsItemComponent::resized()
{
    const int left = juce::jmin(getWidth(), 160);
    int y = 0;
    for (auto& line : lines)
    {
        const int rowHeight = juce::jmax(juce::jmin(line.height, getHeight() - y), 0);
        juce::FlexBox row;
        row.flexDirection = juce::FlexBox::Direction::row;
        row.flexWrap = juce::FlexBox::Wrap::noWrap;
        row.justifyContent = juce::FlexBox::JustifyContent::flexStart;
        row.alignItems = juce::FlexBox::AlignItems::center;
        for (int i = 0; i < line.components.size(); ++i)
            row.items.add(juce::FlexItem(*line.components[i])
                              .withWidth(static_cast<float>(line.widths[i]))
                              .withHeight(static_cast<float>(line.heights[i]))
                              .withMargin({0, 0, 0, 20})
                              .withFlex(0, 0));
        row.performLayout(juce::Rectangle<int>(left, y, juce::jmax(getWidth() - left, 0), rowHeight));
        y += rowHeight;
    }
}
