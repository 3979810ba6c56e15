/*
 * Plays the user's part in dialogs: each box or chooser is recorded, then answered from a queue or
 * with a default. Blocking boxes are answered at once and others through the message loop, unless
 * holdAsync parks them until a test answers them or the screens close them by title. The three
 * kinds of chooser share one queue of files, so scripted files are used in the order the choosers
 * open.
 */
#include "Support/ScriptedDialogs.h"

#include <algorithm>

Stompdeck::DialogAnswer ScriptedDialogs::next(const Stompdeck::DialogBox& box)
{
    boxes.push_back(box);
    if (!answers.empty())
    {
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With no script left, the last button's value is the result, and each list selects its first
    // entry or, when empty, -1. Lists of three and zero entries give 0 and -1.
    Stompdeck::DialogAnswer answer;
    answer.result = box.buttons.empty() ? 0 : box.buttons.back().second;
    for (size_t i = 0; i < box.lists.size(); ++i)
        answer.chosen.add(box.lists[i].second.isEmpty() ? -1 : 0);
    return answer;
}

Stompdeck::DialogAnswer ScriptedDialogs::showBox(const Stompdeck::DialogBox& box)
{
    return next(box);
}

void ScriptedDialogs::showBoxAsync(const Stompdeck::DialogBox& box,
                                   std::function<void(const Stompdeck::DialogAnswer&)> done)
{
    if (holdAsync)
    {
        // A held box bypasses next, so it is recorded here and uses up no scripted answer.
        boxes.push_back(box);
        held.push_back({box, std::move(done)});
        return;
    }
    // Answered later on the message thread, as a real box would be.
    auto answer = next(box);
    // The answer was already taken when the box was shown, so scripted answers follow the order of
    // showing, not of delivery.
    juce::MessageManager::callAsync([answer, done] { done(answer); });
}

void ScriptedDialogs::answerHeld(const Stompdeck::DialogAnswer& answer)
{
    // Emptied before the callbacks run, because one may show another box that is held in turn;
    // that box then waits for its own answer.
    auto waiting = std::move(held);
    held.clear();
    for (auto& entry : waiting)
        entry.done(answer);
}

void ScriptedDialogs::closeAsync(const juce::String& title)
{
    // Matches are taken out first and answered afterwards, so a callback that changes held cannot
    // disturb the iteration.
    std::vector<Held> closing;
    for (auto it = held.begin(); it != held.end();)
    {
        if (it->box.title == title)
        {
            closing.push_back(std::move(*it));
            it = held.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& entry : closing)
    {
        closed.add(title);
        Stompdeck::DialogAnswer answer;
        answer.result = entry.box.buttons.empty() ? 0 : entry.box.buttons.back().second;
        entry.done(answer);
    }
}

bool ScriptedDialogs::isHeld(const juce::String& title) const
{
    return std::any_of(held.begin(), held.end(), [&](const Held& entry) { return entry.box.title == title; });
}

juce::File ScriptedDialogs::chooseFileToOpen(const juce::String& title, const juce::File& initial,
                                             const juce::String&)
{
    chooserTitles.add(title);
    chooserStarts.push_back(initial);
    // An empty file stands for a cancelled chooser; its title and start are recorded all the same.
    if (files.empty())
        return {};
    auto file = files.front();
    files.pop_front();
    return file;
}

juce::File ScriptedDialogs::chooseFileToSave(const juce::String& title, const juce::File& initial,
                                             const juce::String& pattern)
{
    return chooseFileToOpen(title, initial, pattern);
}

juce::File ScriptedDialogs::chooseFolder(const juce::String& title, const juce::File& initial)
{
    return chooseFileToOpen(title, initial, {});
}

juce::StringArray ScriptedDialogs::shown() const
{
    juce::StringArray result;
    for (const auto& box : boxes)
        result.add(box.title + "|" + box.text);
    return result;
}

void ScriptedDialogs::openLink(const juce::String& url)
{
    openedLinks.add(url);
    if (launch)
        Stompdeck::NativeDialogs().openLink(url);
}

void ScriptedDialogs::openFolder(const juce::File& folder)
{
    openedFolders.add(folder);
    if (launch)
        Stompdeck::NativeDialogs().openFolder(folder);
}
