// Dialogs for tests: every box is recorded instead of shown, questions and file dialogs answer from a
// script, so no test ever waits on a modal window.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "ui/dialogs.h"

namespace sarvik::test {

struct ShownBox {
    QString kind;  // "information", "error" or "question"
    QString title;
    QString text;
    QWidget* owner;
};

class ScriptedDialogs final : public Dialogs {
public:
    void information(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    bool question(QWidget* owner, const QString& title, const QString& text) override;
    std::optional<QString> save_file(QWidget* owner, const FileDialogSpec& spec) override;
    std::optional<QString> open_file(QWidget* owner, const FileDialogSpec& spec) override;

    std::vector<ShownBox> boxes;
    std::vector<FileDialogSpec> file_dialogs;
    std::deque<bool> answers;                  // for question(); an empty script answers no
    std::deque<std::optional<QString>> files;  // for save_file()/open_file(); empty script cancels

    void reset() {
        boxes.clear();
        file_dialogs.clear();
    }
};

}  // namespace sarvik::test
