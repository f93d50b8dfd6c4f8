// The message boxes and file dialogs the windows use, behind one small interface: the program passes the
// Qt implementation, tests pass a scripted one, so no test ever blocks on a modal box.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace sarvik {

struct FileDialogSpec {
    QString type_label;      // "Sarvik Sheet"
    QString pattern;         // "*.sarvik"
    QString default_suffix;  // "sarvik", added when the user types a name without one
    QString initial_name;    // empty for an open dialog
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void information(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual bool question(QWidget* owner, const QString& title, const QString& text) = 0;
    // The chosen path, or nullopt when the dialog was cancelled.
    virtual std::optional<QString> save_file(QWidget* owner, const FileDialogSpec& spec) = 0;
    virtual std::optional<QString> open_file(QWidget* owner, const FileDialogSpec& spec) = 0;
};

class QtDialogs final : public Dialogs {
public:
    void information(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    bool question(QWidget* owner, const QString& title, const QString& text) override;
    std::optional<QString> save_file(QWidget* owner, const FileDialogSpec& spec) override;
    std::optional<QString> open_file(QWidget* owner, const FileDialogSpec& spec) override;
};

}  // namespace sarvik
