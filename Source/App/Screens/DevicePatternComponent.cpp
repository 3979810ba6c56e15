/*
 * Edits one pattern of the pedal: the selectors give a number, the controller is asked to read it,
 * and setPattern later puts the answer on the grid. A change of the grid, by mouse, CLEAR or
 * RESET, becomes one undo step, and the controller gets a copy of the whole pattern. The undo
 * history doubles as the record of unsent edits: while something can be undone, confirmDiscard
 * asks before the edits are dropped. That history starts afresh when a pattern is read or written
 * or another number is chosen. SEND is refused as long as the last read returned nothing and the
 * grid has not been touched since.
 */
#include "Screens/DevicePatternComponent.h"
#include "Catalogue/PatternEntry.h"
#include "Controller/CoreController.h"
#include "Style/Dialogs.h"
#include "Style/StompdeckLookAndFeel.h"

#include <algorithm>

namespace
{
// In sequence order: index 0 is sequence 0, which resized puts in the bottom row.
const char* const bands[] = {"100Hz", "160Hz", "240Hz", "350Hz", "525Hz", "725Hz", "1.2kHz", "1.8kHz"};

constexpr int topBarHeight = 70;
constexpr int gridTop = 90;
constexpr int gridLeft = 80;
// 90 + 6 = 96, the page's y of the first row of cells, so that the labels outside the viewport
// line up with the cells inside it.
constexpr int rowTop = gridTop + DevicePatternGridComponent::margin;
} // namespace

juce::File DevicePatternComponent::devicesFolder;

DevicePatternComponent::DevicePatternComponent()
{
    for (int i = 0; i < DevicePatternGridComponent::rows; ++i)
    {
        auto* band = bandLabels.add(new juce::Label(bands[i], bands[i]));
        band->setJustificationType(juce::Justification::centredRight);
        band->setColour(juce::Label::textColourId, StompdeckLookAndFeel::text);
        addAndMakeVisible(band);
    }
    for (auto* label : {&freqLabel, &patternLabel})
    {
        label->setJustificationType(juce::Justification::centredRight);
        label->setColour(juce::Label::textColourId, StompdeckLookAndFeel::text);
    }
    // An attached label follows its box and joins the box's parent, so resized does not place
    // these two.
    freqLabel.attachToComponent(&freq, true);
    patternLabel.attachToComponent(&pattern, true);
    for (int i = 0; i < DevicePatternGridComponent::rows; ++i)
    {
        auto* count = stepLabels.add(new juce::Label("seq" + juce::String(i + 1) + "steps", "1"));
        count->setJustificationType(juce::Justification::centred);
        count->setColour(juce::Label::textColourId, StompdeckLookAndFeel::text);
        addAndMakeVisible(count);
    }
    moveTips.setColour(juce::Label::textColourId, StompdeckLookAndFeel::amber);
    rightClickTip.setColour(juce::Label::textColourId, StompdeckLookAndFeel::tipText);
    leftClickTip.setColour(juce::Label::textColourId, StompdeckLookAndFeel::tipText);
    for (auto* tip : {&moveTips, &rightClickTip, &leftClickTip})
        addAndMakeVisible(tip);

    resetButton.setButtonText("RESET");
    for (auto* button : {&resetButton, &clearButton, &sendButton})
    {
        button->addListener(this);
        StompdeckLookAndFeel::showFocusRing(*button);
        addAndMakeVisible(button);
    }

    // The number comes from the indices, not from these texts: Bass with the entry that reads 2 is
    // index 0 and 0, which is pattern 1.
    freq.addItem("Bass", 1);
    freq.addItem("Mid", 2);
    for (int number = 2; number <= 12; ++number)
        pattern.addItem(juce::String(number), number);
    addAndMakeVisible(freq);
    addAndMakeVisible(pattern);
    // Delivered later, once the page listens: each asks the pedal for pattern 1.
    freq.setSelectedItemIndex(0, juce::sendNotificationAsync);
    pattern.setSelectedItemIndex(0, juce::sendNotificationAsync);
    freq.addListener(this);
    pattern.addListener(this);

    // The grid scrolls sideways only; a vertical scroll would move its rows away from the band and
    // step labels.
    viewport.setScrollBarsShown(false, true, false, true);
    // False: the viewport must not delete the grid, which is a member of this page.
    viewport.setViewedComponent(&grid, false);
    addAndMakeVisible(viewport);

    grid.onStepsChanged = [this]
    {
        for (int i = 0; i < DevicePatternGridComponent::rows; ++i)
            stepLabels[i]->setText(juce::String(grid.steps[i]), juce::dontSendNotification);
    };
    grid.onHover = [this](int column, int row) { showHover(column, row); };
    // The flag goes first, so that an edit after an empty read makes SEND possible again.
    grid.onEdited = [this]
    {
        forgetNothingRead();
        keepEdit();
        edited();
    };
}

