/*
 * Shows the application's message boxes, file choosers, links and folders through one replaceable
 * Dialogs object, the native one unless another is installed. show() and showAsync() first log
 * error and warning boxes, then pass the box on to showBox() or showBoxAsync(). The native
 * versions build an alert window from the box, run it modally and read the chosen list entries
 * before the window goes. Asynchronous boxes are also kept in openBoxes, so that closeAsync() can
 * end them by title.
 */
#include "Style/Dialogs.h"
#include "Log/Common.h"

#include "Firmware/SafeLink.h"
#include "Style/Launcher.h"

#include <algorithm>

namespace Stompdeck
{
namespace
{
// Not owned: whoever installs an object keeps it alive until it is replaced or removed.
Dialogs* installed = nullptr;
} // namespace

Dialogs& Dialogs::get()
{
    // Made on the first call, even when another object is installed.
    static NativeDialogs native;
    return installed != nullptr ? *installed : native;
}

// Passing null brings the native dialogs back.
void Dialogs::install(Dialogs* dialogs)
{
    installed = dialogs;
}

namespace
{
void logBox(const DialogBox& box)
{
    const auto line = Dialogs::logLineFor(box);
    if (line.isEmpty())
        return;
    // A box shown before the controller's logger exists still reaches the file.
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog(line);
    else
        gLogToFile(line);
}
} // namespace

DialogAnswer Dialogs::show(const DialogBox& box)
{
    // Logged before the box opens, since showing it may block until the user answers.
    logBox(box);
    return showBox(box);
}

void Dialogs::showAsync(const DialogBox& box, std::function<void(const DialogAnswer&)> done)
{
    logBox(box);
    showBoxAsync(box, std::move(done));
}

// Returns an empty string for a box that is not to be logged. An "Error" box with the lines "No
// reply" and "Try again" becomes: Box "Error": No reply / Try again.
juce::String Dialogs::logLineFor(const DialogBox& box)
{
    // The titles are compared exactly, case included, so a box titled "error" is not logged.
    if (box.title != "Error" && box.title != "Warning")
        return {};
    // The note naming the log file is left out: the line is in it.
    auto text = box.text.upToFirstOccurrenceOf("\n\nThe log file has the details: ", false, false);
    return "Box \"" + box.title + "\": " + juce::StringArray::fromLines(text.trim()).joinIntoString(" / ");
}

void showMessage(const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon)
{
    DialogBox box;
    box.title = title;
    box.text = text;
    box.icon = icon;
    Dialogs::get().show(box);
}

juce::String withLogFileNote(const juce::String& text)
{
    // The words before the path must stay the same as those logLineFor() cuts at, or the note
    // would end up in the log line.
    return text + "\n\nThe log file has the details: " + Log::getLogFile().getFullPathName();
}

// The icon does not decide about logging; the title given here does.
void showFailure(const juce::String& title, const juce::String& text)
{
    showMessage(title, withLogFileNote(text), juce::MessageBoxIconType::WarningIcon);
}

// The window only borrows the box's look-and-feel, so callers clear it before the window is
// destroyed.
std::unique_ptr<juce::AlertWindow> NativeDialogs::createWindow(const DialogBox& box)
{
    auto window = std::make_unique<juce::AlertWindow>(box.title, box.text, box.icon);
    if (box.lookAndFeel != nullptr)
        window->setLookAndFeel(box.lookAndFeel);
    window->setColour(juce::AlertWindow::backgroundColourId, box.background);
    for (size_t i = 0; i < box.lists.size(); ++i)
    {
        // There may be fewer captions than lists; the lists beyond the last caption get no text
        // block.
        if (static_cast<int>(i) < box.listCaptions.size())
            window->addTextBlock(box.listCaptions[static_cast<int>(i)]);
        window->addComboBox(box.lists[i].first, box.lists[i].second);
    }
    for (const auto& [text, result] : box.buttons)
        window->addButton(text, result);
    return window;
}

// The choices follow the order of box.lists, so chosen[i] belongs to lists[i], with -1 when
// nothing is selected. Lists are found by name, so two with the same name would report the same
// choice. The window must still exist.
DialogAnswer NativeDialogs::answerOf(juce::AlertWindow& window, const DialogBox& box, int result)
{
    DialogAnswer answer;
    answer.result = result;
    for (const auto& list : box.lists)
    {
        auto* combo = window.getComboBoxComponent(list.first);
        answer.chosen.add(combo != nullptr ? combo->getSelectedItemIndex() : -1);
    }
    return answer;
}

DialogAnswer NativeDialogs::showBox(const DialogBox& box)
{
    auto window = createWindow(box);
#if JUCE_MODAL_LOOPS_PERMITTED
    const auto result = window->runModalLoop();
#else
    // Without modal loops nothing waits for the user and the result is 0.
    const auto result = 0;
#endif
    auto answer = answerOf(*window, box, result);
    window->setLookAndFeel(nullptr);
    return answer;
}

// Ends every open box with this title, each with the result stored for it in showBoxAsync().
void NativeDialogs::closeAsync(const juce::String& title)
{
    // The list is emptied first and rebuilt from the boxes that stay, so entries whose window has
    // gone drop out too.
    auto open = std::move(openBoxes);
    openBoxes.clear();
    for (auto& entry : open)
    {
        if (entry.window == nullptr)
            continue;
        if (entry.title == title)
            entry.window->exitModalState(entry.safeResult);
        else
            openBoxes.push_back(std::move(entry));
    }
}

void NativeDialogs::showBoxAsync(const DialogBox& box, std::function<void(const DialogAnswer&)> done)
{
    // Ownership passes to the modal manager, which deletes the window once dismissed; that is the
    // last argument of enterModalState() below.
    auto* window = createWindow(box).release();
    juce::Component::SafePointer<juce::AlertWindow> safe(window);
    openBoxes.erase(std::remove_if(openBoxes.begin(), openBoxes.end(),
                                   [](const OpenBox& entry) { return entry.window == nullptr; }),
                    openBoxes.end());
    // The last button's value serves as the result for closeAsync(): with buttons 1 and 0, in that
    // order, the box closes with 0. A box without buttons also gives 0.
    openBoxes.push_back({box.title, box.buttons.empty() ? 0 : box.buttons.back().second, safe});
    // The callback keeps its own copy of the box, as the caller's may be gone by the time the user
    // answers. The look-and-feel it points to is not copied and must outlive the window.
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [safe, box, done = std::move(done)](int result)
                                {
                                    DialogAnswer answer;
                                    answer.result = result;
                                    // If the window was deleted first, the answer carries the
                                    // result alone and chosen stays empty.
                                    if (safe != nullptr)
                                    {
                                        answer = answerOf(*safe, box, result);
                                        safe->setLookAndFeel(nullptr);
                                    }
                                    if (done)
                                        done(answer);
                                }),
                            true);
}

