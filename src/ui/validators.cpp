#include "ui/validators.h"

#include <QLineEdit>

#include "model/duct.h"
#include "model/number_text.h"

namespace sarvik {
namespace {

std::optional<double> read(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return parse_number_text(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace

bool validate_numbers(const QString& text) {
    if (text.isEmpty() || text == ".") {
        return true;
    }
    auto v = read(text);
    return v && *v >= 0;
}

bool validate_field(const QString& text, std::string_view field) {
    if (text.isEmpty() || text == ".") {
        return true;
    }
    auto v = read(text);
    return v && accepted_value(field, *v);
}

QValidator::State EntryValidator::validate(QString& input, int&) const {
    // Qt stops undoing refused edits once the entry holds refused text, so the program's text has to
    // count as acceptable for the edits after it to stay checked.
    if (!program_text_.isNull() && input == program_text_) {
        return Acceptable;
    }
    bool ok = field_.empty() ? validate_numbers(input) : validate_field(input, field_);
    if (ok) {
        program_text_ = QString();  // an accepted edit replaces the program's text for good
    }
    return ok ? Acceptable : Invalid;
}

void set_validated_text(QLineEdit* entry, const QString& text) {
    entry->clear();
    if (const QValidator* v = entry->validator()) {
        QString copy = text;
        int pos = 0;
        if (v->validate(copy, pos) != QValidator::Acceptable) {
            return;
        }
    }
    entry->setText(text);
}

}  // namespace sarvik

namespace sarvik {

void set_program_text(QLineEdit* entry, const QString& text) {
    // The entry owns its validator (made with the entry as parent).
    if (auto* v = entry->findChild<EntryValidator*>(QString(), Qt::FindDirectChildrenOnly)) {
        v->allow_program_text(text);
    }
    entry->setText(text);
}

}  // namespace sarvik
