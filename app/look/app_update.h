#pragma once

#include "app_export.h"

#include <QAbstractButton>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// The `build_number` the update check sends: the build number when it is a whole number,
// else 0.
YVN_APP_EXPORT qint64 updateBuildNumber(const QString& buildNumber);
// The download address resolved against the API base as typed; usable only as http(s) with
// a host and without user-info. None for anything else, or when the base is no address.
YVN_APP_EXPORT std::optional<QUrl> resolveDownloadAddress(const QString& apiBaseText,
                                                          const QString& address);

// The tile "检查更新" of the account pages. A tap asks the backend whether a newer build is
// published (the client reports its build and platform; the backend decides) and shows the
// answer with the notes, the installer's SHA-256 and "下载更新". Disabled while it checks.
class YVN_APP_EXPORT AppUpdateTile : public QAbstractButton {
    Q_OBJECT
public:
    using FetchJson = std::function<QCoro::Task<QJsonValue>(QString path)>;
    // `apiBaseText` is read at each download: the address as typed in the server settings.
    // `notify` shows a transient notice.
    AppUpdateTile(FetchJson fetchJson, std::function<QString()> apiBaseText,
                  std::function<void(const QString&)> notify, QWidget* parent = nullptr);

    // Runs one check; a tap while one runs does nothing.
    QCoro::Task<> _check();
    bool checking() const { return m_checking; }
    QString summaryLine() const { return m_summaryLine; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setChecking(bool checking);
    QCoro::Task<> openDownload(QString address);

    FetchJson m_fetchJson;
    std::function<QString()> m_apiBaseText;
    std::function<void(const QString&)> m_notify;
    bool m_checking = false;
    QString m_summaryLine = QStringLiteral("查看版本和更新说明");
    QTimer m_spinner;
    int m_spinAngle = 0;
};

} // namespace yvn
