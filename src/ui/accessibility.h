// What the program shows to assistive technology beyond Qt's own: an open popup menu, such as the results
// table's row menu, is listed under the application beside the windows, so that a reader walking the tree
// from the application finds it and its items (Qt lists only the windows that are no popups); and the
// program's windows, plain widgets, have the role of a window.
#pragma once

namespace sarvik {

// Installs the program's accessible interfaces; call once, after the application object exists.
void install_accessibility();

}  // namespace sarvik
