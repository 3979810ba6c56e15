#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A link that opens only what the link rule allows, through the dialogs' launcher (no shell);
// any other address hides it, with a log line.
class SafeLinkButton : public juce::HyperlinkButton
{
public:
    SafeLinkButton(const juce::String& text, const juce::String& url);

    // Sets the text and address; shows the link only when the address may be opened.
    void setLink(const juce::String& text, const juce::String& url);
    bool isLinkAllowed() const { return address.isNotEmpty(); }

protected:
    void clicked() override;

private:
    juce::String address; // as given, opened unchanged; empty when refused

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SafeLinkButton)
};
