/*
 * Gives dialogs a flat look: rounded one-colour buttons, a plain title bar and a round close
 * button near its left end. The colours refer to the main look's palette, so a change there shows
 * here too. The framework calls the look's methods to draw, create and place the parts, while
 * CloseButton paints itself.
 */
#include "Style/DialogLookAndFeel.h"

#include "Style/StompdeckLookAndFeel.h"

namespace Stompdeck
{
// References, bound before any code runs, so they never see a palette entry not yet made.
const juce::Colour& DialogLookAndFeel::background = StompdeckLookAndFeel::fillMid;
const juce::Colour& DialogLookAndFeel::buttonFill = StompdeckLookAndFeel::amber;
const juce::Colour& DialogLookAndFeel::buttonFillActive = StompdeckLookAndFeel::amberLight;
const juce::Colour& DialogLookAndFeel::buttonText = StompdeckLookAndFeel::buttonText;
const juce::Colour& DialogLookAndFeel::titleBar = StompdeckLookAndFeel::black;
const juce::Colour& DialogLookAndFeel::titleText = StompdeckLookAndFeel::white;
const juce::Colour& DialogLookAndFeel::closeFill = StompdeckLookAndFeel::titleClose;
const juce::Colour& DialogLookAndFeel::closeCross = StompdeckLookAndFeel::black;

void DialogLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // The colour passed in is ignored, so a colour set on a single button has no effect.
    g.setColour(highlighted || down ? buttonFillActive : buttonFill);
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), 4.0f);
}

void DialogLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A component title, when set, is shown in place of the button text.
    const auto title = button.getTitle();
    g.setFont(juce::Font(14.0f));
    g.setColour(buttonText);
    g.drawText(title.isNotEmpty() ? title : button.getButtonText(), button.getLocalBounds(),
               juce::Justification::centred, true);
}

void DialogLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                   int h, int titleSpaceX, int titleSpaceW,
                                                   const juce::Image*, bool)
{
    g.setColour(titleBar);
    g.fillRect(0, 0, w, h);
    g.setColour(titleText);
    // The text scales with the bar: a height of 30 gives a 18 point high font.
    g.setFont(juce::Font(0.6f * (float)h, juce::Font::bold));
    g.drawText(window.getName(), titleSpaceX, 0, titleSpaceW, h, juce::Justification::centredLeft, true);
}

juce::Button* DialogLookAndFeel::createDocumentWindowButton(int)
{
    // The requested kind is ignored and the window takes ownership. A window that also asked for
    // minimise or maximise would get further close-style buttons, which the method below leaves
    // unplaced.
    return new CloseButton();
}

void DialogLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow& window, int, int, int, int,
                                                      juce::Button*, juce::Button*, juce::Button* close, bool)
{
    // Null when the window has no close button. In full screen the 12 wide button spans -36 to
    // -24, out of sight beyond the left edge.
    if (close != nullptr)
        close->setBounds(window.isFullScreen() ? -36 : 22, 9, 12, 12);
}

CloseButton::CloseButton() : juce::Button("closeButton") {}

void CloseButton::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour(DialogLookAndFeel::closeFill);
    g.fillEllipse(0.0f, 0.0f, w, h);
    // The cross shows only under the mouse; otherwise the plain disc is enough.
    if (!highlighted)
        return;

    juce::Path cross;
    // Inset by 3 on each side: at 12 x 12 this stroke runs from (3, 3) to (9, 9).
    cross.addLineSegment({3.0f, 3.0f, w - 3.0f, h - 3.0f}, 1.0f);
    cross.addLineSegment({w - 3.0f, 3.0f, 3.0f, h - 3.0f}, 1.0f);
    g.setColour(DialogLookAndFeel::closeCross);
    g.fillPath(cross);
}
} // namespace Stompdeck
