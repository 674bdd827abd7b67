#include "look/app_update_dialog.h"

#include "shell/theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

QLabel* plainLine(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

AppUpdateDialog::AppUpdateDialog(const QJsonObject& answer, const QString& version,
                                 const QString& buildNumber, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("appUpdateDialog"));
    setModal(true);
    setMinimumWidth(420);
    const QJsonValue latestValue = answer.value(QStringLiteral("latest"));
    const QJsonObject latest = latestValue.toObject();
    const bool available = answer.value(QStringLiteral("available")) == QJsonValue(true);
    const QString title = available ? QStringLiteral("发现新版本 ") +
                                          latest.value(QStringLiteral("version")).toString()
                                    : QStringLiteral("检查更新");
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    auto* heading = plainLine(title, QStringLiteral("updateTitle"), this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);
    layout->addWidget(plainLine(QStringLiteral("当前版本 %1（%2）").arg(version, buildNumber),
                                QStringLiteral("updateInstalled"), this));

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

    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(close->text());
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (available) {
        auto* download =
            buttons->addButton(QStringLiteral("下载更新"), QDialogButtonBox::ActionRole);
        download->setObjectName(QStringLiteral("downloadUpdateButton"));
        download->setAccessibleName(download->text());
        download->setProperty("filled", true);
        const QString address = latest.value(QStringLiteral("download_url")).toString();
        connect(download, &QPushButton::clicked, this,
                [this, address] { emit downloadRequested(address); });
    }
    layout->addWidget(buttons);
}

} // namespace yvn
