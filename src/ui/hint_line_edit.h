// A line entry whose grey hint shows only while it is empty and does not have the keyboard focus.
#pragma once

#include <QLineEdit>

namespace sarvik {

class HintLineEdit final : public QLineEdit {
public:
    HintLineEdit(const QString& hint, QWidget* parent) : QLineEdit(parent), hint_(hint) {
        setPlaceholderText(hint_);
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        setPlaceholderText(QString());
        QLineEdit::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        setPlaceholderText(hint_);
        QLineEdit::focusOutEvent(e);
    }

private:
    QString hint_;
};

}  // namespace sarvik