// The history is borrowed, not owned. The grid as it stands becomes the new starting point, so
// earlier edits do not count as unsent in it.
void DevicePatternComponent::setHistory(juce::UndoManager* h)
{
    history = h;
    startHistory();
}

void DevicePatternComponent::startHistory()
{
    kept = PatternEdit::Grid::of(grid);
    if (history != nullptr)
        history->clearUndoHistory();
}

// Compares the grid with the last kept state, so a command that changes nothing, such as CLEAR on
// a grid already clear, adds no step. Call it after the grid has changed.
void DevicePatternComponent::keepEdit()
{
    auto now = PatternEdit::Grid::of(grid);
    if (now == kept)
        return;
    if (history != nullptr)
    {
        // The transactions before and after keep this step apart from its neighbours; one undo
        // takes back exactly one edit.
        history->beginNewTransaction();
        // The manager takes ownership of the action and performs it at once, on a grid that
        // already shows this state.
        history->perform(new PatternEdit(grid, kept, now));
        history->beginNewTransaction();
    }
    kept = std::move(now);
}

// Undoing back to the start makes this false again, since nothing is then left to undo.
bool DevicePatternComponent::hasUnsentEdits() const
{
    return history != nullptr && history->canUndo();
}

// Only asks; dropping the edits is left to the caller.
bool DevicePatternComponent::confirmDiscard()
{
    if (!hasUnsentEdits())
        return true;
    Stompdeck::DialogBox box;
    box.title = discardTitle;
    box.text = discardText;
    box.icon = juce::MessageBoxIconType::WarningIcon;
    box.buttons = {{"Discard", 1}, {"Cancel", 0}};
    box.background = StompdeckLookAndFeel::fillDark;
    return Stompdeck::Dialogs::get().show(box).result == 1;
}

DevicePatternComponent::~DevicePatternComponent()
{
    freq.removeListener(this);
    pattern.removeListener(this);
    for (auto* button : {&resetButton, &clearButton, &sendButton})
        button->removeListener(this);
}

// Mid with the fifth entry is 1 * 12 + 4 + 1 = 17. An empty selector has index -1, so without a
// bank the result is negative, which comboBoxChanged takes as nothing to read.
int DevicePatternComponent::getPatternNumber() const
{
    return freq.getSelectedItemIndex() * 12 + pattern.getSelectedItemIndex() + 1;
}

void DevicePatternComponent::selectNumber(int number)
{
    // Multiples of 12 select no Pattern entry.
    freq.setSelectedItemIndex(number / 12, juce::sendNotificationAsync);
    // The reverse of getPatternNumber: 17 gives bank 17 / 12 = 1 and entry 17 % 12 - 1 = 4. A box
    // whose entry stays the same notifies nobody, so the answer to the page's own request does not
    // start another read.
    pattern.setSelectedItemIndex(number % 12 - 1, juce::sendNotificationAsync);
}

void DevicePatternComponent::setPattern(int number, const unsigned char* steps,
                                        const unsigned long long* patterns)
{
    // A pedal that lacks the pattern answers with an empty record (no row has a step).
    if (std::all_of(steps, steps + DevicePatternGridComponent::rows,
                    [](unsigned char count) { return count == 0; }))
    {
        showNothingRead();
        return;
    }
    forgetNothingRead();
    selectNumber(number);
    grid.setPatterns(steps, patterns);
    // After setPatterns, because the history takes its starting point from the grid.
    startHistory();
    // The grid shows what the pedal holds: no edit of it is waiting any more.
    CoreController::getInstance()->forgetUnsentPatterns();
}

