#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace sarvik {
namespace {

// The folder the last file dialog of this run ended in; before the first, the user's Documents (not the
// working directory, which is often the program's own folder).
QString& last_folder() {
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

std::optional<QString> run_file_dialog(QWidget* owner, const FileDialogSpec& spec, bool save) {
    QFileDialog dialog(owner);
    if (!last_folder().isEmpty()) {
        dialog.setDirectory(last_folder());
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(spec.type_label + " (" + spec.pattern + ")");
    if (!spec.default_suffix.isEmpty()) {
        dialog.setDefaultSuffix(spec.default_suffix);
    }
    if (!spec.initial_name.isEmpty()) {
        dialog.selectFile(spec.initial_name);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    last_folder() = QFileInfo(dialog.selectedFiles().front()).absolutePath();
    return dialog.selectedFiles().front();
}

}  // namespace

void QtDialogs::information(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::information(owner, title, text);
}

void QtDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::critical(owner, title, text);
}

bool QtDialogs::question(QWidget* owner, const QString& title, const QString& text) {
    return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::save_file(QWidget* owner, const FileDialogSpec& spec) {
    return run_file_dialog(owner, spec, true);
}

std::optional<QString> QtDialogs::open_file(QWidget* owner, const FileDialogSpec& spec) {
    return run_file_dialog(owner, spec, false);
}

}  // namespace sarvik
