/*
 * Replays one recorded user action through each page's restore(); the first perform() only sets
 * done, so that later calls, the redos, move the controls.
 */
#include "Screens/ControlEdit.h"
#include "Screens/DeviceOptionsItemComponent.h"

ControlEdit::ControlEdit(std::vector<Change> c) : changes(std::move(c)) {}

bool ControlEdit::perform()
{
    if (done)
        put(true);
    done = true;
    return true;
}

bool ControlEdit::undo()
{
    put(false);
    return true;
}

void ControlEdit::put(bool after)
{
    for (const auto& change : changes)
        if (change.page != nullptr && change.widget != nullptr)
            change.page->restore(*change.widget, after ? change.after : change.before);
}
