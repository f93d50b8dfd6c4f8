#include "ui/file_writer.h"

#include <utility>

#include "files/atomic_write.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"

namespace sarvik {

std::function<void(const Result<std::string>&)> file_writer(QWidget* owner, Dialogs& dialogs,
                                                            std::filesystem::path target, QString failure,
                                                            QString success) {
    auto outcome = file_outcome(owner, dialogs, failure, success);
    return [owner, &dialogs, target = std::move(target), failure, outcome](const Result<std::string>& bytes) {
        run_action(owner, dialogs, failure, [&] {
            outcome(bytes ? write_file_atomic(target, *bytes) : Result<void>(Error{bytes.error()}));
        });
    };
}

std::function<void(const Result<void>&)> file_outcome(QWidget* owner, Dialogs& dialogs, QString failure,
                                                      QString success) {
    return [owner, &dialogs, failure, success](const Result<void>& written) {
        run_action(owner, dialogs, failure, [&] {
            if (!written) {
                dialogs.error(owner, "Error", failure + to_qstring(written.error()));
                return;
            }
            dialogs.information(owner, "Success", success);
        });
    };
}

}  // namespace sarvik
