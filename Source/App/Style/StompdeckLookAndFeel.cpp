/*
 * Draws the application's widgets in amber on dark by overriding the framework's look-and-feel
 * callbacks. The constructor sets default colours for what the framework still draws itself, while
 * the draw methods mostly use the static palette directly. Two component properties carry choices
 * for a single widget: where its caption sits and whether it shows a focus ring. Knobs and sliders
 * share the caption and track helpers, and a knob or track whose value is unknown is drawn without
 * any value mark. contrastRatio and textPairs describe the palette as data, so that the legibility
 * of its text can be computed.
 */
#include "Style/StompdeckLookAndFeel.h"

#include <BinaryData.h>

#include <cmath>

// The order in which static objects of different source files are initialised is not fixed, so a
// global elsewhere must not copy these colours during start-up.
const juce::Colour StompdeckLookAndFeel::amber(255, 182, 8);
const juce::Colour StompdeckLookAndFeel::amberLight(255, 169, 24);
const juce::Colour StompdeckLookAndFeel::text(240, 240, 240);
const juce::Colour StompdeckLookAndFeel::fillDark(23, 23, 23);
const juce::Colour StompdeckLookAndFeel::fillMid(35, 35, 35);
const juce::Colour StompdeckLookAndFeel::fillLight(45, 45, 45);
const juce::Colour StompdeckLookAndFeel::divider(64, 64, 64);
const juce::Colour StompdeckLookAndFeel::buttonText(35, 31, 32);
const juce::Colour StompdeckLookAndFeel::buttonDisabled(128, 128, 128);
const juce::Colour StompdeckLookAndFeel::menuLeft(50, 50, 50);
const juce::Colour StompdeckLookAndFeel::menuRight(25, 25, 25);
const juce::Colour StompdeckLookAndFeel::pageEdge(28, 28, 28);
const juce::Colour StompdeckLookAndFeel::carouselCentre(255, 255, 255);
const juce::Colour StompdeckLookAndFeel::carouselCorner(188, 188, 188);
// A single 32-bit argument is read as alpha, red, green, blue: opaque, with 85 in each channel.
const juce::Colour StompdeckLookAndFeel::dotInactive(0xFF555555);
const juce::Colour StompdeckLookAndFeel::footerText(juce::Colours::lightgrey);
const juce::Colour StompdeckLookAndFeel::tipText(152, 152, 152);
const juce::Colour StompdeckLookAndFeel::stepFill(80, 80, 80);
const juce::Colour StompdeckLookAndFeel::switchLabelOff(150, 150, 150);
const juce::Colour StompdeckLookAndFeel::placeholderText(170, 170, 170);
const juce::Colour StompdeckLookAndFeel::kickRimLight(230, 230, 230);
const juce::Colour StompdeckLookAndFeel::kickRimDark(130, 130, 130);
const juce::Colour StompdeckLookAndFeel::kickCap(230, 230, 230);
// An alpha of 36 out of 255 lets about 86% of what lies beneath show through.
const juce::Colour StompdeckLookAndFeel::kickShadow(juce::Colour::fromRGBA(0, 0, 0, 36));
const juce::Colour StompdeckLookAndFeel::kickCentreInner(118, 118, 118);
const juce::Colour StompdeckLookAndFeel::kickCentreOuter(87, 87, 87);
const juce::Colour StompdeckLookAndFeel::kickCentreInnerDown(111, 111, 111);
const juce::Colour StompdeckLookAndFeel::kickCentreOuterDown(47, 47, 47);
const juce::Colour StompdeckLookAndFeel::lampGrey(190, 190, 190);
const juce::Colour StompdeckLookAndFeel::lampWhite(255, 255, 255);
const juce::Colour StompdeckLookAndFeel::lampRed(255, 8, 8);
const juce::Colour StompdeckLookAndFeel::lampOrange(255, 182, 8);
const juce::Colour StompdeckLookAndFeel::lampBlue(10, 10, 255);
const juce::Colour StompdeckLookAndFeel::lampGreen(10, 255, 10);
const juce::Colour StompdeckLookAndFeel::titleClose(255, 69, 0);
const juce::Colour StompdeckLookAndFeel::titleMaximise(50, 205, 50);
const juce::Colour StompdeckLookAndFeel::titleMinimise(255, 165, 0);
const juce::Colour StompdeckLookAndFeel::black(juce::Colours::black);
const juce::Colour StompdeckLookAndFeel::white(juce::Colours::white);

