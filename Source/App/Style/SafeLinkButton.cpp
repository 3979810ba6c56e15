/*
 * Checks an address when it is set and opens it only on a click, so the check, the visibility and
 * the stored address have to change together in one place.
 */
#include "Style/SafeLinkButton.h"

#include "Controller/CoreController.h"
#include "Firmware/SafeLink.h"
#include "Style/Dialogs.h"

SafeLinkButton::SafeLinkButton(const juce::String& text, const juce::String& url)
    : juce::HyperlinkButton(text, {})
{
    setLink(text, url);
}

void SafeLinkButton::setLink(const juce::String& text, const juce::String& url)
{
    setButtonText(text);
    const bool allowed = Stompdeck::isOpenableLink(url);
    // Cleared as well as hidden, so a click triggered from code on a refused link opens nothing.
    address = allowed ? url : juce::String();
    setURL(allowed ? juce::URL(url) : juce::URL());
    setVisible(allowed);
    if (!allowed)
        CoreController::getInstance()->writeToLog(
            "Link \"" + text +
            "\" hidden: not an https address (or http to this computer): " + Stompdeck::linkForLog(url));
}

void SafeLinkButton::clicked()
{
    // Never the framework's launcher, which hands the address to a shell.
    if (address.isNotEmpty())
        Stompdeck::Dialogs::get().openLink(address);
}
