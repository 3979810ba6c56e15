#pragma once

#include "Style/Dialogs.h"

#include <deque>

#include "Support/JucePrinters.h"

// Records every box and chooser the screens open and answers them from a script; unscripted
// boxes are answered with their last button (the cancel or only button), choosers with "cancel".
class ScriptedDialogs : public Stompdeck::Dialogs
{
public:
    ScriptedDialogs() { install(this); }
    ~ScriptedDialogs() override { install(nullptr); }

    std::vector<Stompdeck::DialogBox> boxes;
    // While set, boxes shown without blocking stay open until answerHeld.
    bool holdAsync = false;
    void answerHeld(const Stompdeck::DialogAnswer& answer);
    std::deque<Stompdeck::DialogAnswer> answers;
    std::deque<juce::File> files;
    juce::StringArray chooserTitles;
    std::vector<juce::File> chooserStarts; // the folder each chooser opened in

    Stompdeck::DialogAnswer showBox(const Stompdeck::DialogBox& box) override;
    void showBoxAsync(const Stompdeck::DialogBox& box,
                      std::function<void(const Stompdeck::DialogAnswer&)> done) override;
    // Held boxes with the title are answered with their last button, and their titles recorded.
    void closeAsync(const juce::String& title) override;
    juce::StringArray closed;
    bool isHeld(const juce::String& title) const;
    juce::File chooseFileToOpen(const juce::String& title, const juce::File& initial,
                                const juce::String& pattern) override;
    // Answered from the same queue as the other choosers.
    juce::File chooseFileToSave(const juce::String& title, const juce::File& initial,
                                const juce::String& pattern) override;
    juce::File chooseFolder(const juce::String& title, const juce::File& initial) override;
    // Recorded in openedLinks and openedFolders; opened for real only while launch is set.
    void openLink(const juce::String& url) override;
    void openFolder(const juce::File& folder) override;
    juce::StringArray openedLinks;
    juce::Array<juce::File> openedFolders;
    bool launch = false;

    // "title|text" of every box so far.
    juce::StringArray shown() const;

private:
    struct Held
    {
        Stompdeck::DialogBox box;
        std::function<void(const Stompdeck::DialogAnswer&)> done;
    };
    std::vector<Held> held;

    Stompdeck::DialogAnswer next(const Stompdeck::DialogBox& box);
};