// Keys into a component's property set: captionTop holds a y position in the widget's own
// coordinates, focusRing a flag that showFocusRing sets.
const juce::Identifier StompdeckLookAndFeel::captionTopProperty("captionTop");
const juce::Identifier StompdeckLookAndFeel::focusRingProperty("focusRing");

namespace
{
constexpr float captionHeight = 14.0f;

juce::Image knobFace()
{
    // The cache finds the picture by its data's address, so the PNG is not decoded again on each
    // paint while it stays cached.
    return juce::ImageCache::getFromMemory(BinaryData::KnobBG_png, BinaryData::KnobBG_pngSize);
}

juce::Image knobPointer()
{
    return juce::ImageCache::getFromMemory(BinaryData::KnobPointer_png, BinaryData::KnobPointer_pngSize);
}

juce::Image logo()
{
    return juce::ImageCache::getFromMemory(BinaryData::StompdeckLogo_big_png,
                                           BinaryData::StompdeckLogo_big_pngSize);
}

void drawCaption(juce::Graphics& g, const juce::String& caption, juce::Rectangle<float> area)
{
    g.setFont(juce::Font(captionHeight));
    g.setColour(StompdeckLookAndFeel::text);
    g.drawText(caption, area, juce::Justification::centred, true);
}

// The caption's top: where the row placed it, else just inside the widget.
float captionTopOf(const juce::Component& widget, float natural)
{
    // A property that was never set reads as void, which keeps it apart from a caption placed at
    // 0.
    const auto& placed = widget.getProperties()[StompdeckLookAndFeel::captionTopProperty];
    return placed.isVoid() ? natural : static_cast<float>(placed);
}

juce::PathStrokeType trackStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

// font and textColour are what drawButtonText uses for the buttons; the colours set below do not
// affect it.
StompdeckLookAndFeel::StompdeckLookAndFeel() : font(14.0f), textColour(buttonText)
{
    setColour(juce::ResizableWindow::backgroundColourId, fillDark);
    setColour(juce::DocumentWindow::textColourId, text);
    setColour(juce::AlertWindow::backgroundColourId, fillDark);
    setColour(juce::AlertWindow::textColourId, text);
    setColour(juce::TextButton::buttonColourId, fillLight);
    setColour(juce::TextButton::textColourOffId, text);
    setColour(juce::Slider::thumbColourId, amber);
    setColour(juce::Slider::rotarySliderFillColourId, amber);
    setColour(juce::Slider::trackColourId, amber);
    // The framework's dark scheme fills progress in a colour barely apart from the bar itself.
    setColour(juce::ProgressBar::foregroundColourId, amber);
}

juce::Typeface::Ptr StompdeckLookAndFeel::regularTypeface()
{
    // The static local is created on the first call and then shared by all instances, so the font
    // data is loaded once.
    static const auto face = juce::Typeface::createSystemTypefaceFor(BinaryData::OpenSansRegular_ttf,
                                                                     BinaryData::OpenSansRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr StompdeckLookAndFeel::boldTypeface()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(BinaryData::OpenSansBold_ttf,
                                                                     BinaryData::OpenSansBold_ttfSize);
    return face;
}

juce::Typeface::Ptr StompdeckLookAndFeel::getTypefaceForFont(const juce::Font& f)
{
    // A font asked for by its own name keeps it.
    if (f.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return LookAndFeel_V4::getTypefaceForFont(f);
    // Only the default sans-serif name gets this far. Just the bold flag is looked at, so an
    // italic default font gets an upright face.
    return f.isBold() ? boldTypeface() : regularTypeface();
}

void StompdeckLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted,
                                                bool shouldDrawButtonAsDown)
{
    // Disabled is tested first, so a disabled button stays grey even under the mouse.
    if (!button.isEnabled())
        g.setColour(buttonDisabled);
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        g.setColour(amberLight);
    else
        g.setColour(amber);
    const auto area = button.getLocalBounds().toFloat();
    // A focused button keeps a gap between its fill and its ring, so the ring shows on the amber.
    if (button.hasKeyboardFocus(false) && static_cast<bool>(button.getProperties()[focusRingProperty]))
    {
        // The ring covers the outer 2 pixels and the fill starts 4 pixels in, which leaves a gap
        // of 2 pixels between them.
        g.fillRoundedRectangle(area.reduced(4.0f), 3.0f);
        drawFocusRing(g, area);
    }
    else
        g.fillRoundedRectangle(area, 4.0f);
}

void StompdeckLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(font);
    g.setColour(textColour);
    // A title set on the button replaces its text on screen, so the text can stay as it is while
    // the title changes.
    const auto title = button.getTitle();
    g.drawText(title.isNotEmpty() ? title : button.getButtonText(), button.getLocalBounds(),
               juce::Justification::centred, true);
}

void StompdeckLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                            float position, float startAngle, float endAngle,
                                            juce::Slider& slider)
{
    // A degenerate range gives no proportion; draw such a knob at its start.
    if (!std::isfinite(position))
        position = 0.0f;
    // Keeps the value arc, thumb and pointer within the track's two end angles.
    position = juce::jlimit(0.0f, 1.0f, position);

    // A margin of 5 pixels on each side takes 10 off the width and the height; jmax keeps a tiny
    // widget from getting a negative size.
    const float left = static_cast<float>(x) + 5.0f;
    const float top = static_cast<float>(y) + 5.0f;
    const float innerW = static_cast<float>(juce::jmax(0, width - 10));
    const float innerH = static_cast<float>(juce::jmax(0, height - 10));

    const float caption = juce::jmin(innerH, 20.0f);
    drawCaption(g, slider.getTitle(), {left, captionTopOf(slider, top), innerW, caption});

    // The knob starts 20 pixels below the caption and ends 10 above the inner bottom. At y 0 and
    // height 130, top is 5, innerH 120 and caption 20, so the area runs from 45 to 115, 70 high.
    const juce::Rectangle<float> knobArea(
        left, top + caption + 20.0f, innerW,
        juce::jmax(0.0f, juce::jmax(0.0f, innerH - caption - 10.0f) - 20.0f));
    const auto centre = knobArea.getCentre();
    const float radius = juce::jmin(knobArea.getWidth(), knobArea.getHeight()) / 2.0f;
    const float lineWidth = juce::jmin(radius / 2.0f, 4.0f);
    // A stroke is centred on its path, so the arc is pulled in by half its width to stay inside
    // the area. A radius of 35 gives a line of 4 and an arc radius of 33.
    const float arcRadius = radius - lineWidth / 2.0f;

    // The side of the square whose corners touch the arc: an arc radius of 33 gives about 46.7.
    // The face and the pointer both fill this square.
    const float side = arcRadius * juce::MathConstants<float>::sqrt2;
    const auto square = juce::Rectangle<float>(side, side).withCentre(centre);
    g.setColour(fillDark);
    g.fillEllipse(square);
    // With no room left the side is 0, and there is nothing to scale the picture to.
    if (side > 0.0f)
    {
        const auto face = knobFace();
        g.drawImage(face, static_cast<int>(square.getX()), static_cast<int>(square.getY()),
                    static_cast<int>(square.getWidth()), static_cast<int>(square.getHeight()), 0, 0,
                    face.getWidth(), face.getHeight());
    }

    juce::Path track;
    // The framework measures these angles clockwise from the top, in radians.
    track.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour(fillDark);
    g.strokePath(track, trackStroke(lineWidth));

    // The face and the empty track stay, but the arc, thumb and pointer would each claim a value,
    // so they are left out.
    if (isValueUnknown(slider))
        return;
    const float valueAngle = startAngle + position * (endAngle - startAngle);
    // A disabled knob loses only its amber arc; the thumb and pointer still show where it stands.
    if (slider.isEnabled())
    {
        juce::Path value;
        value.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, valueAngle, true);
        g.setColour(amber);
        g.strokePath(value, trackStroke(lineWidth));
    }

    // cos and sin measure from the right-hand side, not the top, hence the quarter turn taken off:
    // a valueAngle of 0 puts the thumb straight above the centre.
    const juce::Point<float> thumb(
        centre.x + arcRadius * std::cos(valueAngle - juce::MathConstants<float>::halfPi),
        centre.y + arcRadius * std::sin(valueAngle - juce::MathConstants<float>::halfPi));
    g.setColour(amberLight);
    g.fillEllipse(juce::Rectangle<float>(2.0f * lineWidth, 2.0f * lineWidth).withCentre(thumb));

    if (side > 0.0f)
    {
        // The pointer is turned about the knob's centre by the same angle as the thumb. The saved
        // state undoes the rotation, which would otherwise tilt whatever is painted next.
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::rotation(valueAngle, centre.x, centre.y));
        g.drawImage(knobPointer(), square, juce::RectanglePlacement::stretchToFit);
    }
}

void StompdeckLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int, int, float position, float,
                                            float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto bounds = slider.getLocalBounds().toFloat();
    const float left = bounds.getX() + 5.0f;
    const float top = bounds.getY() + 5.0f;
    const float innerW = juce::jmax(0.0f, bounds.getWidth() - 10.0f);
    const float innerH = juce::jmax(0.0f, bounds.getHeight() - 10.0f);
    const bool vertical = slider.isVertical();

    drawCaption(g, slider.getTitle(), {left, captionTopOf(slider, top), innerW, juce::jmin(innerH, 20.0f)});

    // A bar is a plain fill up to the value, with neither track nor thumb, so it is finished here.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        g.setColour(slider.findColour(juce::Slider::trackColourId));
        // position is a pixel coordinate, and the fill reaches from it down to the inner bottom.
        // At height 110, top is 5 and innerH 100, so a position of 40 gives a fill 65 high that
        // ends at 105.
        if (vertical)
            g.fillRect(juce::Rectangle<float>(left + 0.5f, position, innerW - 1.0f, innerH - position + top));
        else
            g.fillRect(juce::Rectangle<float>(left, top + 0.5f, position - left, innerH - 1.0f));
        return;
    }

    // A quarter of the inner size across the track, at most 6: 16 gives 4, and from 24 up it stays
    // 6.
    const float trackWidth = juce::jmin(0.25f * (vertical ? innerW : innerH), 6.0f);
    juce::Point<float> start, end, value;
    if (vertical)
    {
        const float cx = left + innerW / 2.0f;
        // start is the lower end, because the filled part is drawn from start to the value and has
        // to grow upwards. At height 110 the track runs from 75 up to 35.
        start = {cx, top + innerH - 30.0f};
        end = {cx, top + 30.0f};
        // The value point's own scale; a slider with no inner height has none.
        value = {cx, innerH > 0.0f ? position / innerH * (innerH - 30.0f) + 25.0f : top};
    }
    else
    {
        const float cy = top + innerH / 2.0f;
        start = {left, cy};
        end = {left + innerW, cy};
        value = {position, cy};
    }

    juce::Path track;
    track.startNewSubPath(start);
    track.lineTo(end);
    g.setColour(fillDark);
    g.strokePath(track, trackStroke(trackWidth));
    // An unknown value leaves the bare track, without fill or thumb.
    if (isValueUnknown(slider))
        return;

    juce::Path filled;
    filled.startNewSubPath(start);
    filled.lineTo(value);
    g.setColour(amber);
    g.strokePath(filled, trackStroke(trackWidth));
    g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre(value));
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white. The order of the two
// colours does not matter, and alpha is ignored, so the result holds for opaque colours.
double StompdeckLookAndFeel::contrastRatio(juce::Colour a, juce::Colour b)
{
    const auto luminance = [](juce::Colour c)
    {
        const auto linear = [](juce::uint8 channel)
        {
            const double v = channel / 255.0;
            // Undoes the sRGB curve, since luminance adds up only in linear light: a channel of
            // 128 becomes about 0.216, not 0.5.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 on both sides also keeps the division defined when the darker colour is black:
    // white on black is 1.05 / 0.05 = 21.
    return (juce::jmax(la, lb) + 0.05) / (juce::jmin(la, lb) + 0.05);
}

// Each row names a place, its text colour and the background behind it. The draw methods do not
// read this table, so a colour changed in one of them has to be changed here as well.
std::vector<StompdeckLookAndFeel::TextPair> StompdeckLookAndFeel::textPairs()
{
    return {
        {"captions and page names on the editor", text, fillMid},
        {"lamp and foot-switch captions on the editor", white, fillMid},
        {"values and the model's name on the editor", amber, fillMid},
        {"a switch's other position", switchLabelOff, fillMid},
        {"a list's entry", amber, black},
        {"a list's caption while nothing is chosen", placeholderText, black},
        {"a button's text", buttonText, amber},
        {"a highlighted button's text", buttonText, amberLight},
        {"pattern labels and step numbers", text, fillLight},
        {"pattern tips", tipText, fillLight},
        {"the hovered step", amber, fillLight},
        {"the footer's version", footerText, black},
        {"the footer's state", amber, fillLight},
        {"dialogs", text, fillDark},
    };
}

void StompdeckLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box,
                                                               juce::Label& label)
{
    const auto font = getLabelFont(label);
    g.setFont(font);
    g.setColour(placeholderText);
    // The same border and font as the label's own text, so the placeholder sits where a chosen
    // entry would.
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // Allows as many lines as fit, but at least one: an area 40 high with a font height of 15
    // gives 2.
    g.drawFittedText(box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                     juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
                     label.getMinimumHorizontalScale());
}

void StompdeckLookAndFeel::showFocusRing(juce::Button& button)
{
    // drawButtonBackground draws the ring only for a focused button that carries this flag, so
    // other buttons keep their full fill.
    button.getProperties().set(focusRingProperty, true);
    // Without this a click would focus the button and leave the ring showing after mouse use.
    button.setMouseClickGrabsKeyboardFocus(false);
}

void StompdeckLookAndFeel::drawFocusRing(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(amber);
    // Pulled in by half the line's width of 2, so that the stroke is not cut off at the widget's
    // edge.
    g.drawRoundedRectangle(area.reduced(1.0f), 6.0f, 2.0f);
}

juce::Label* StompdeckLookAndFeel::createSliderTextBox(juce::Slider&)
{
    // The slider that asked for the text box takes ownership of it.
    auto* label = new juce::Label();
    label->setJustificationType(juce::Justification::centred);
    label->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
    label->setColour(juce::Label::textColourId, amber);
    label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentWhite);
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The label passes its explicit colours on to the editor it opens, so typing a value keeps the
    // look of the label.
    label->setColour(juce::TextEditor::textColourId, amber);
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    label->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The cast selects the overload that takes 0 to 255, where 64 is about a quarter opaque; the
    // float overload expects 0 to 1.
    label->setColour(juce::TextEditor::highlightColourId, amber.withAlpha(static_cast<juce::uint8>(64)));
    return label;
}

void StompdeckLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                        int buttonX, int buttonY, int buttonW, int buttonH,
                                        juce::ComboBox& box)
{
    g.setColour(juce::Colours::black);
    g.fillRect(0, 0, width, height);
    // true also counts focus held by a child, such as the box's text label.
    if (box.hasKeyboardFocus(true))
        drawFocusRing(g, juce::Rectangle<int>(width, height).toFloat());

    g.setColour(isButtonDown ? amber : juce::Colours::white);
    const float cx = static_cast<float>(buttonX + buttonW / 2);
    const float cy = static_cast<float>(buttonY + buttonH / 2);
    // With a thickness of 0 only the arrowheads show, one up and one down from the centre. For a
    // button at y 0 and 30 high, cy is 15 and the tips are at 6 and 24.
    g.drawArrow({cx, cy - 1.0f, cx, 6.0f}, 0.0f, 8.0f, 20.0f);
    g.drawArrow({cx, cy + 1.0f, cx, static_cast<float>(buttonH - 6)}, 0.0f, 8.0f, 20.0f);
}

void StompdeckLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Leaves 6 pixels on the left and 30 on the right for the arrows: a box 100 wide gets a label
    // from 6 to 70.
    label.setBounds(6, 0, juce::jmax(0, box.getWidth() - 36), box.getHeight());
    label.setFont(getComboBoxFont(box));
}

void StompdeckLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(juce::Colours::black);
    g.fillRect(0, 0, width, height);
}

void StompdeckLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool, bool isHighlighted, bool isTicked, bool,
                                             const juce::String& itemText, const juce::String&,
                                             const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
        return;
    // The ticked entry is marked by its colour alone; no tick is drawn, so it looks the same as
    // the highlighted one.
    g.setColour(isHighlighted || isTicked ? amber : juce::Colours::white);
    g.setFont(getPopupMenuFont());
    const auto textArea = area.withX(area.getX() + 10).withWidth(juce::jmax(0, area.getWidth() - 20));
    g.drawText(itemText, textArea, juce::Justification::centredLeft, true);
}

void StompdeckLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int, int, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool, bool)
{
    g.setColour(amber);
    // Only the thumb is drawn, with no track behind it. Half the bar's thickness as corner radius
    // gives it round ends.
    if (isScrollbarVertical)
        g.fillRoundedRectangle(juce::Rectangle<int>(0, thumbStartPosition, width, thumbSize).toFloat(),
                               static_cast<float>(width / 2));
    else
        g.fillRoundedRectangle(juce::Rectangle<int>(thumbStartPosition, 0, thumbSize, height).toFloat(),
                               static_cast<float>(height / 2));
}

juce::Rectangle<float> StompdeckLookAndFeel::logoArea(bool fullScreen)
{
    // In a normal window the logo starts at 96, clear of the title buttons, the last of which ends
    // at 74. Full screen hides those buttons, so the logo moves to 22, where the first one was.
    return {fullScreen ? 22.0f : 96.0f, 13.0f, 135.29f, 29.63f};
}

void StompdeckLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                      int h, int, int, const juce::Image*, bool)
{
    g.setColour(juce::Colours::black);
    g.fillRect(0, 0, w, h);
    const auto area = logoArea(window.isFullScreen());
    g.drawImage(logo(), area, juce::RectanglePlacement::stretchToFit);
    // The logo says the application's name; what the window's name adds ("(demo)") follows it.
    if (const auto extra = titleAfterLogo(window.getName()); extra.isNotEmpty())
    {
        g.setColour(white);
        g.setFont(juce::Font(16.0f));
        // Starts 10 pixels after the logo; a text wider than 200 pixels is shortened with an
        // ellipsis.
        g.drawText(extra, area.withX(area.getRight() + 10.0f).withWidth(200.0f),
                   juce::Justification::centredLeft, true);
    }
}

juce::String StompdeckLookAndFeel::titleAfterLogo(const juce::String& windowName)
{
    // 9 is the length of "Stompdeck": "Stompdeck (demo)" gives "(demo)", the bare name gives an
    // empty string and nothing is drawn, and a name that starts otherwise is kept whole.
    return windowName.startsWith("Stompdeck") ? windowName.substring(9).trim() : windowName.trim();
}

void StompdeckLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow& window, int, int, int, int,
                                                         juce::Button* minimiseButton,
                                                         juce::Button* maximiseButton,
                                                         juce::Button* closeButton, bool)
{
    // Full screen puts them left of the window's edge, out of sight.
    const bool hidden = window.isFullScreen();
    const auto place = [hidden](juce::Button* button, int x)
    {
        // A window may lack some of its buttons, and those arrive as null.
        if (button != nullptr)
            button->setBounds(hidden ? -36 : x, 21, 12, 12);
    };
    // Buttons are 12 wide and 20 apart. logoArea relies on these positions, so moving or adding a
    // button means checking the logo's left edge too.
    place(closeButton, 22);
    place(minimiseButton, 42);
    place(maximiseButton, 62);
}

