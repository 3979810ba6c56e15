/*
 * Forwards to a juce::FileChooser: browseForFileToOpen blocks until the user picks or cancels, and
 * getResult then gives the pick's full path.
 */
#include "Style/StompdeckFileChooser.h"

StompdeckFileChooser::StompdeckFileChooser(const juce::String& title, const juce::File& initialFolder,
                                           const juce::String& pattern)
    : chooser(title, initialFolder, pattern, true, false)
{
}

bool StompdeckFileChooser::browseForFileToOpen()
{
    return chooser.browseForFileToOpen(nullptr);
}

juce::String StompdeckFileChooser::getResult()
{
    return chooser.getResult().getFullPathName();
}
