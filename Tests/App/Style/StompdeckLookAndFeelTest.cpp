/*
 * Checks the application's look by drawing into images in memory and reading pixels back, and by
 * comparing the typefaces, bounds and colours it hands out. Most drawing tests call a draw method
 * directly with fixed sizes, so the expected pixels follow from arithmetic; some go through a real
 * component to cover the path from its state to the look. blankImage supplies a background that
 * the drawing should cover or leave alone, nearColour allows for smoothed edges, and countPixels
 * asks whether something was drawn in an area. A look set on a component or as the default is
 * taken off again before the test ends.
 */
#include "Style/StompdeckLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Text in the default font is drawn with the embedded Open Sans, bold with its bold face; a font
// asked for by name gets the face the framework would give it.
TEST(StompdeckLookAndFeel, DefaultFontIsTheEmbeddedFaceOfTheRightWeight)
{
    struct Case
    {
        const char* what;
        juce::Font font;
        const char* embeddedStyle; // nullptr: not ours
    };
    // Bold italic expects the plain Bold face: asking for italic must not lead away from the
    // embedded fonts.
    const Case cases[] = {
        {"plain", juce::Font(16.0f), "Regular"},
        {"bold", juce::Font(16.0f, juce::Font::bold), "Bold"},
        {"bold italic", juce::Font(16.0f, juce::Font::bold | juce::Font::italic), "Bold"},
        {"monospaced", juce::Font(juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain),
         nullptr},
    };

    StompdeckLookAndFeel lookAndFeel;
    // The framework's own look is the reference for named fonts, so the test does not depend on
    // which monospaced font the machine has.
    juce::LookAndFeel_V4 framework;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto face = lookAndFeel.getTypefaceForFont(c.font);
        ASSERT_NE(face, nullptr);
        if (c.embeddedStyle != nullptr)
        {
            EXPECT_EQ(face->getName(), "Open Sans");
            EXPECT_EQ(face->getStyle(), c.embeddedStyle);
        }
        else
        {
            EXPECT_EQ(face->getName(), framework.getTypefaceForFont(c.font)->getName());
        }
    }
}

TEST(StompdeckLookAndFeel, EmbeddedFacesAreMadeOnce)
{
    // The pointers are compared, not the names: two calls must give the very same object, and the
    // two weights different ones.
    EXPECT_EQ(StompdeckLookAndFeel::regularTypeface().get(), StompdeckLookAndFeel::regularTypeface().get());
    EXPECT_EQ(StompdeckLookAndFeel::boldTypeface().get(), StompdeckLookAndFeel::boldTypeface().get());
    EXPECT_NE(StompdeckLookAndFeel::regularTypeface().get(), StompdeckLookAndFeel::boldTypeface().get());
}

namespace
{
// Compares channel by channel and ignores alpha. With the default tolerance of 6, a red of 128
// matches 134 but not 135.
bool nearColour(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// The image has no alpha channel, so whatever is drawn half transparent is mixed with this
// background and shows up in the pixels.
juce::Image blankImage(int w, int h, juce::Colour background)
{
    juce::Image image(juce::Image::RGB, w, h, true);
    juce::Graphics(image).fillAll(background);
    return image;
}

// The right and bottom edges are exclusive: {50, 85, 20, 20} reads x 50 to 69 and y 85 to 104.
// Keep the area inside the image, since pixels outside it read as transparent black and would be
// tested too.
int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                const std::function<bool(juce::Colour)>& test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}
} // namespace

