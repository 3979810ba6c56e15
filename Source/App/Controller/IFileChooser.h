#pragma once

#include <juce_core/juce_core.h>

// Asks the user for a file; tests stand in for the modal dialog. The application sets the
// platform's own (Style/StompdeckFileChooser.h); without one nothing is chosen.
class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    virtual bool browseForFileToOpen() = 0;
    virtual juce::String getResult() = 0;
};
