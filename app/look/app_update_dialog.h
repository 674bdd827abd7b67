#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace yvn {

// The answer of an update check: the title, the installed version, the notes or the
// message, and for a published update the install note, the SHA-256 line to compare the
// download with, and "下载更新" (which leaves the dialog open). With a published checksum it
// also offers "下载并校验": the installer is downloaded here, checked against the checksum,
// and only a matching file can be opened.
class InstallerDownload;

class YVN_APP_EXPORT AppUpdateDialog : public QDialog {
    Q_OBJECT
public:
    // `resolve` turns the published address into a usable one (none when it is not).
    using Resolve = std::function<std::optional<QUrl>(const QString&)>;
    AppUpdateDialog(const QJsonObject& answer, const QString& version, const QString& buildNumber,
                    Resolve resolve = {}, QWidget* parent = nullptr);
    ~AppUpdateDialog() override;

signals:
    void downloadRequested(const QString& address);

private:
    void startVerifiedDownload();
    void downloadEnded(bool verified, const QString& message);

    Resolve m_resolve;
    QString m_address;
    QString m_sha256;
    QPointer<InstallerDownload> m_download;
    QPushButton* m_verifiedDownload = nullptr;
    QWidget* m_progressRow = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_downloadStatus = nullptr;
    QPushButton* m_openInstaller = nullptr;
    QString m_installer;
};

} // namespace yvn
