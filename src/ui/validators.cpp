#include "ui/validators.h"

#include <QLineEdit>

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

bool validate_angle(const QString& text) {
    if (text.isEmpty() || text == ".") {
        return true;
    }
    auto v = read(text);
    return v && *v >= 0 && *v <= 90;
}

QValidator::State EntryValidator::validate(QString& input, int&) const {
    bool ok = kind_ == Kind::Angle ? validate_angle(input) : validate_numbers(input);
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
