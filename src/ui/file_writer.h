// The one way a window writes a file it has made: atomically, with the outcome in a box.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "ui/dialogs.h"

namespace sarvik {

// Writes a file task's bytes to `target` atomically and shows the outcome: "{failure}{error}" in an error
// box, or `success` in an information box; bytes that could not be made are reported the same way. It
// may run after a worker has finished, with no action around it: running out of memory in it ends in the
// box "{failure}the memory ran out".
std::function<void(const Result<std::string>&)> file_writer(QWidget* owner, Dialogs& dialogs,
                                                            std::filesystem::path target, QString failure,
                                                            QString success);

// The box of a file task that wrote its file itself (on a worker): "{failure}{error}" or `success`.
std::function<void(const Result<void>&)> file_outcome(QWidget* owner, Dialogs& dialogs, QString failure,
                                                      QString success);

}  // namespace sarvik
