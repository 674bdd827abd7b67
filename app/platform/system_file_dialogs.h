#pragma once

#include "app_export.h"
#include "platform/file_dialogs.h"

namespace yvn {

// The system's open and save dialogs through QFileDialog, window-modal over the active
// window and awaited without a nested event loop.
class YVN_APP_EXPORT SystemFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) override;
};

} // namespace yvn
