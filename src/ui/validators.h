// The entry validators: every edit of a validated entry, typed, pasted or made by the program, is checked
// against the text the entry would hold afterwards.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace sarvik {

// Empty, a lone ".", or number text of value zero or more.
bool validate_numbers(const QString& text);
// Empty, a lone ".", or number text from 0 to 90.
bool validate_angle(const QString& text);

class EntryValidator final : public QValidator {
    Q_OBJECT

public:
    enum class Kind { Numbers, Angle };
    EntryValidator(Kind kind, QObject* parent) : QValidator(parent), kind_(kind) {}
    State validate(QString& input, int& pos) const override;
    // A text the program put in stands as it is, even one the rule refuses; edits must still make
    // text the rule accepts.
    void allow_program_text(const QString& text) { program_text_ = text; }

private:
    Kind kind_;
    mutable QString program_text_;
};

// Puts text into an entry as typed text would go: refused text leaves the entry empty.
void set_validated_text(QLineEdit* entry, const QString& text);
// Puts text into an entry as the program's own value: shown as given, later edits still validated.
void set_program_text(QLineEdit* entry, const QString& text);

}  // namespace sarvik
