#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Asks the user for a file; tests stand in for the modal dialog.
class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    virtual bool browseForFileToOpen() = 0;
    virtual juce::String getResult() = 0;
};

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
