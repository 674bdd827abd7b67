#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// The system's file open and save dialogs; none when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // nameFilters in QFileDialog form, e.g. "图片 (*.png *.jpg)".
    virtual QCoro::Task<std::optional<QString>> openFile(QString title,
                                                         QStringList nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName) = 0;
};

} // namespace yvn
