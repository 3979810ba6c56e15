/*
 * Replaces the JUCE slider's drag, wheel, double-click and key handling with its own, over a range
 * built from the option. User moves end in setValue with a synchronous notification, and the
 * snapping from rangeFor limits what they ask for; setPositionQuietly takes the same route without
 * notifying. A press stores the anchor that later drags are measured from, so mouseDown has to
 * come before mouseDrag. Text is converted both ways through the option's key texts, or as plain
 * numbers when it has none.
 */
#include "Screens/StompdeckSliderComponent.h"
#include "Style/StompdeckLookAndFeel.h"

#include <charconv>
#include <cmath>

namespace
{
// A knob follows drags up and to the right instead of the angle of the pointer.
juce::Slider::SliderStyle dragStyle(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary ? juce::Slider::RotaryHorizontalVerticalDrag : style;
}
} // namespace

StompdeckSliderComponent::StompdeckSliderComponent(Device::Option* o, juce::Slider::SliderStyle style)
    : juce::Slider(dragStyle(style), juce::Slider::TextBoxBelow), StompdeckWidget(*this, o)
{
    identify(*this);
    setVelocityBasedMode(false);
    setSliderSnapsToMousePosition(false);
    setMouseDragSensitivity(dragPixels);
    setScrollWheelEnabled(false);
    keepValueBoxOutOfTabOrder();
    setTextBoxStyle(juce::Slider::TextBoxBelow, !option->editable, textBoxWidth, textBoxHeight);
    setNormalisableRange(rangeFor(*option));
    setColour(juce::Slider::textBoxTextColourId, StompdeckLookAndFeel::amber);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
}

juce::NormalisableRange<double> StompdeckSliderComponent::rangeFor(const Device::Option& o)
{
    double low = std::isfinite(o.min) ? o.min : 0.0;
    // Without a finite maximum the range shrinks to the single value low.
    double high = std::isfinite(o.max) ? o.max : low;
    if (high < low)
        std::swap(low, high);
    const double interval = std::isfinite(o.step) && o.step > 0.0 ? o.step : 0.0;

    // The framework's snapping, except that NaN goes to the start instead of passing through.
    const auto snap = [interval](double start, double end, double v)
    {
        if (std::isnan(v))
            return start;
        // Steps count from start, not from zero, and halves round up: start 1, interval 2 and v 4
        // give 1 + 2 * floor(1.5 + 0.5) = 5.
        if (interval > 0.0)
            v = start + interval * std::floor((v - start) / interval + 0.5);
        // Limiting comes after rounding, which keeps an end that is off the grid reachable: in 1
        // to 6 by 2, the value 6 rounds to 7 and comes back to 6.
        return (v <= start || end <= start) ? start : (v >= end ? end : v);
    };
    // The two null functions leave the mapping between value and slider length linear. This
    // constructor takes no interval, so it is set separately.
    juce::NormalisableRange<double> range(low, high, nullptr, nullptr, snap);
    range.interval = interval;
    return range;
}

double StompdeckSliderComponent::resetValue() const
{
    if (std::isfinite(option->defaultvalue))
        return rangeFor(*option).snapToLegalValue(option->defaultvalue);
    return getMinimum();
}

double StompdeckSliderComponent::stepSize() const
{
    return getInterval() > 0.0 ? getInterval() : (getMaximum() - getMinimum()) / 100.0;
}

bool StompdeckSliderComponent::setPositionQuietly(double position)
{
    setValue(position, juce::dontSendNotification);
    return true;
}

void StompdeckSliderComponent::knownChanged(bool)
{
    // The value itself has not changed, so the box must be told to ask getTextFromValue again.
    updateText();
}

double StompdeckSliderComponent::snapValue(double attemptedValue, DragMode dragMode)
{
    // During a base class drag the current value is handed back, so nothing moves. Typed text
    // arrives as notDragging and passes through.
    return dragMode == notDragging ? attemptedValue : getValue();
}

void StompdeckSliderComponent::mouseDown(const juce::MouseEvent& e)
{
    anchor = e.position;
    anchorValue = getValue();
    fine = e.mods.isShiftDown();
    pressed = isEnabled() && !e.mods.isPopupMenu();
    juce::Slider::mouseDown(e);
}

void StompdeckSliderComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressed || !isEnabled())
        return;
    if (e.mods.isShiftDown() != fine)
    {
        // Without a new anchor, pressing Shift after a drag of 100 pixels would shrink its effect
        // to that of 10.
        anchor = e.position;
        anchorValue = getValue();
        fine = e.mods.isShiftDown();
    }
    // An empty range has no proportions: converting a value would divide by its zero length.
    if (!(getMaximum() > getMinimum()))
        return;
    const bool knob = isRotary();
    // Screen y grows downwards, so the subtraction makes an upward move positive.
    const double moved = (anchor.y - e.position.y) + (knob ? e.position.x - anchor.x : 0.0f);
    if (moved == 0.0)
        return;
    const double pixels = static_cast<double>(getMouseDragSensitivity()) * (fine ? fineFactor : 1);
    // Measuring from the anchor, not from the last event, keeps small moves from being lost to
    // snapping. In 0 to 10 from 5, 25 pixels up give 0.5 + 25 / 250 = 0.6, so 6; with Shift the
    // same move gives 5.1 before snapping.
    const double proportion = valueToProportionOfLength(anchorValue) + moved / pixels;
    setValue(proportionOfLengthToValue(juce::jlimit(0.0, 1.0, proportion)), juce::sendNotificationSync);
}

void StompdeckSliderComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    const double target = resetValue();
    // One step of the undo history, like a drag.
    ScopedDragNotification drag(*this);
    // setValue tells no listener when the value stays the same, so this case has its own callback.
    if (getValue() == target)
    {
        if (onResetToSame)
            onResetToSame();
    }
    else
        setValue(target, juce::sendNotificationSync);
}

void StompdeckSliderComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Focus in the value box does not count, so the wheel leaves the value alone while the user
    // types. A held mouse button blocks it too, as the drag's anchor would no longer match the
    // value.
    if (!isEnabled() || !hasKeyboardFocus(false) || e.mods.isAnyMouseButtonDown())
    {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    const float amount = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    // Only the sign matters: a large wheel movement is still one step per event.
    if (amount != 0.0f)
        nudge((amount > 0.0f) != wheel.isReversed ? 1.0 : -1.0);
}

void StompdeckSliderComponent::nudge(double steps)
{
    // Overshooting is fine because the range limits it: Page Up at 98 with step 1 and maximum 100
    // asks for 108 and gets 100.
    setValue(getValue() + steps * stepSize(), juce::sendNotificationSync);
}

bool StompdeckSliderComponent::keyPressed(const juce::KeyPress& key)
{
    if (!isEnabled() || key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge(1.0);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge(-1.0);
    else if (code == juce::KeyPress::pageUpKey)
        nudge(pageSteps);
    else if (code == juce::KeyPress::pageDownKey)
        nudge(-pageSteps);
    else if (code == juce::KeyPress::homeKey)
        setValue(getMinimum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::endKey)
        setValue(getMaximum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::returnKey && option->editable)
        showTextBox();
    else
        return false;
    // A handled key is consumed even at a limit, where the value does not move.
    return true;
}

void StompdeckSliderComponent::keepValueBoxOutOfTabOrder()
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
            box->setWantsKeyboardFocus(false);
}

void StompdeckSliderComponent::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    // The base class builds a new value box here, so its focus flag has to be cleared afterwards.
    keepValueBoxOutOfTabOrder();
}

void StompdeckSliderComponent::enablementChanged()
{
    juce::Slider::enablementChanged();
    // Making the label editable again also turns its keyboard focus back on.
    keepValueBoxOutOfTabOrder();
}

void StompdeckSliderComponent::focusGained(FocusChangeType)
{
    repaint();
}

void StompdeckSliderComponent::focusLost(FocusChangeType)
{
    repaint();
}

void StompdeckSliderComponent::paint(juce::Graphics& g)
{
    // Set before the base class paints, since that calls the look-and-feel, which is given the
    // slider and can read the property.
    getProperties().set(StompdeckLookAndFeel::captionTopProperty, getCaptionTop());
    juce::Slider::paint(g);
    if (hasKeyboardFocus(true))
        StompdeckLookAndFeel::drawFocusRing(g, getLocalBounds().toFloat());
}

juce::String StompdeckSliderComponent::getTooltip()
{
    return describe(*option, getTextFromValue(getValue()),
                    getTextFromValue(getMinimum()) + " to " + getTextFromValue(getMaximum()));
}

juce::String StompdeckSliderComponent::getTextFromValue(double value)
{
    if (StompdeckLookAndFeel::isValueUnknown(*this))
        return StompdeckLookAndFeel::unknownValueText();
    // The value is cut to an index, so 1.9 shows key 1. One outside the list is shown as a number.
    if (!option->keyarray.isEmpty() && value >= 0.0 && value < static_cast<double>(option->keyarray.size()))
        return option->keyarray[static_cast<int>(value)];

    // General notation, six significant digits, the same on every locale.
    char buffer[32];
    // to_chars writes no terminating zero, so the length comes from result.ptr. 1234567 becomes
    // 1.23457e+06.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

double StompdeckSliderComponent::getValueFromText(const juce::String& text)
{
    // Text that cannot be read returns the current value, so a typing mistake changes nothing.
    if (option->keyarray.isEmpty())
        return isNumeric(text) ? text.getDoubleValue() : getValue();

    for (int i = 0; i < option->keyarray.size(); ++i)
        if (option->keyarray[i].equalsIgnoreCase(text))
            return static_cast<double>(i);
    return getValue();
}

bool StompdeckSliderComponent::isNumeric(const juce::String& text)
{
    // By hand rather than with std::regex, whose matcher recurses once per character and so can
    // overflow the stack on a long pasted text.
    auto p = text.getCharPointer();
    const auto digits = [&p]
    {
        int count = 0;
        while (*p >= '0' && *p <= '9')
        {
            ++p;
            ++count;
        }
        return count;
    };

    if (*p == '-')
        ++p;
    // Digits are required before the point and after it: -5 and 0.25 pass, while .5, 5. and +5 do
    // not.
    if (digits() == 0)
        return false;
    if (*p == '.')
    {
        ++p;
        if (digits() == 0)
            return false;
    }
    return p.isEmpty();
}