TEST(StompdeckLookAndFeel, ButtonsAreAmberLighterUnderTheMouseAndGreyWhenDisabledWhateverTheMouseDoes)
{
    // Each mouse state occurs once enabled and once disabled. The three disabled rows share one
    // grey, which shows that being disabled wins over the mouse.
    const struct
    {
        bool enabled;
        juce::Button::ButtonState state;
        juce::Colour fill;
    } rows[] = {
        {true, juce::Button::buttonNormal, StompdeckLookAndFeel::amber},
        {true, juce::Button::buttonOver, StompdeckLookAndFeel::amberLight},
        {true, juce::Button::buttonDown, StompdeckLookAndFeel::amberLight},
        {false, juce::Button::buttonNormal, juce::Colour(128, 128, 128)},
        {false, juce::Button::buttonOver, juce::Colour(128, 128, 128)},
        {false, juce::Button::buttonDown, juce::Colour(128, 128, 128)},
    };
    StompdeckLookAndFeel lookAndFeel;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.enabled ? "enabled " : "disabled ") +
                     juce::String(static_cast<int>(row.state)));
        juce::TextButton button;
        button.setLookAndFeel(&lookAndFeel);
        // The button's own colour is not used.
        button.setColour(juce::TextButton::buttonColourId, juce::Colours::blue);
        button.setSize(100, 30);
        button.setEnabled(row.enabled);
        // Set after setEnabled(), because a change of enablement makes the button work out its
        // state anew and would undo this one.
        button.setState(row.state);
        auto image = blankImage(100, 30, juce::Colours::black);
        juce::Graphics g(image);
        // Painting through the component, rather than calling the look, also checks that the
        // button passes its enablement and mouse state on.
        button.paintEntireComponent(g, true);
        button.setLookAndFeel(nullptr);

        // Halfway down and 5 pixels in, the point is clear of the rounded corners, so the fill
        // must match almost exactly.
        EXPECT_TRUE(nearColour(image.getPixelAt(5, 15), row.fill, 1))
            << image.getPixelAt(5, 15).toDisplayString(false);
        // A square corner would show the fill, for example grey 128, far beyond the tolerance of
        // 40 that allows for a smoothed edge.
        EXPECT_TRUE(nearColour(image.getPixelAt(0, 0), juce::Colours::black, 40)) << "corners are rounded";
    }
}

TEST(StompdeckLookAndFeel, ButtonTextIsTheTitleWhenThereIsOneElseTheButtonText)
{
    StompdeckLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    // Draws the text alone on a plain amber image, without the button's background, so two
    // pictures differ only if their texts do.
    const auto render = [&](const juce::String& title, const juce::String& text)
    {
        juce::TextButton button(text);
        button.setTitle(title);
        button.setSize(100, 30);
        auto image = blankImage(100, 30, StompdeckLookAndFeel::amber);
        juce::Graphics g(image);
        lookAndFeel.drawButtonText(g, button, false, false);
        return image;
    };
    const auto same = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };

    // Comparing whole pictures avoids fixing any glyph's pixels: title EXPORT over text export
    // must look like an untitled button reading EXPORT, and unlike one reading export.
    const auto titled = render("EXPORT", "export");
    EXPECT_TRUE(same(titled, render("", "EXPORT")));
    EXPECT_FALSE(same(titled, render("", "export")));
    // Dark text on the amber button (thin strokes: mostly partly covered pixels).
    EXPECT_GT(countPixels(titled, titled.getBounds(), [](juce::Colour c) { return c.getRed() < 120; }), 20);
    // The default look is shared by the whole process, so it goes back to the framework's own
    // before the local one is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// A knob 120 by 160 at the origin: caption above, knob area (5, 45, 110, 100), so the knob centre
// is (60, 95), its arc radius 48 and its stroke 4 wide.
TEST(StompdeckLookAndFeel, RotarySliderShowsTheValueArcOnlyWhenEnabledAndTheThumbAlways)
{
    StompdeckLookAndFeel lookAndFeel;
    // Angles run clockwise from straight up. The arc goes from 216 degrees to 504, which is 144 on
    // the next turn, leaving a gap of 72 degrees at the bottom. Value 0.5 lies at 1.2 + 0.5 * 1.6
    // = 2.0 pi, straight up.
    const float start = juce::MathConstants<float>::pi * 1.2f;
    const float end = juce::MathConstants<float>::pi * 2.8f;
    // Sine gives x and minus cosine gives y, because angle 0 points up and y grows downwards.
    // Angle 2 pi gives (60, 47), and 1.6 pi gives (14, 80) once the fractions are cut off.
    const auto onArc = [](float angle)
    { return juce::Point<float>(60.0f + 48.0f * std::sin(angle), 95.0f - 48.0f * std::cos(angle)).toInt(); };
    const auto valueArcPoint = onArc(juce::MathConstants<float>::pi * 1.6f);  // between start and value
    const auto trackOnlyPoint = onArc(juce::MathConstants<float>::pi * 2.4f); // between value and end
    const auto thumbPoint = onArc(juce::MathConstants<float>::twoPi);         // value 0.5: straight up

    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        juce::Slider slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
        slider.setEnabled(enabled);
        auto image = blankImage(120, 160, juce::Colours::blue);
        juce::Graphics g(image);
        lookAndFeel.drawRotarySlider(g, 0, 0, 120, 160, 0.5f, start, end, slider);

        // This point lies before the value, so it is amber when enabled. When disabled, the dark
        // track has to show there instead.
        EXPECT_TRUE(nearColour(image.getPixelAt(valueArcPoint.x, valueArcPoint.y),
                               enabled ? StompdeckLookAndFeel::amber : StompdeckLookAndFeel::fillDark))
            << image.getPixelAt(valueArcPoint.x, valueArcPoint.y).toDisplayString(false);
        EXPECT_TRUE(
            nearColour(image.getPixelAt(trackOnlyPoint.x, trackOnlyPoint.y), StompdeckLookAndFeel::fillDark));
        EXPECT_TRUE(
            nearColour(image.getPixelAt(thumbPoint.x, thumbPoint.y), StompdeckLookAndFeel::amberLight, 3))
            << image.getPixelAt(thumbPoint.x, thumbPoint.y).toDisplayString(false);
        // The knob face is drawn inside the arc, so nothing of the blue background is left there.
        EXPECT_EQ(countPixels(image, {50, 85, 20, 20}, [](juce::Colour c) { return c.getBlue() > 200; }), 0);
    }
}