void DevicePatternComponent::showUnsent(const Stompdeck::PatterAnimationData& data)
{
    const int number = static_cast<int>(static_cast<std::int32_t>(data.number));
    // Quietly, or comboBoxChanged would ask the pedal for this pattern and the answer would
    // replace the unsent edits.
    freq.setSelectedItemIndex(number / 12, juce::dontSendNotification);
    pattern.setSelectedItemIndex(number % 12 - 1, juce::dontSendNotification);
    unsigned long long masks[DevicePatternGridComponent::rows];
    std::copy(data.patterns.begin(), data.patterns.end(), masks);
    forgetNothingRead();
    grid.setPatterns(data.steps.data(), masks);
    // Still not sent: an undo step, so that leaving or another number asks first.
    keepEdit();
    edited();
}

Stompdeck::PatterAnimationData DevicePatternComponent::currentPattern() const
{
    Stompdeck::PatterAnimationData data;
    data.number = getPatternNumber();
    unsigned long long masks[DevicePatternGridComponent::rows];
    // Steps hidden beyond a row's length are left out, so they are neither sent nor remembered.
    grid.getPatterns(data.steps.data(), masks);
    std::copy(std::begin(masks), std::end(masks), data.patterns.begin());
    return data;
}

void DevicePatternComponent::edited()
{
    CoreController::getInstance()->patternEdited(currentPattern());
}

void DevicePatternComponent::showNothingRead()
{
    grid.clear();
    nothingRead = true;
    moveTips.setText(nothingReadText, juce::dontSendNotification);
    // The clearing above is not an edit: it must not be undone or counted as unsent.
    startHistory();
}

void DevicePatternComponent::forgetNothingRead()
{
    nothingRead = false;
    // The tip said so about the grid shown before; it no longer holds.
    if (moveTips.getText() == nothingReadText)
        moveTips.setText({}, juce::dontSendNotification);
}

juce::var DevicePatternComponent::loadFactoryPatterns(const Device& model)
{
    return Stompdeck::Patterns::loadFactoryPatterns(model, devicesFolder);
}

bool DevicePatternComponent::findFactoryPattern(const juce::var& json, int number, unsigned char* steps,
                                                unsigned long long* patterns)
{
    Stompdeck::PatterAnimationData found;
    if (!Stompdeck::Patterns::findFactoryPattern(json, number, found))
        return false;
    std::copy(found.steps.begin(), found.steps.end(), steps);
    std::copy(found.patterns.begin(), found.patterns.end(), patterns);
    return true;
}

// Changes only the grid; the pedal gets the factory pattern with SEND. The reset is one more undo
// step, so the edits it replaced can still be brought back.
void DevicePatternComponent::resetPattern()
{
    const int number = getPatternNumber();
    unsigned char steps[DevicePatternGridComponent::rows];
    unsigned long long masks[DevicePatternGridComponent::rows];
    const auto json = device != nullptr ? loadFactoryPatterns(*device) : juce::var();
    forgetNothingRead();
    // When no entry is found, the two arrays hold nothing usable and the grid is cleared instead.
    if (!findFactoryPattern(json, number, steps, masks))
        grid.clear();
    else
        grid.setPatterns(steps, masks);
    keepEdit();
    edited();
}

void DevicePatternComponent::confirmAndSend()
{
    if (nothingRead)
    {
        Stompdeck::showMessage("Warning", juce::String(nothingReadText) + " Edit or reset it before sending.",
                               juce::MessageBoxIconType::WarningIcon);
        return;
    }
    Stompdeck::DialogBox box;
    box.title = "Notice";
    box.text = "This will erase the current pattern data and reset it to the new edits.";
    box.icon = juce::MessageBoxIconType::InfoIcon;
    box.buttons = {{"Continue", 1}, {"Cancel", 0}};
    box.background = StompdeckLookAndFeel::fillDark;
    if (Stompdeck::Dialogs::get().show(box).result != 1)
        return;

    CoreController::getInstance()->writePatternEditData(currentPattern());
    // Written: what the pedal holds now is where undo stops.
    startHistory();
}