juce::Button* StompdeckLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // The window that asked for the button takes ownership of it.
    return new TitleBarButton(buttonType);
}

StompdeckLookAndFeel::TitleBarButton::TitleBarButton(int buttonType)
    : juce::Button("titleButton"), type(buttonType)
{
}

void StompdeckLookAndFeel::TitleBarButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                       bool)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    switch (type)
    {
    case juce::DocumentWindow::closeButton:
        g.setColour(titleClose);
        break;
    case juce::DocumentWindow::maximiseButton:
        g.setColour(titleMaximise);
        break;
    case juce::DocumentWindow::minimiseButton:
        g.setColour(titleMinimise);
        break;
    // An unknown type draws nothing and leaves here, so the default of the second switch can only
    // mean the minimise button.
    default:
        return;
    }
    g.fillEllipse(0.0f, 0.0f, w, h);
    // The symbol appears only while the mouse is over the button; otherwise it is a plain coloured
    // disc.
    if (!shouldDrawButtonAsHighlighted)
        return;

    g.setColour(juce::Colours::black);
    switch (type)
    {
    case juce::DocumentWindow::closeButton:
        g.drawLine(3.0f, 3.0f, w - 3.0f, h - 3.0f, 1.0f);
        g.drawLine(w - 3.0f, 3.0f, 3.0f, h - 3.0f, 1.0f);
        break;
    case juce::DocumentWindow::maximiseButton:
    {
        const juce::Point<float> centre(w / 2.0f, h / 2.0f);
        // Moves the two arrows' starting points slightly apart. At 12 by 12 the centre is 6, so
        // one runs from 5.75 to 3 and the other from 6.25 to 9.
        const juce::Point<float> nudge(0.25f, 0.25f);
        g.drawArrow({centre - nudge, {3.0f, 3.0f}}, 0.0f, w / 2.0f, w / 2.8f);
        g.drawArrow({centre + nudge, {w - 3.0f, h - 3.0f}}, 0.0f, w / 2.0f, w / 2.8f);
        break;
    }
    default:
        g.drawLine(3.0f, h / 2.0f, w - 3.0f, h / 2.0f, 1.0f);
        break;
    }
}

void StompdeckLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                           double progress, const juce::String& textToShow)
{
    // The framework draws the bar with an empty text, because the text is drawn below in two
    // colours.
    juce::LookAndFeel_V4::drawProgressBar(g, bar, width, height, progress, {});
    if (textToShow.isEmpty())
        return;
    // A progress outside 0 to 1 means the amount is unknown. The split is then 0 and the whole
    // text takes the light colour.
    const bool determinate = progress >= 0.0 && progress <= 1.0;
    const int split = determinate ? juce::roundToInt(width * progress) : 0;
    g.setFont(static_cast<float>(height) * 0.6f);
    // Draws the same text twice in the same place, clipped to either side of the split: dark over
    // the amber fill, light over the rest. A bar 200 wide at 0.25 splits at 50, even in the middle
    // of a letter.
    for (const bool overFill : {true, false})
    {
        // Restores the clip after each pass; otherwise the second region would be cut down to the
        // first, with which it shares nothing.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(overFill ? juce::Rectangle<int>(0, 0, split, height)
                                    : juce::Rectangle<int>(split, 0, width - split, height));
        g.setColour(overFill ? buttonText : text);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
