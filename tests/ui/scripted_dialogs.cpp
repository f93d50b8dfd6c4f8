#include "scripted_dialogs.h"

namespace sarvik::test {

void ScriptedDialogs::information(QWidget* owner, const QString& title, const QString& text) {
    boxes.push_back({"information", title, text, owner});
}

void ScriptedDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    boxes.push_back({"error", title, text, owner});
}

bool ScriptedDialogs::question(QWidget* owner, const QString& title, const QString& text) {
    boxes.push_back({"question", title, text, owner});
    if (answers.empty()) {
        return false;
    }
    bool a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::save_file(QWidget*, const FileDialogSpec& spec) {
    file_dialogs.push_back(spec);
    if (files.empty()) {
        return std::nullopt;
    }
    auto f = files.front();
    files.pop_front();
    return f;
}

std::optional<QString> ScriptedDialogs::open_file(QWidget* owner, const FileDialogSpec& spec) {
    return save_file(owner, spec);
}

}  // namespace sarvik::test
