#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Screens/SafeLinkButton.h"

#include <functional>

namespace Stompdeck
{
// The look of the About window and the application update dialog: amber buttons and a black
// title bar with one round close button on the left.
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static const juce::Colour background;
    static const juce::Colour buttonFill;
    static const juce::Colour buttonFillActive; // mouse over or pressed
    static const juce::Colour buttonText;
    static const juce::Colour titleBar;
    static const juce::Colour titleText;
    static const juce::Colour closeFill;
    static const juce::Colour closeCross;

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

// Name, version, build date, copyright, the update check and a link to the maker's site.
class AboutComponent : public juce::Component
{
public:
    // Links to the maker's site from the current cloud settings.
    AboutComponent();
    explicit AboutComponent(const juce::URL& makerSite);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Runs when "Check for update" is clicked; nothing happens while it is empty.
    std::function<void()> onCheckForUpdate;

    // "26 Nov 2025": day without leading zero, English month abbreviation, four-digit year,
    // whatever the locale.
    static juce::String formatBuildDate(juce::Time date);
    // The running cloud client's setting, else the one the settings file and environment give.
    static juce::URL currentMakerSite();

    // Under the copyright line: the terms the program is distributed under (its LICENSE file).
    static constexpr const char* licenceText =
        "Free software under the GNU General Public License, version 3 or later.";

private:
    juce::Label titleLabel{"title", "Stompdeck"};
    juce::Label versionLabel{"version"};
    juce::Label copyrightLabel{"copyright"};
    juce::Label licenceLabel{"licence", licenceText};
    juce::TextButton updateButton{"Check for update"};
    SafeLinkButton link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutComponent)
};

// The application's small dialogs: title bar of 30 with the close button at the left (with it on
// the right the framework leaves the title only the space before it), 500 x 300, not resizable,
// their own look. Closing (close button or escape) deletes the window exactly once: by the modal
// manager when it is modal, by itself otherwise.
class DialogWindowBase : public juce::DialogWindow
{
public:
    DialogWindowBase(const juce::String& title, juce::Component* content);
    ~DialogWindowBase() override;

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

protected:
    // Runs once, before the window hides.
    virtual void aboutToClose() {}

private:
    DialogLookAndFeel lookAndFeel;
    // Set by the first close, so a second request (say escape, then the close button's shortcut)
    // does nothing while the modal manager's deletion is pending.
    bool closing = false;
};

// The About dialog. Closing it (close button or escape) hides it and deletes it exactly once:
// while modal, by ending the modal state (which must have been entered with deleteWhenDismissed,
// as open() does) so the modal manager deletes it; otherwise by deleting itself at once.
class AboutWindow : public DialogWindowBase
{
public:
    AboutWindow();

    // Shows a new About window modally with the keyboard focus; it deletes itself when dismissed.
    static void open();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutWindow)
};
} // namespace Stompdeck