void DevicePatternComponent::buttonClicked(juce::Button* button)
{
    if (button == &resetButton)
    {
        if (confirmDiscard())
            resetPattern();
    }
    else if (button == &clearButton)
    {
        if (!confirmDiscard())
            return;
        forgetNothingRead();
        grid.clear();
        keepEdit();
        edited();
    }
    else if (button == &sendButton)
        confirmAndSend();
}

void DevicePatternComponent::comboBoxChanged(juce::ComboBox*)
{
    // When selectNumber changes both boxes this runs twice; the second time nothing has moved, so
    // the user is not asked again. The first notifications after construction also find nothing
    // moved, yet still read pattern 1.
    const bool moved =
        freq.getSelectedItemIndex() != shownFreq || pattern.getSelectedItemIndex() != shownPattern;
    if (moved && !confirmDiscard())
    {
        // Put back quietly and without a read, so the grid keeps the edits the user chose to keep.
        freq.setSelectedItemIndex(shownFreq, juce::dontSendNotification);
        pattern.setSelectedItemIndex(shownPattern, juce::dontSendNotification);
        return;
    }
    shownFreq = freq.getSelectedItemIndex();
    shownPattern = pattern.getSelectedItemIndex();
    // The grid shown belongs to the number left: its edits cannot be undone into another one.
    if (moved)
        startHistory();
    const int number = getPatternNumber();
    if (number >= 0)
        CoreController::getInstance()->readPatternEditData(static_cast<unsigned char>(number));
}

void DevicePatternComponent::showHover(int column, int row)
{
    // A negative column or row means the mouse is over no cell.
    if (column < 0 || row < 0)
        moveTips.setText({}, juce::dontSendNotification);
    else
        moveTips.setText("Seq:" + juce::String(row + 1) + ";Step:" + juce::String(column + 1),
                         juce::dontSendNotification);
}

void DevicePatternComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::fillLight);
}

void DevicePatternComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // A slot keeps its place; on a small page it loses what does not fit, down to nothing.
    const auto slot = [w, h](int x, int y, int width, int height)
    {
        // On a page 700 wide, RESET at x 640 keeps 60 of its 110 pixels; at 600 the space is -40
        // and its width becomes 0. The inner jmax keeps the upper limit from falling below the
        // lower one.
        return juce::Rectangle<int>(x, y, juce::jlimit(0, juce::jmax(0, width), w - x),
                                    juce::jlimit(0, juce::jmax(0, height), h - y));
    };

    freq.setBounds(slot(120, 20, 120, 30));
    pattern.setBounds(slot(340, 20, 120, 30));
    sendButton.setBounds(slot(480, 20, 60, 30));
    clearButton.setBounds(slot(560, 20, 60, 30));
    resetButton.setBounds(slot(640, 20, 110, 30));
    leftClickTip.setBounds(slot(w - 250, 20, 200, 20));
    rightClickTip.setBounds(slot(w - 250, 40, 200, 20));
    moveTips.setBounds(slot(gridLeft, topBarHeight, w - gridLeft, 20));

    for (int row = 0; row < DevicePatternGridComponent::rows; ++row)
    {
        const int y = rowTop + DevicePatternGridComponent::pitch * row;
        // Rows run from the top, sequences from the bottom: row 0 is sequence 7 at y 96, row 7 is
        // sequence 0 at y 96 + 46 * 7 = 418.
        const int sequence = DevicePatternGridComponent::rows - 1 - row;
        bandLabels[sequence]->setBounds(slot(20, y, 60, 40));
        stepLabels[sequence]->setBounds(slot(w - 30, y, 30, 40));
    }
    // 130 is the 80 left of the grid plus 50 at the right for the step counts: on a page 1000 wide
    // the viewport ends at 950 and the counts start at 970.
    viewport.setBounds(slot(gridLeft, gridTop, w - 130, h - gridTop));
    grid.resetSize(w - 130, h - gridTop);
}
