/*
 * Reads a pattern grid's content into a value that tests can compare, and feeds mouse input to the
 * grid by two routes. press and moveTo call the component's handlers directly with a made-up
 * event, so no window is involved. clickInWindow and moveInWindow give positions to the window's
 * peer instead, so the framework finds the component under the mouse itself.
 */
#pragma once

#include <gtest/gtest.h>

#include "Screens/DevicePatternGridComponent.h"
#include "Support/MessageLoop.h"

#include <array>
#include <string>

// The pattern grid as tests drive it: its content, and the mouse over its cells.
namespace PatternGrid
{
using Steps = std::array<unsigned char, 8>;
using Masks = std::array<unsigned long long, 8>;
using Grid = DevicePatternGridComponent;

// Entry i of steps belongs with entry i of masks. The defaulted equality compares all sixteen
// values.
struct Content
{
    Steps steps{};
    Masks masks{};
    bool operator==(const Content&) const = default;
};

inline Content contentOf(const Grid& grid)
{
    Content content;
    grid.getPatterns(content.steps.data(), content.masks.data());
    return content;
}

// The steps and every active cell, hidden ones too.
inline Content storedOf(const Grid& grid)
{
    Content content;
    for (size_t i = 0; i < 8; ++i)
        content.steps[i] = grid.steps[i];
    // Rows are stored in reverse and the column is the bit number: a cell at column 3, row 6 sets
    // bit 3 of masks[1], which is 0x8. The ull suffix keeps the shift 64 bits wide for columns
    // above 31.
    for (const auto& [column, row] : grid.cells)
        content.masks[static_cast<size_t>(7 - row)] |= 1ull << column;
    return content;
}

inline Content cleared()
{
    // Each step count is 1 rather than 0, so this differs from a default-made Content.
    return {{1, 1, 1, 1, 1, 1, 1, 1}, {}};
}

inline std::string describe(const Content& content)
{
    juce::String text;
    // Masks are printed in hex: 12 steps with mask 0x1234 give "[12 1234]".
    for (size_t i = 0; i < 8; ++i)
        text << "[" << static_cast<int>(content.steps[i]) << " "
             << juce::String::toHexString(static_cast<juce::int64>(content.masks[i])) << "]";
    return text.toStdString();
}

inline juce::Point<int> centreOf(int column, int row)
{
    return Grid::cellBounds(column, row).getCentre();
}

// A mouse event from the main mouse source at a position in the component.
inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<int> position,
                                juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position.toFloat(),
            mods,
            juce::MouseInputSource::defaultPressure,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            now,
            position.toFloat(),
            now,
            1,
            false};
}

// Sends only the button going down; no release follows.
inline void press(Grid& grid, juce::Point<int> position, bool right)
{
    grid.mouseDown(
        mouseAt(grid, position,
                right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
}

inline void moveTo(Grid& grid, juce::Point<int> position)
{
    grid.mouseMove(mouseAt(grid, position, {}));
}

// The mouse as the window system reports it: moved over the point, pressed and released.
inline void clickInWindow(juce::Component& target, juce::Point<int> local, juce::ModifierKeys button)
{
    auto* peer = target.getPeer();
    // A component outside a window has no peer. The assertion then leaves this helper only, and
    // the calling test runs on with the failure recorded.
    ASSERT_NE(peer, nullptr);
    // The peer takes positions relative to its own window, so the point goes from component to
    // screen to peer.
    const auto position = peer->globalToLocal(target.localPointToGlobal(local).toFloat());
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    peer->handleMouseEvent(mouse, position, {}, pressure, 0.0f, juce::Time::currentTimeMillis());
    peer->handleMouseEvent(mouse, position, button, pressure, 0.0f, juce::Time::currentTimeMillis());
    peer->handleMouseEvent(mouse, position, {}, pressure, 0.0f, juce::Time::currentTimeMillis());
    // Lets messages posted by the click run before the caller checks; moveInWindow leaves that to
    // its caller.
    pumpFor(10);
}

inline void moveInWindow(juce::Component& target, juce::Point<int> local)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto position = peer->globalToLocal(target.localPointToGlobal(local).toFloat());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                           juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
}

inline bool closeTo(juce::Colour a, juce::Colour b)
{
    // Channel values 100 and 103 match, 100 and 104 do not. Alpha is not compared.
    const auto near = [](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= 3; };
    return near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) && near(a.getBlue(), b.getBlue());
}
} // namespace PatternGrid
