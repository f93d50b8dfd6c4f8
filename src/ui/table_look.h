// The look shared by every table view of the program: black rows with white text, 30 px rows, blue
// selection, dark headings in white Arial 11 bold, no scroll bars.
#pragma once

class QTableView;

namespace sarvik {

void apply_table_look(QTableView* view);

}  // namespace sarvik
