#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Style/DialogWindowBase.h"
#include "Style/SafeLinkButton.h"

#include <functional>

namespace Stompdeck
{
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
