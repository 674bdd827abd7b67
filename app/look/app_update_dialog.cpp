/*
 * Turns the JSON answer of an update check into a modal dialog and runs the checked installer
 * download inside it. The constructor builds the widgets, and the answer decides there which
 * buttons exist at all. "下载并校验" enters startVerifiedDownload, which resolves the address and
 * starts an InstallerDownload; its signals drive the progress bar and finally downloadEnded, which
 * stores the path that "打开安装程序" opens.
 */
#include "look/app_update_dialog.h"

#include "look/installer_download.h"
#include "platform/platform.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <qcoro/qcorotask.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// Plain text keeps markup in strings from the answer, such as the notes, from being rendered:
// "<b>" shows as typed. QLabel would otherwise guess the format from the content.
QLabel* plainLine(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Missing or mistyped fields read as an empty object or string, so a partial answer still gives a
// dialog, just with less text.
AppUpdateDialog::AppUpdateDialog(const QJsonObject& answer, const QString& version,
                                 const QString& buildNumber, Resolve resolve, QWidget* parent)
    : QDialog(parent), m_resolve(std::move(resolve)) {
    setObjectName(QStringLiteral("appUpdateDialog"));
    setModal(true);
    setMinimumWidth(420);
    const QJsonValue latestValue = answer.value(QStringLiteral("latest"));
    const QJsonObject latest = latestValue.toObject();
    // Only a JSON true counts: the string "true", the number 1 or a missing field all mean no
    // update.
    const bool available = answer.value(QStringLiteral("available")) == QJsonValue(true);
    const QString title = available ? QStringLiteral("发现新版本 ") +
                                          latest.value(QStringLiteral("version")).toString()
                                    : QStringLiteral("检查更新");
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    auto* heading = plainLine(title, QStringLiteral("updateTitle"), this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);
    // Both values go into one arg call, which replaces in a single pass, so a "%2" inside the
    // version would not be filled with the build number.
    layout->addWidget(plainLine(QStringLiteral("当前版本 %1（%2）").arg(version, buildNumber),
                                QStringLiteral("updateInstalled"), this));

    // The order decides: an update shows its notes even when a message came too, and a message
    // wins over both fixed texts. Without a message, a null `latest` gives "暂未发布可用版本。", while an
    // object there means the installed build is current.
    QString body;
    if (available)
        body = latest.value(QStringLiteral("notes")).toString();
    else if (answer.value(QStringLiteral("message")).isString())
        body = answer.value(QStringLiteral("message")).toString();
    else if (!latestValue.isObject())
        body = QStringLiteral("暂未发布可用版本。");
    else
        body = QStringLiteral("当前已是最新版本。");
    layout->addWidget(plainLine(body, QStringLiteral("updateBody"), this));

    const QString sha256 = latest.value(QStringLiteral("sha256")).toString();
    if (available) {
        layout->addWidget(plainLine(
            QStringLiteral("下载后按系统提示安装。Windows 安装前请退出旧版；Android 请覆盖安装。"),
            QStringLiteral("updateInstallNote"), this));
        if (!sha256.isEmpty()) {
            auto* checksum = plainLine(QStringLiteral("安装包校验值（SHA-256）：\n") + sha256,
                                       QStringLiteral("updateChecksum"), this);
            checksum->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
            layout->addWidget(checksum);
        }
    }
    m_address = latest.value(QStringLiteral("download_url")).toString();
    m_sha256 = sha256;
    // The checked download needs a hash to compare with and a resolver to call; an empty
    // std::function would throw. Only under this condition are the progress row, the status line
    // and the two installer buttons created, so startVerifiedDownload and downloadEnded, reached
    // only through them, use them without null tests.
    const bool verifiable = available && !sha256.isEmpty() && m_resolve;
    if (verifiable) {
        m_progressRow = new QWidget(this);
        auto* row = new QHBoxLayout(m_progressRow);
        row->setContentsMargins(0, 0, 0, 0);
        m_progress = new QProgressBar(m_progressRow);
        m_progress->setObjectName(QStringLiteral("downloadProgress"));
        m_progress->setAccessibleName(QStringLiteral("下载进度"));
        auto* cancel = new QPushButton(QStringLiteral("取消下载"), m_progressRow);
        cancel->setObjectName(QStringLiteral("cancelDownloadButton"));
        cancel->setAccessibleName(cancel->text());
        cancel->setProperty("flat", true);
        // The download exists only after a first start, and the QPointer turns null once it is
        // deleted, hence the test.
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (m_download)
                m_download->cancel();
        });
        row->addWidget(m_progress, 1);
        row->addWidget(cancel);
        m_progressRow->hide();
        layout->addWidget(m_progressRow);
        m_downloadStatus = plainLine(QString(), QStringLiteral("downloadStatus"), this);
        m_downloadStatus->hide();
        layout->addWidget(m_downloadStatus);
    }

    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(close->text());
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (available) {
        // ActionRole triggers neither accepted nor rejected, so the dialog stays open. The address
        // goes out as published, without passing through m_resolve.
        auto* download =
            buttons->addButton(QStringLiteral("下载更新"), QDialogButtonBox::ActionRole);
        download->setObjectName(QStringLiteral("downloadUpdateButton"));
        download->setAccessibleName(download->text());
        download->setProperty("filled", true);
        const QString address = latest.value(QStringLiteral("download_url")).toString();
        connect(download, &QPushButton::clicked, this,
                [this, address] { emit downloadRequested(address); });
    }
    if (verifiable) {
        m_verifiedDownload =
            buttons->addButton(QStringLiteral("下载并校验"), QDialogButtonBox::ActionRole);
        m_verifiedDownload->setObjectName(QStringLiteral("verifiedDownloadButton"));
        m_verifiedDownload->setAccessibleName(m_verifiedDownload->text());
        connect(m_verifiedDownload, &QPushButton::clicked, this,
                &AppUpdateDialog::startVerifiedDownload);
        m_openInstaller =
            buttons->addButton(QStringLiteral("打开安装程序"), QDialogButtonBox::ActionRole);
        m_openInstaller->setObjectName(QStringLiteral("openInstallerButton"));
        m_openInstaller->setAccessibleName(m_openInstaller->text());
        m_openInstaller->hide();
        // m_installer is read at the tap, so it names the file of the latest verified download.
        connect(m_openInstaller, &QPushButton::clicked, this, [this] {
            const QUrl file = QUrl::fromLocalFile(m_installer);
            // The lambda captures nothing because its temporary object is gone once the coroutine
            // has suspended; parameters live on in the coroutine frame. The QPointer covers a
            // dialog closed while the launcher works, and a launcher that throws counts as not
            // opened.
            [](QPointer<AppUpdateDialog> dialog, QUrl target) -> QCoro::Task<> {
                bool opened = false;
                try {
                    opened = co_await Platform::instance().launcher().open(target);
                } catch (...) {
                }
                // The path as the system writes it (C:\Users\…), to paste into Explorer.
                if (!opened && dialog && dialog->m_downloadStatus)
                    dialog->m_downloadStatus->setText(
                        QStringLiteral("无法打开安装程序，请在文件夹中手动运行：") +
                        QDir::toNativeSeparators(target.toLocalFile()));
            }(this, file);
        });
    }
    layout->addWidget(buttons);
}

