// One row of a window that narrows in a single step. While the row has the width its items need at their
// usual sizes, they keep those sizes; on a narrower window (a small screen, or one scaled to 150 %) the
// listed widgets take their narrow widths and the listed spacings their narrow sizes, all together, so the
// window still fits its screen and looks as before wherever it did.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class QBoxLayout;
class QSpacerItem;

namespace sarvik {

class NarrowRow final : public QObject {
public:
    // `row` holds the items, in its own layout or in the layouts of its child widgets.
    explicit NarrowRow(QWidget* row);

    // A widget of fixed width; narrow_width is at most that width. A hidden widget saves nothing.
    void add_widget(QWidget* widget, int narrow_width);
    // A fixed spacing of `layout`, its last item when added.
    void add_last_spacing(QBoxLayout* layout, int narrow_width);

    bool narrow() const { return narrow_; }
    // Takes the step or goes back as the row's width asks; called on every resize and layout change.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        QBoxLayout* layout = nullptr;
        QSpacerItem* spacing = nullptr;
        int wide = 0;
        int narrow = 0;
    };
    int saving() const;
    void apply(bool narrow);

    QWidget* row_;
    std::vector<Item> items_;
    bool narrow_ = false;
};

}  // namespace sarvik