// Returns an empty File when the user cancels, and also where modal loops are not permitted.
juce::File NativeDialogs::chooseFileToOpen(const juce::String& title, const juce::File& initial,
                                           const juce::String& pattern)
{
    juce::FileChooser chooser(title, initial, pattern);
#if JUCE_MODAL_LOOPS_PERMITTED
    if (chooser.browseForFileToOpen())
        return chooser.getResult();
#endif
    return {};
}

juce::File NativeDialogs::chooseFileToSave(const juce::String& title, const juce::File& initial,
                                           const juce::String& pattern)
{
    juce::FileChooser chooser(title, initial, pattern);
#if JUCE_MODAL_LOOPS_PERMITTED
    // The argument makes the chooser warn before an existing file is overwritten.
    if (chooser.browseForFileToSave(true))
        return chooser.getResult();
#endif
    return {};
}

void NativeDialogs::openLink(const juce::String& url)
{
    // The command's first element is the program, which is what the log names when it cannot be
    // started.
    if (!Launcher::start(linkOpenCommand(url)))
        juce::Logger::writeToLog("Cannot start " + linkOpenCommand(url)[0] + " for " + linkForLog(url));
}

void NativeDialogs::openFolder(const juce::File& folder)
{
    // The framework's File::startAsProcess would hand the path to /bin/sh.
    if (!Launcher::start(linkOpenCommand(folder.getFullPathName())))
        juce::Logger::writeToLog("Cannot start " + linkOpenCommand({})[0] + " for " +
                                 folder.getFullPathName());
}

juce::File NativeDialogs::chooseFolder(const juce::String& title, const juce::File& initial)
{
    juce::FileChooser chooser(title, initial, {});
#if JUCE_MODAL_LOOPS_PERMITTED
    if (chooser.browseForDirectory())
        return chooser.getResult();
#endif
    return {};
}
} // namespace Stompdeck
