/*
 * Adapts juce::FileChooser to IFileChooser; the member keeps the choice, so getResult has a path
 * only after browseForFileToOpen returned true.
 */
#pragma once

#include "Controller/IFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The platform's native open dialog, shown modally.
class StompdeckFileChooser : public IFileChooser
{
public:
    StompdeckFileChooser(const juce::String& title, const juce::File& initialFolder,
                         const juce::String& pattern);
    bool browseForFileToOpen() override;
    juce::String getResult() override;

private:
    juce::FileChooser chooser;
};
