#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Stompdeck
{
// The look of the About window and the application update dialog: amber buttons and a black
// title bar with one round close button on the left. Its colours are the palette's.
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static const juce::Colour& background;
    static const juce::Colour& buttonFill;
    static const juce::Colour& buttonFillActive; // mouse over or pressed
    static const juce::Colour& buttonText;
    static const juce::Colour& titleBar;
    static const juce::Colour& titleText;
    static const juce::Colour& closeFill;
    static const juce::Colour& closeCross;

    // The colour argument is ignored: every button is amber.
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    // A close button whatever the type asked for; the dialogs have no other title-bar buttons.
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int x, int y, int w, int h,
                                       juce::Button* minimise, juce::Button* maximise, juce::Button* close,
                                       bool onLeft) override;
};

// Red dot that shows a cross while the mouse is over it.
class CloseButton : public juce::Button
{
public:
    CloseButton();

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace Stompdeck
