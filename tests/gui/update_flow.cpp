// A user checks for updates from the settings of the personal page: the development backend
// publishes a newer build with its installer, the program offers it, and "下载并校验"
// downloads that installer, checks it against the published SHA-256 and keeps it.
//
// By default the backend runs in this process and publishes a stand-in installer. With
// YVN_UPDATE_BACKEND (its address) and YVN_UPDATE_INSTALLER (the file it publishes), the
// flow runs against a development backend started outside, as scripts/windows does with the
// real installer.
#include "gui_driver.h"
#include "local_dev_server.h"
#include "look/installer_download.h"
#include "platform/platform.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(&file);
    return digest.result().toHex();
}

QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

class UpdateFlow : public QObject {
    Q_OBJECT
private slots:
    void offeredInstallerIsDownloadedAndVerified() {
        const qint64 installed = Platform::instance().versionInfo().buildNumber().toLongLong();
        const QString newer = QStringLiteral("9.0.0");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());

        QString base = qEnvironmentVariable("YVN_UPDATE_BACKEND");
        QString installer = qEnvironmentVariable("YVN_UPDATE_INSTALLER");
        std::unique_ptr<LocalDevServer> server;
        if (base.isEmpty()) {
            // Bytes no text codec or line-ending rule would leave alone.
            installer = scratch.filePath(QStringLiteral("stand-in-setup.exe"));
            QFile file(installer);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes;
            for (int i = 0; i < 300'000; ++i)
                bytes.append(char((i * 7 + i / 256) % 256));
            file.write(bytes);
            file.close();
            server = std::make_unique<LocalDevServer>([&](dev::DevServerConfig& config) {
                config.appRelease.version = newer;
                config.appRelease.buildNumber = installed + 1;
                config.appRelease.downloadFile = installer;
                config.appRelease.downloadUrl = QStringLiteral("/api/app/download");
                config.appRelease.sha256 = QString::fromLatin1(sha256Of(installer));
            });
            QString error;
            QVERIFY2(server->start(&error), qPrintable(error));
            base = server->baseUrl();
        }
        const QByteArray expected = sha256Of(installer);
        QVERIFY2(!expected.isEmpty(), qPrintable(installer));
        // The verified installer outlives the dialog, as the user opens it afterwards: it goes
        // to a temporary folder of this test's own, which goes with the test, and never into
        // the one other tests count their downloads in.
        const QString temporary = scratch.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(temporary));
        for (const char* variable : {"TMPDIR", "TMP", "TEMP"})
            qputenv(variable, QDir::toNativeSeparators(temporary).toUtf8());
        QVERIFY2(QFileInfo(QDir::tempPath()) == QFileInfo(temporary), qPrintable(QDir::tempPath()));

        TestPlatform platform;
        LaunchAddress address(base);
        YorvaneApp app;
        app.resize(1200, 860);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* stack = app.homePage()->findChild<QStackedWidget*>();
        QVERIFY(stack);
        QTRY_VERIFY_WITH_TIMEOUT(
            stack->currentWidget() && stack->currentWidget()->objectName() == "loginPage", 15000);

        for (const char* name : {"login-terms", "login-privacy"}) {
            auto* box = app.findChild<QCheckBox*>(name);
            QVERIFY2(box, name);
            QVERIFY(click(box, QPoint(4, box->height() / 2)));
        }
        QTest::keyClicks(app.findChild<QLineEdit*>("usernameEdit"), "demo_customer");
        QTest::keyClicks(app.findChild<QLineEdit*>("passwordEdit"), "Yorvane-Demo-2025");
        auto* login = app.findChild<QPushButton*>("loginButton");
        QTRY_VERIFY(login->isEnabled());
        QVERIFY(click(login));
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget()->objectName(), QStringLiteral("pageFrame"),
                                  30000);

        // The personal page, its settings, and the update tile at their end.
        QAbstractButton* mine = nullptr;
        for (auto* button : app.findChildren<QAbstractButton*>("navAccount"))
            if (button->isVisible())
                mine = button;
        QVERIFY(mine);
        QVERIFY(click(mine));
        QAbstractButton* settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((settings = visibleChild<QAbstractButton>(
                                      &app, QStringLiteral("moduleMenuEntry_1"))) != nullptr,
                                 15000);
        QVERIFY(click(settings));
        QAbstractButton* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = visibleChild<QAbstractButton>(
                                      &app, QStringLiteral("appUpdateTile"))) != nullptr,
                                 15000);
        QVERIFY(click(tile));

        QDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<QDialog>(QStringLiteral("appUpdateDialog"))),
                                 30000);
        QVERIFY2(labelText(dialog, "updateTitle").startsWith(QStringLiteral("发现新版本 ")),
                 qPrintable(labelText(dialog, "updateTitle")));
        QVERIFY2(labelText(dialog, "updateChecksum").endsWith(QString::fromLatin1(expected)),
                 qPrintable(labelText(dialog, "updateChecksum")));

        auto* verified = dialog->findChild<QPushButton*>("verifiedDownloadButton");
        QVERIFY(verified);
        QVERIFY(click(verified));
        QTRY_COMPARE_WITH_TIMEOUT(labelText(dialog, "downloadStatus"),
                                  QStringLiteral("安装包已下载并通过 SHA-256 校验。"), 120000);
        auto* open = dialog->findChild<QPushButton*>("openInstallerButton");
        QVERIFY(open && open->isVisible());
        auto* download = dialog->findChild<InstallerDownload*>();
        QVERIFY(download);
        const QString kept = download->filePath();
        QVERIFY2(QFile::exists(kept), qPrintable(kept));
        QVERIFY2(kept.startsWith(QDir::tempPath() + '/'), qPrintable(kept));
        QCOMPARE(sha256Of(kept), expected);
        QCOMPARE(QFileInfo(kept).size(), QFileInfo(installer).size());

        QVERIFY(click(dialog->findChild<QPushButton*>("closeButton")));
        QTRY_VERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(UpdateFlow)
#include "update_flow.moc"
