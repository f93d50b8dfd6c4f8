// The program's fixed looks. Every table view: black rows with white text, 30 px rows, blue selection, dark
// headings in white Arial 11 bold, no scroll bars. Coloured buttons: their own fill, darker under the
// pointer, greyed when disabled.
#pragma once

class QPushButton;
class QString;
class QTableView;

namespace sarvik {

void apply_table_look(QTableView* view);

// A button with its own fill colour, a darker fill under the pointer and a greyed disabled state.
void style_button(QPushButton* button, const QString& fill);

// The blue accent of the mode in force.
QString accent_colour();

}  // namespace sarvik
