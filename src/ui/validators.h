// The entry validators: every edit of a validated entry, typed, pasted or made by the program, is checked
// against the text the entry would hold afterwards.
#pragma once

#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

class QLineEdit;

namespace sarvik {

// Empty, a lone ".", or number text of value zero or more.
bool validate_numbers(const QString& text);
// Empty, a lone ".", or number text the catalogue accepts for the field (from 0 to its most).
bool validate_field(const QString& text, std::string_view field);

class EntryValidator final : public QValidator {
    Q_OBJECT

public:
    // Checks the catalogue's rule for `field`; an empty field name, number text of zero or more.
    EntryValidator(std::string_view field, QObject* parent) : QValidator(parent), field_(field) {}
    State validate(QString& input, int& pos) const override;
    // A text the program put in stands as it is, even one the rule refuses; edits must still make
    // text the rule accepts.
    void allow_program_text(const QString& text) { program_text_ = text; }

private:
    std::string field_;
    mutable QString program_text_;
};

// Puts text into an entry as typed text would go: refused text leaves the entry empty.
void set_validated_text(QLineEdit* entry, const QString& text);
// Puts text into an entry as the program's own value: shown as given, later edits still validated.
void set_program_text(QLineEdit* entry, const QString& text);

}  // namespace sarvik
