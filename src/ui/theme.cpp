#include "ui/theme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QSettings>
#include <QStyleFactory>
#include <QWidget>

#include "ui/ui_font.h"

namespace sarvik {
namespace {

bool g_dark = false;

// The operating system's preference. Windows keeps it in the registry; elsewhere the platform palette
// tells: light text on a dark window means dark mode. SARVIK_THEME=light|dark overrides, for screenshots.
bool system_prefers_dark() {
    QByteArray forced = qgetenv("SARVIK_THEME");
    if (forced == "dark" || forced == "light") {
        return forced == "dark";
    }
#ifdef _WIN32
    QSettings personalize(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        QSettings::NativeFormat);
    return personalize.value("AppsUseLightTheme", 1).toInt() == 0;
#else
    QPalette platform = QGuiApplication::palette();
    return platform.color(QPalette::WindowText).lightness() > platform.color(QPalette::Window).lightness();
#endif
}

QPalette accent_palette(bool dark) {
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(QPalette::All, role, c); };
    if (dark) {
        set(QPalette::Window, QColor("#242424"));
        set(QPalette::WindowText, QColor("#dce4ee"));
        set(QPalette::Base, QColor("#343638"));
        set(QPalette::AlternateBase, QColor("#2b2b2b"));
        set(QPalette::Text, QColor("#dce4ee"));
        set(QPalette::PlaceholderText, QColor("#9a9a9a"));
        set(QPalette::Button, QColor("#1f538d"));
        set(QPalette::ButtonText, QColor("#dce4ee"));
        set(QPalette::Highlight, QColor("#1f538d"));
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::ToolTipBase, QColor("#343638"));
        set(QPalette::ToolTipText, QColor("#dce4ee"));
        set(QPalette::Mid, QColor("#565b5e"));
        set(QPalette::Dark, QColor("#1d1e1e"));
        set(QPalette::Light, QColor("#3e4042"));
    } else {
        set(QPalette::Window, QColor("#ebebeb"));
        set(QPalette::WindowText, QColor("#1a1a1a"));
        set(QPalette::Base, QColor("#f9f9fa"));
        set(QPalette::AlternateBase, QColor("#dbdbdb"));
        set(QPalette::Text, QColor("#1a1a1a"));
        set(QPalette::PlaceholderText, QColor("#8a8a8a"));
        set(QPalette::Button, QColor("#3b8ed0"));
        set(QPalette::ButtonText, QColor("#ffffff"));
        set(QPalette::Highlight, QColor("#3b8ed0"));
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::ToolTipBase, QColor("#ffffff"));
        set(QPalette::ToolTipText, QColor("#1a1a1a"));
        set(QPalette::Mid, QColor("#979da2"));
    }
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#9a9a9a"));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#9a9a9a"));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#9a9a9a"));
    return p;
}

void set_mode(QApplication& app, bool dark) {
    g_dark = dark;
    app.setPalette(accent_palette(dark));
}

// Follows the system: a theme change reaches every widget, so one re-check is queued for all of them. The
// application palette is reset first so that the platform's own palette can be read again.
class ThemeFollower final : public QObject {
public:
    explicit ThemeFollower(QApplication& app) : QObject(&app), app_(app) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::ThemeChange && !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    app_.setPalette(QPalette());
                    set_mode(app_, system_prefers_dark());
                    pending_ = false;
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    QApplication& app_;
    bool pending_ = false;
};

}  // namespace

void apply_theme(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setFont(default_ui_font());
    set_mode(app, system_prefers_dark());
    app.installEventFilter(new ThemeFollower(app));
}

bool dark_mode_active() {
    return g_dark;
}

}  // namespace sarvik
