#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QAccessibleWidget>
#include <QApplication>
#include <QList>
#include <QMenu>

namespace sarvik {
namespace {

// The open popup menus, in the application's order of top-level widgets.
QList<QMenu*> open_menus() {
    QList<QMenu*> menus;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(w); menu != nullptr && menu->isVisible()) {
            menus.append(menu);
        }
    }
    return menus;
}

// The application: its windows as Qt lists them, then the open popup menus.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(open_menus().size());
    }
    QAccessibleInterface* child(int index) const override {
        int windows = QAccessibleApplication::childCount();
        if (index < windows) {
            return QAccessibleApplication::child(index);
        }
        QList<QMenu*> menus = open_menus();
        index -= windows;
        return index < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0 || child == nullptr) {
            return index;
        }
        int at = static_cast<int>(open_menus().indexOf(qobject_cast<QMenu*>(child->object())));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + at;
    }
};

QAccessibleInterface* make_interface(const QString& class_name, QObject* object) {
    if (object == qApp && class_name == QLatin1String("QApplication")) {
        return new ApplicationAccessible;
    }
    // The program's own windows are plain widgets, which Qt presents as a client area: they are windows.
    auto* widget = qobject_cast<QWidget*>(object);
    bool own = class_name == QLatin1String("QWidget") || class_name.startsWith(QLatin1String("sarvik::"));
    if (own && widget != nullptr && widget->windowType() == Qt::Window) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void install_accessibility() {
    QAccessible::installFactory(make_interface);
}

}  // namespace sarvik
