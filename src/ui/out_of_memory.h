// Running out of memory in a window action: the action ends with its error box, and the job, the table
// and every file stay as they were before it.
#pragma once

#include <QString>
#include <QWidget>
#include <new>
#include <utility>

#include "common/operation_phrases.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace sarvik {

// "Failed to save project: ", how an operation's error box begins.
inline QString failed_text(Operation op) {
    return to_qstring(operation_phrase(op)) + ": ";
}

// Runs one window action. When the memory runs out in it, it ends with the box "{failed}the memory ran
// out" ("Failed to save project: the memory ran out"); the action does all that needs memory before it
// changes the job, so the job is then as it was. Returns whether the action ran to its end.
template <class Action>
bool run_action(QWidget* owner, Dialogs& dialogs, const QString& failed, Action&& action) {
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const std::bad_alloc&) {
        dialogs.error(owner, "Error", failed + "the memory ran out");
        return false;
    }
}

}  // namespace sarvik
