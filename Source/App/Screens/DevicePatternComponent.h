#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Catalogue/PatternEntry.h"
#include "Screens/DevicePatternGridComponent.h"
#include "Screens/PatternEdit.h"

// The PATTERN page: chooses a pattern by bank and number, reads it from the pedal, edits it on
// the grid, sends it back, clears it or resets it to the model's factory pattern. Edits are kept in
// the undo history it is given until SEND or another pattern arrives; choosing another number,
// CLEAR and RESET ask before they drop edits not sent.
class DevicePatternComponent : public juce::Component,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener
{
public:
    DevicePatternComponent();
    ~DevicePatternComponent() override;

    // Shows a pattern that came from the pedal and selects its number. An empty record (no row
    // has a step) is a read that returned nothing: see showNothingRead.
    void setPattern(int number, const unsigned char* steps, const unsigned long long* patterns);
    // Clears the grid and keeps SEND from writing it until the user edits, clears or resets it
    // or a pattern arrives: an old pattern must never go out under a new number.
    void showNothingRead();
    bool isNothingRead() const { return nothingRead; }
    // Shows edits that never reached the pedal (kept over an unplug) under their number, without
    // reading that pattern from the pedal; they stay kept until sent.
    void showUnsent(const Stompdeck::PatterAnimationData& data);
    // Loads the factory pattern of the current number; clears the grid when there is none.
    void resetPattern();
    // The number chosen by the two selectors: 1 to 11 (Bass) and 13 to 23 (Mid).
    int getPatternNumber() const;

    // Where edits are kept; null: nowhere (nothing is then counted as unsent).
    void setHistory(juce::UndoManager* history);
    // Whether the grid holds edits that SEND has not written.
    bool hasUnsentEdits() const;
    // Asks whether edits not sent may be overwritten; true when there are none or the user agrees.
    bool confirmDiscard();
    // The grid as it is now is where the undo history starts (nothing before it is undone).
    void startHistory();

    static constexpr const char* discardTitle = "Unsent pattern";
    static constexpr const char* discardText = "This pattern has edits that were not sent. Discard them?";

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The model's patterns.json (in the folder named by its devicename, beside the model's own
    // folder), parsed; void when it is missing, bigger than maxPatternsFileBytes or not valid JSON.
    static juce::var loadFactoryPatterns(const Device& model);
    // The first entry of number with eight "data" and eight "step" values; false when none.
    static bool findFactoryPattern(const juce::var& json, int number, unsigned char* steps,
                                   unsigned long long* patterns);

    // When set, the folder of model folders searched instead of the one the model came from.
    static juce::File devicesFolder;
    // A real patterns.json is a few kilobytes; anything far bigger is not one.
    static constexpr juce::int64 maxPatternsFileBytes = Stompdeck::Patterns::maxFileBytes;

    juce::OwnedArray<juce::Label> bandLabels;
    juce::Label freqLabel{"Freq", "Freq"};
    juce::Label patternLabel{"Pattern", "Pattern"};
    juce::OwnedArray<juce::Label> stepLabels;
    juce::Label moveTips{"Mouse Move Tips", {}};
    juce::Label rightClickTip{"Right Click", "Mouse Right Click: setting step"};
    juce::Label leftClickTip{"Left Click", "Mouse Left Click: setting pattern"};
    juce::TextButton resetButton{"FACTORY RESET"};
    juce::TextButton clearButton{"CLEAR"};
    juce::TextButton sendButton{"SEND"};
    juce::ComboBox freq{"Freq"};
    juce::ComboBox pattern{"Pattern"};
    juce::Viewport viewport;
    DevicePatternGridComponent grid;
    Device* device = nullptr;

    static constexpr const char* nothingReadText = "Nothing was read for this pattern.";

private:
    bool nothingRead = false;
    juce::UndoManager* history = nullptr;
    // The grid as the last kept step (or the last pattern read) left it.
    PatternEdit::Grid kept;
    // The selectors' entries the grid belongs to, put back when the user keeps the edits.
    int shownFreq = 0;
    int shownPattern = 0;

    // Keeps the grid's change since the last step as one step.
    void keepEdit();

    void selectNumber(int number);
    // The grid as it would be sent; handed to the controller's memory after each edit.
    Stompdeck::PatterAnimationData currentPattern() const;
    void edited();
    void forgetNothingRead();
    void confirmAndSend();
    void showHover(int column, int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DevicePatternComponent)
};
