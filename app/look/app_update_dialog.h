#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>

namespace yvn {

// The answer of an update check: the title, the installed version, the notes or the
// message, and for a published update the install note, the SHA-256 line to compare the
// download with, and "下载更新" (which leaves the dialog open).
class YVN_APP_EXPORT AppUpdateDialog : public QDialog {
    Q_OBJECT
public:
    AppUpdateDialog(const QJsonObject& answer, const QString& version, const QString& buildNumber,
                    QWidget* parent = nullptr);

signals:
    void downloadRequested(const QString& address);
};

} // namespace yvn
