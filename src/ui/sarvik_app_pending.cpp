/*
 * Defines the project, export and update actions as immediate returns, so Ctrl+S and Ctrl+O leave
 * the job untouched.
 */
#include "ui/sarvik_app.h"

namespace sarvik {

void SarvikApp::save_project() {}
void SarvikApp::load_project() {}
// Both arguments go unread, so every path yields false.
bool SarvikApp::load_project_from_path(const QString&, bool) {
    return false;
}
void SarvikApp::export_csv() {}
void SarvikApp::export_pdf() {}
void SarvikApp::check_for_updates() {}
void SarvikApp::show_update_ui(const QString&) {}
void SarvikApp::start_update() {}
void SarvikApp::download_logic(std::string) {}
void SarvikApp::finalize_update() {}

}  // namespace sarvik