// Deleting here, not in the parent's child cleanup, happens while the dialog's members and widgets
// still exist. Without a download the pointer is null and delete does nothing.
AppUpdateDialog::~AppUpdateDialog() {
    // Closing the dialog ends a download that still runs; its partial file goes with it.
    delete m_download.data();
}

void AppUpdateDialog::startVerifiedDownload() {
    if (m_download && m_download->running())
        return;
    m_downloadStatus->show();
    // An address that does not resolve ends the attempt before the previous download is touched,
    // so the button for an installer verified earlier stays.
    const std::optional<QUrl> url = m_resolve(m_address);
    if (!url) {
        m_downloadStatus->setText(QStringLiteral("无法打开下载页面，请稍后重试。"));
        return;
    }
    delete m_download.data();
    m_download = new InstallerDownload(*url, m_sha256, this);
    connect(m_download, &InstallerDownload::progress, this, [this](qint64 received, qint64 total) {
        // A total of 0 or less counts as unknown, and the range 0 to 0 shows a busy bar. Otherwise
        // bytes are scaled to thousandths, since QProgressBar takes int and a large file could
        // exceed it: 30 MB of 120 MB gives 250.
        m_progress->setRange(0, total > 0 ? 1000 : 0);
        if (total > 0)
            m_progress->setValue(static_cast<int>(received * 1000 / total));
    });
    connect(m_download, &InstallerDownload::finished, this, &AppUpdateDialog::downloadEnded);
    // The earlier installer is withdrawn and the button locked first; start comes last, because an
    // end reported at once would otherwise have its message and button states overwritten here.
    m_openInstaller->hide();
    m_verifiedDownload->setEnabled(false);
    m_progress->setRange(0, 0);
    m_progressRow->show();
    m_downloadStatus->setText(QStringLiteral("正在下载安装包…"));
    m_download->start();
}

// Resets the row and the start button whatever the result, so a failed attempt can be repeated.
// Only a verified one sets m_installer and reveals the open button.
void AppUpdateDialog::downloadEnded(bool verified, const QString& message) {
    m_progressRow->hide();
    m_verifiedDownload->setEnabled(true);
    m_downloadStatus->setText(message);
    if (verified && m_download) {
        m_installer = m_download->filePath();
        m_openInstaller->show();
    }
}

} // namespace yvn