TEST(StompdeckLookAndFeel, RotarySliderInATinyAreaDrawsWithoutFailing)
{
    StompdeckLookAndFeel lookAndFeel;
    // Sizes on both sides of 10 in each direction, an empty area, and one that does not start at
    // the origin, so that a wrong offset would show as well.
    const juce::Rectangle<int> areas[] = {
        {0, 0, 100, 9}, {0, 0, 9, 100}, {0, 0, 0, 0}, {3, 3, 5, 5}, {0, 0, 10, 10}};
    for (const auto& area : areas)
    {
        SCOPED_TRACE(area.toString());
        juce::Slider slider(juce::Slider::Rotary, juce::Slider::NoTextBox);
        slider.setTitle("CAPTION");
        auto image = blankImage(120, 120, juce::Colours::blue);
        juce::Graphics g(image);
        lookAndFeel.drawRotarySlider(g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0.5f,
                                     juce::MathConstants<float>::pi * 1.2f,
                                     juce::MathConstants<float>::pi * 2.8f, slider);
        // True for the heights 9, 0 and 5. The whole image is counted, so drawing outside the
        // given area is caught too. The areas of 9 by 100 and 10 by 10 may draw something and only
        // have to get through.
        if (area.getHeight() < 10)
        {
            // An empty caption and a knob of size 0: nothing shows.
            EXPECT_EQ(countPixels(image, image.getBounds(),
                                  [](juce::Colour c) { return c != juce::Colours::blue; }),
                      0);
        }
    }

    // The same through a real slider that is laid out that small, with a degenerate range.
    juce::Slider slider(juce::Slider::Rotary, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel(&lookAndFeel);
    // Both ends are equal, so the range has no length by which a value's proportion could be
    // worked out.
    slider.setRange(5.0, 5.0);
    // At 8 pixels high there is hardly room for the text box, let alone a knob. No pixel is
    // checked afterwards: the test is that painting completes.
    slider.setSize(60, 8);
    auto image = blankImage(60, 8, juce::Colours::blue);
    juce::Graphics g(image);
    slider.paintEntireComponent(g, true);
    slider.setLookAndFeel(nullptr);
}

TEST(StompdeckLookAndFeel, VerticalSliderFillsFromTheBottomToItsValue)
{
    StompdeckLookAndFeel lookAndFeel;
    juce::Slider slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setSize(70, 180); // inner 60 by 170 from (5, 5); track at x 35 from y 145 up to 35
    auto image = blankImage(70, 180, juce::Colours::blue);
    juce::Graphics g(image);
    const float position = 85.0f; // value point at 85 / 170 * 140 + 25 = 95
    // The slider's own value plays no part in the expectations: the position passed here decides
    // where the fill ends.
    lookAndFeel.drawLinearSlider(g, 0, 0, 70, 180, position, 0.0f, 0.0f, juce::Slider::LinearVertical,
                                 slider);

    // The track runs from y 145 up to 35 and the value sits at 95, so y 130 lies in the filled
    // part and y 50 in the empty one.
    EXPECT_TRUE(nearColour(image.getPixelAt(35, 130), StompdeckLookAndFeel::amber))
        << "filled below the value";
    EXPECT_TRUE(nearColour(image.getPixelAt(35, 50), StompdeckLookAndFeel::fillDark)) << "track above it";
    // A thumb 14 wide around x 35 reaches from 28 to 42, so x 40 is on it and x 44 is still
    // background.
    EXPECT_TRUE(nearColour(image.getPixelAt(40, 95), StompdeckLookAndFeel::amber)) << "a 14-wide thumb at 95";
    EXPECT_TRUE(nearColour(image.getPixelAt(44, 95), juce::Colours::blue)) << "no wider";
}

TEST(StompdeckLookAndFeel, ComboBoxTextSitsLeftOfTheArrowsAndMenusDrawNoSeparators)
{
    StompdeckLookAndFeel lookAndFeel;
    // The label starts at 6 and is 36 narrower than the box: 260 gives 224 and 36 gives 0. For 20
    // the result would be -16, which has to become 0 rather than a negative width.
    const struct
    {
        int width;
        juce::Rectangle<int> label;
    } rows[] = {{260, {6, 0, 224, 30}}, {36, {6, 0, 0, 30}}, {20, {6, 0, 0, 30}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.width);
        juce::ComboBox box;
        juce::Label label;
        box.setSize(row.width, 30);
        lookAndFeel.positionComboBoxText(box, label);
        EXPECT_EQ(label.getBounds(), row.label);
    }

    auto image = blankImage(100, 20, juce::Colours::blue);
    juce::Graphics g(image);
    // The first flag marks a separator; the next three make it active, highlighted and ticked.
    // Even so, not one pixel may change.
    lookAndFeel.drawPopupMenuItem(g, {0, 0, 100, 20}, true, true, true, true, false, "x", {}, nullptr,
                                  nullptr);
    EXPECT_EQ(countPixels(image, image.getBounds(), [](juce::Colour c) { return c != juce::Colours::blue; }),
              0);
}

TEST(StompdeckLookAndFeel, TitleBarButtonsAreRoundAndShowTheirSymbolOnlyUnderTheMouse)
{
    StompdeckLookAndFeel lookAndFeel;
    // symbolPixel is a point that the symbol covers in a 12 by 12 button: the centre for close and
    // minimise, but (4, 4) for maximise.
    const struct
    {
        int type;
        juce::Colour fill;
        juce::Point<int> symbolPixel;
    } rows[] = {
        {juce::DocumentWindow::closeButton, juce::Colour(255, 69, 0), {6, 6}},
        {juce::DocumentWindow::maximiseButton, juce::Colour(50, 205, 50), {4, 4}},
        {juce::DocumentWindow::minimiseButton, juce::Colour(255, 165, 0), {6, 6}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        // The look hands out a plain pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<juce::Button> button(lookAndFeel.createDocumentWindowButton(row.type));
        auto* titleButton = dynamic_cast<StompdeckLookAndFeel::TitleBarButton*>(button.get());
        ASSERT_NE(titleButton, nullptr);
        EXPECT_EQ(titleButton->getName(), "titleButton");
        EXPECT_EQ(titleButton->getType(), row.type);
        button->setSize(12, 12);

        for (bool highlighted : {false, true})
        {
            auto image = blankImage(12, 12, juce::Colours::blue);
            juce::Graphics g(image);
            // Being under the mouse is passed in as a flag, so no real pointer has to move.
            titleButton->paintButton(g, highlighted, false);
            const auto symbol = image.getPixelAt(row.symbolPixel.x, row.symbolPixel.y);
            // The middle of the top edge lies inside the circle and the corner outside it. Both
            // tolerances are wide because these pixels are near the smoothed rim.
            EXPECT_TRUE(nearColour(image.getPixelAt(6, 1), row.fill, 40)) << "filled round";
            EXPECT_TRUE(nearColour(image.getPixelAt(0, 0), juce::Colours::blue, 60)) << "not square";
            // Brightness is that of the strongest channel. The maximise green, 205 of 255, has
            // about 0.80, so its symbol must stay below 0.56. Without the mouse the same pixel
            // must be the bare fill.
            if (highlighted)
                EXPECT_LT(symbol.getBrightness(), row.fill.getBrightness() * 0.7f)
                    << symbol.toDisplayString(false);
            else
                EXPECT_TRUE(nearColour(symbol, row.fill, 1)) << symbol.toDisplayString(false);
        }
    }
}

TEST(StompdeckLookAndFeel, FullScreenMovesTheTitleBarButtonsOutOfSightAndTheLogoLeft)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display (run the tests under Xvfb)";

    StompdeckLookAndFeel lookAndFeel;
    // The window is a child of this component and not on the desktop, so full screen means filling
    // the parent, and no window manager takes part in the result.
    juce::Component desk;
    desk.setSize(1000, 700);
    juce::DocumentWindow window("Stompdeck", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel(&lookAndFeel);
    window.setTitleBarHeight(54);
    desk.addAndMakeVisible(window);
    window.setBounds(10, 10, 800, 500);

    for (bool fullScreen : {false, true})
    {
        SCOPED_TRACE(fullScreen ? "full screen" : "window");
        window.setFullScreen(fullScreen);
        ASSERT_EQ(window.isFullScreen(), fullScreen);

        // The buttons stand 20 apart, and y 21 centres their 12 pixels in the 54 high bar. In full
        // screen x is -36, so their right edge is at -24, beyond the window's left side.
        const struct
        {
            juce::Button* button;
            int x;
        } buttons[] = {{window.getCloseButton(), 22},
                       {window.getMinimiseButton(), 42},
                       {window.getMaximiseButton(), 62}};
        for (const auto& b : buttons)
        {
            ASSERT_NE(b.button, nullptr);
            EXPECT_EQ(b.button->getBounds(), juce::Rectangle<int>(fullScreen ? -36 : b.x, 21, 12, 12));
        }

        auto image = blankImage(400, 54, juce::Colours::blue);
        juce::Graphics g(image);
        lookAndFeel.drawDocumentWindowTitleBar(window, g, 400, 54, 0, 400, nullptr, true);
        // Strong red, fair green and little blue: neither the black bar, the blue background nor
        // white passes, so what is counted comes from the logo.
        const auto amberish = [](juce::Colour c)
        { return c.getRed() > 150 && c.getGreen() > 80 && c.getBlue() < 100; };
        // The first strip is where the buttons stand in a window and where the logo moves in full
        // screen; the second is the logo's place in a window. Each must hold amber in one mode and
        // none in the other.
        const int leftOfNormalLogo = countPixels(image, {22, 13, 74, 30}, amberish);
        const int normalLogo = countPixels(image, {158, 13, 73, 30}, amberish);
        EXPECT_EQ(leftOfNormalLogo > 0, fullScreen);
        EXPECT_EQ(normalLogo > 0, !fullScreen);
        // The image started out blue, so black in these rows also proves that the bar was painted
        // across its full width.
        EXPECT_EQ(
            countPixels(image, {0, 0, 400, 10}, [](juce::Colour c) { return c != juce::Colours::black; }), 0)
            << "black, no title text";
    }
    window.setLookAndFeel(nullptr);
}

// The demo's window says so in its title bar, after the logo; the plain application's says nothing more.
TEST(StompdeckLookAndFeel, TitleBarWritesWhatTheWindowsNameAddsToTheLogo)
{
    EXPECT_EQ(StompdeckLookAndFeel::titleAfterLogo("Stompdeck (demo)"), "(demo)");
    EXPECT_EQ(StompdeckLookAndFeel::titleAfterLogo("Stompdeck"), "");
    StompdeckLookAndFeel lookAndFeel;
    for (const char* name : {"Stompdeck", "Stompdeck (demo)"})
    {
        SCOPED_TRACE(name);
        juce::DocumentWindow window(name, juce::Colours::black, juce::DocumentWindow::allButtons, false);
        window.setLookAndFeel(&lookAndFeel);
        auto image = blankImage(500, 54, juce::Colours::blue);
        juce::Graphics g(image);
        lookAndFeel.drawDocumentWindowTitleBar(window, g, 500, 54, 0, 500, nullptr, true);
        const auto logo = StompdeckLookAndFeel::logoArea(false).toNearestInt();
        // The strip starts 5 pixels after the logo so that the logo's own edge is not counted.
        // Pure blue has full brightness, so a bar left unpainted here would count as text and fail
        // the plain name.
        const int written = countPixels(image, {logo.getRight() + 5, 13, 150, 30},
                                        [](juce::Colour c) { return c.getBrightness() > 0.6f; });
        EXPECT_EQ(written > 0, juce::String(name).contains("demo"));
        window.setLookAndFeel(nullptr);
    }
}

TEST(StompdeckPalette, EveryTextReadsAgainstItsBackground)
{
    // The measure itself: its two ends, and the switch label that was unreadable.
    EXPECT_NEAR(StompdeckLookAndFeel::contrastRatio(juce::Colours::black, juce::Colours::white), 21.0, 0.01);
    EXPECT_NEAR(StompdeckLookAndFeel::contrastRatio(juce::Colour(90, 90, 90), juce::Colour(90, 90, 90)), 1.0,
                1e-9);
    EXPECT_LT(StompdeckLookAndFeel::contrastRatio(juce::Colour(68, 68, 68), juce::Colour(35, 35, 35)), 1.8);

    // The pairs come from the look itself, so one added there is checked without a change here. A
    // failure names its place, and the loop goes on to the next pair.
    for (const auto& pair : StompdeckLookAndFeel::textPairs())
        EXPECT_GE(StompdeckLookAndFeel::contrastRatio(pair.text, pair.background),
                  StompdeckLookAndFeel::minimumContrast)
            << pair.where;
}
