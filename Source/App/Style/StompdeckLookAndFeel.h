#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The application's dark, amber-accented look.
class StompdeckLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // JUCE components do not own the look-and-feel set on them. An instance has to outlive its
    // users, or be unset from them first.
    StompdeckLookAndFeel();

    // The embedded Open Sans faces, made once; other look-and-feels use them too.
    static juce::Typeface::Ptr regularTypeface();
    // The result is a counted reference, so a caller may keep it and must not delete it.
    static juce::Typeface::Ptr boldTypeface();

    // The default sans-serif font is the embedded one, so text looks the same on every system.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    // A list's caption, shown while nothing is chosen, in a colour that stays readable on black.
    void drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box,
                                             juce::Label& label) override;

    // The button rectangle JUCE passes is what lies right of the label, so positionComboBoxText
    // also decides where the arrow area begins.
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    // icon and textColour are null for an item that has no icon or colour of its own.
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    // The thumb's start and size are pixels along the bar's direction: vertical for an upright
    // bar, horizontal otherwise.
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;

    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    // A button the window's style leaves out arrives as null, so each pointer needs a check before
    // use.
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                       int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                       bool positionTitleBarButtonsOnLeft) override;
    // The window takes ownership of the returned button.
    juce::Button* createDocumentWindowButton(int buttonType) override;
    // The bar of the framework, with its text dark over the fill and light beside it.
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& textToShow) override;

    // A round title-bar button; type uses the framework's numbering (1 minimise, 2 maximise, 4 close).
    class TitleBarButton : public juce::Button
    {
    public:
        explicit TitleBarButton(int buttonType);

        int getType() const { return type; }
        void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    private:
        // Only a getter is public, so outside code cannot turn one kind of button into another.
        int type;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TitleBarButton)
    };

    // The keyboard focus ring, in the accent colour, just inside area.
    static void drawFocusRing(juce::Graphics& g, juce::Rectangle<float> area);
    // Gives a button the focus ring while it has the keyboard focus, and keeps a mouse click from
    // giving it the focus (so the ring means the keyboard is there).
    static void showFocusRing(juce::Button& button);
    static const juce::Identifier focusRingProperty;
    // The property of a slider that moves its caption's top (in the slider), so that the captions
    // of one row share one line; absent, the caption sits at the top.
    static const juce::Identifier captionTopProperty;

    // The contrast ratio of two opaque colours by relative luminance: 1 (the same) to 21.
    static double contrastRatio(juce::Colour a, juce::Colour b);
    // Each text colour of the screens with the background it is drawn on.
    struct TextPair
    {
        const char* where;
        juce::Colour text;
        juce::Colour background;
    };
    static std::vector<TextPair> textPairs();
    // What text needs against its background to be read at a glance.
    static constexpr double minimumContrast = 4.5;

    // Where the logo goes in the title bar, in the window's normal and full-screen states.
    static juce::Rectangle<float> logoArea(bool fullScreen);
    // The part of a window's name that the title bar writes after the logo.
    static juce::String titleAfterLogo(const juce::String& windowName);

    // A control whose value is not known (never sent to the pedal, nor heard from it) carries this
    // property and shows no value: its text reads unknownValueText, a knob has no arc.
    static constexpr const char* valueUnknownProperty = "valueUnknown";
    static bool isValueUnknown(const juce::Component& control)
    {
        return static_cast<bool>(control.getProperties()[valueUnknownProperty]);
    }
    static juce::String unknownValueText() { return juce::String::fromUTF8("\xe2\x80\x93"); }

    static const juce::Colour amber;
    static const juce::Colour amberLight;
    static const juce::Colour text;
    static const juce::Colour fillDark;
    static const juce::Colour fillMid;
    static const juce::Colour fillLight;
    static const juce::Colour divider;
    static const juce::Colour buttonText;
    static const juce::Colour buttonDisabled;
    // Gradients and marks of particular screens.
    static const juce::Colour menuLeft;
    static const juce::Colour menuRight;
    static const juce::Colour pageEdge;
    static const juce::Colour carouselCentre;
    static const juce::Colour carouselCorner;
    static const juce::Colour dotInactive;
    static const juce::Colour footerText;
    static const juce::Colour tipText;
    static const juce::Colour stepFill;
    // Parameter widgets.
    static const juce::Colour switchLabelOff;
    static const juce::Colour placeholderText;
    static const juce::Colour kickRimLight;
    static const juce::Colour kickRimDark;
    static const juce::Colour kickCap;
    static const juce::Colour kickShadow;
    static const juce::Colour kickCentreInner;
    static const juce::Colour kickCentreOuter;
    static const juce::Colour kickCentreInnerDown;
    static const juce::Colour kickCentreOuterDown;
    static const juce::Colour lampGrey;
    static const juce::Colour lampWhite;
    static const juce::Colour lampRed;
    static const juce::Colour lampOrange;
    static const juce::Colour lampBlue;
    static const juce::Colour lampGreen;
    // Title-bar buttons.
    static const juce::Colour titleClose;
    static const juce::Colour titleMaximise;
    static const juce::Colour titleMinimise;
    // Plain black and white: the dialogs' title bars, the carousel's footer.
    static const juce::Colour black;
    static const juce::Colour white;

private:
    juce::Font font;
    juce::Colour textColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckLookAndFeel)
};
