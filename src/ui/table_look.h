// The program's fixed looks. Every table view: black rows with white text, 30 px rows, blue selection, dark
// headings in white Arial 11 bold, no scroll bars. Coloured buttons: their own fill, darker under the
// pointer, greyed when disabled, and a focus ring that shows in either mode. The fonts are ui_font.h's.
#pragma once

#include <QString>

#include "ui/ui_font.h"

class QPushButton;
class QTableView;
class QWidget;

namespace sarvik {

void apply_table_look(QTableView* view);

// A button with its own fill colour, a darker fill under the pointer (or `hover`), a greyed disabled state
// and a focus ring. The colours are kept on the button, so restyle_buttons can redraw it for the other mode.
void style_button(QPushButton* button, const QString& fill, const QString& hover);
inline void style_button(QPushButton* button, const QString& fill) {
    style_button(button, fill, {});
}
// A button filled with the accent of the mode in force.
void style_accent_button(QPushButton* button);
// Styles every button under `root` that style_button styled, for the mode now in force. The accent
// button follows the accent of that mode.
void restyle_buttons(QWidget* root);

// The keyboard focus ring of buttons and selectors in the mode in force.
QString focus_ring_colour();

// Gives `column` of `view` all the width its other columns leave, never less than the width it has now.
void give_spare_width_to(QTableView* view, int column);

// The blue accent of the mode in force.
QString accent_colour();

// The look of entries on the dark dimension panel: a fill and a border that stand out from it in both modes.
QString panel_entry_style();

}  // namespace sarvik
