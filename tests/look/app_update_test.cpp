// The update check: the build number sent, the answer's dialog, the download address rule
// and the tile's guard against a second check, against the test backend.
#include "../account/account_test_support.h"
#include "look/app_update.h"
#include "platform/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QUrlQuery>

using namespace yvn;
using namespace yvn::test;

namespace {

// Reports whatever version and build strings it is given. The download test puts one in place of
// the platform's own to run a check whose build number, "beta", is not a number.
class FixedVersion : public VersionInfo {
public:
    FixedVersion(QString version, QString build) : m_version(version), m_build(build) {}
    QString version() const override { return m_version; }
    QString buildNumber() const override { return m_build; }

private:
    QString m_version, m_build;
};

// Both parameters are taken by value, so the coroutine keeps its own copies while it waits for the
// answer. A reference to the caller's path could be gone by the time the request resumes.
QCoro::Task<QJsonValue> fetch(QPointer<HomePageState> state, QString path) {
    const RequestOptions options;
    co_return co_await state->_request(path, options);
}

// Adds a shown update tile to the state fixture. The tile is declared after notices and belongs to
// the derived part, so it is destroyed before the list its callback writes to and before the
// backend and state of the base.
struct TileFixture : StateFixture {
    QStringList notices;
    std::unique_ptr<AppUpdateTile> tile;

    // Returns false when the state does not start or the window is not exposed in time, so callers
    // wrap it in QVERIFY. The tile has to be on screen because the tests click it with the mouse.
    bool start() {
        if (!startState())
            return false;
        QPointer<HomePageState> alive = state.get();
        // The three callbacks are the tile's links to the outside: one sends a request through the
        // page state, one gives the backend address as it was at this moment, and one collects
        // notices for the tests to compare.
        tile = std::make_unique<AppUpdateTile>([alive](QString path) { return fetch(alive, path); },
                                               [base = backend.baseUrl()] { return base; },
                                               [this](const QString& text) { notices << text; });
        tile->resize(360, 64);
        tile->show();
        return QTest::qWaitForWindowExposed(tile.get());
    }
};

// A missing label and an empty one both give an empty string, which is how the tests state that a
// line is not there. The dialog itself must not be null.
QString lineOf(QDialog* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// The version and build number the project's CMake file gives this build.
const QString kVersion = QStringLiteral(YVN_PROJECT_VERSION);
const QString kBuild = QStringLiteral(YVN_BUILD_NUMBER);

} // namespace

class AppUpdateTest : public QObject {
    Q_OBJECT
private slots:
    // The whole text has to be a non-negative number: "18b" counts as 0, not as the 18 it starts
    // with, and "-3" and "1.5" become 0 as well.
    void buildNumberSent_data() {
        QTest::addColumn<QString>("build");
        QTest::addColumn<qint64>("sent");
        QTest::newRow("whole number") << "18" << qint64(18);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("letters") << "18b" << qint64(0);
        QTest::newRow("negative") << "-3" << qint64(0);
        QTest::newRow("fraction") << "1.5" << qint64(0);
    }
    void buildNumberSent() {
        QFETCH(QString, build);
        QFETCH(qint64, sent);
        QCOMPARE(updateBuildNumber(build), sent);
    }

    // An empty expected value means the address is refused. A path is joined to the backend's
    // base, while an absolute https address is kept as it is, unless it carries user-info. A path
    // with an unusable base is refused too.
    void downloadAddressRule_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        const QString base = QStringLiteral("http://127.0.0.1:8000");
        QTest::newRow("path on the backend") << base << "/downloads/yorvane-setup.exe"
                                             << "http://127.0.0.1:8000/downloads/yorvane-setup.exe";
        QTest::newRow("absolute https") << base << "https://cdn.example.com/y.exe"
                                        << "https://cdn.example.com/y.exe";
        QTest::newRow("ftp") << base << "ftp://cdn.example.com/y.exe" << QString();
        QTest::newRow("user-info") << base << "https://user:pw@cdn.example.com/y.exe" << QString();
        QTest::newRow("no host") << base << "file:///C:/y.exe" << QString();
        QTest::newRow("script") << base << "javascript:alert(1)" << QString();
        QTest::newRow("base is no address") << "::nope"
                                            << "/downloads/y.exe" << QString();
        QTest::newRow("empty") << base << "" << QString();
    }
    void downloadAddressRule() {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        const std::optional<QUrl> url = resolveDownloadAddress(base, address);
        QCOMPARE(url ? url->toString() : QString(), opened);
    }

    // With no update available, the text depends on the rest of the answer: a null latest means
    // nothing is published, a filled one means the installation is current, and a message from the
    // backend is shown word for word.
    void answerIsShownAsTheBackendSaysIt_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("checksum");
        QTest::addColumn<bool>("download");
        const QJsonObject latest{{"version", "0.1.17"},
                                 {"notes", "修复若干问题"},
                                 {"sha256", "ab12"},
                                 {"download_url", "/downloads/y.exe"}};
        // This is a separate copy, so removing the checksum here leaves it in the latest used by
        // the other rows.
        QJsonObject noChecksum = latest;
        noChecksum.remove("sha256");
        QTest::newRow("update") << QJsonObject{{"available", true}, {"latest", latest}}
                                << "发现新版本 0.1.17"
                                << "修复若干问题" << true << true;
        QTest::newRow("update without checksum")
            << QJsonObject{{"available", true}, {"latest", noChecksum}} << "发现新版本 0.1.17"
            << "修复若干问题" << false << true;
        QTest::newRow("nothing published")
            << QJsonObject{{"available", false}, {"latest", QJsonValue()}} << "检查更新"
            << "暂未发布可用版本。" << false << false;
        QTest::newRow("up to date")
            << QJsonObject{{"available", false}, {"latest", latest}} << "检查更新"
            << "当前已是最新版本。" << false << false;
        QTest::newRow("message") << QJsonObject{{"available", false}, {"message", "已是最新"}}
                                 << "检查更新"
                                 << "已是最新" << false << false;
    }
    void answerIsShownAsTheBackendSaysIt() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, checksum);
        QFETCH(bool, download);
        TileFixture f;
        f.backend.on("GET", "/api/app/version", Reply::json(answer));
        QVERIFY(f.start());
        QCOMPARE(f.tile->summaryLine(), QStringLiteral("查看版本和更新说明"));
        QVERIFY(click(f.tile.get()));
        QDialog* dialog = nullptr;
        // The assignment inside the check is repeated on each try, so dialog holds the visible one
        // once the wait succeeds.
        QTRY_VERIFY((dialog = visibleDialog("appUpdateDialog")));
        // value(0) gives an empty record if no request came, so the comparisons below fail cleanly
        // instead of reading past the list.
        const QUrlQuery query(f.backend.requestsTo("/api/app/version").value(0).query);
        QCOMPARE(query.queryItemValue("platform"), QStringLiteral("windows"));
        QCOMPARE(query.queryItemValue("build_number"), kBuild);
        QCOMPARE(lineOf(dialog, "updateTitle"), title);
        QCOMPARE(lineOf(dialog, "updateInstalled"),
                 QStringLiteral("当前版本 %1（%2）").arg(kVersion, kBuild));
        QCOMPARE(lineOf(dialog, "updateBody"), body);
        QCOMPARE(lineOf(dialog, "updateChecksum"),
                 checksum ? QStringLiteral("安装包校验值（SHA-256）：\nab12") : QString());
        // The button must not exist at all when there is nothing to download; a hidden one would
        // fail here.
        QCOMPARE(dialog->findChild<QPushButton*>("downloadUpdateButton") != nullptr, download);
        QCOMPARE(f.tile->summaryLine(), QStringLiteral("当前版本 %1 · %2").arg(kVersion, kBuild));
        clickIn(dialog, "closeButton");
        QTRY_VERIFY(!f.tile->checking());
        QVERIFY(f.tile->isEnabled());
    }

    void downloadOpensTheResolvedAddressOrSaysItCannot() {
        TileFixture f;
        const std::shared_ptr<VersionInfo> installed = Platform::instance().version;
        Platform::instance().version = std::make_shared<FixedVersion>("0.2.0", "beta");
        // The platform object is shared by all tests in the process, and a failing QVERIFY returns
        // from the function at once. The guard puts the real version back on every way out.
        const auto restore = qScopeGuard([installed] { Platform::instance().version = installed; });
        QJsonObject latest{{"version", "0.2.1"}, {"download_url", "/downloads/y.exe"}};
        // The handler holds latest by reference, so the address changed further down is what the
        // second check receives.
        f.backend.on("GET", "/api/app/version", [&latest](const RecordedRequest&) {
            return Reply::json(QJsonObject{{"available", true}, {"latest", latest}});
        });
        QVERIFY(f.start());
        QVERIFY(click(f.tile.get()));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog("appUpdateDialog")));
        QCOMPARE(QUrlQuery(f.backend.requestsTo("/api/app/version").value(0).query)
                     .queryItemValue("build_number"),
                 QStringLiteral("0"));
        clickIn(dialog, "downloadUpdateButton");
        QTRY_COMPARE(f.platform.launcher->opened,
                     QList<QUrl>{QUrl(f.backend.baseUrl() + "/downloads/y.exe")});
        QVERIFY(dialog->isVisible());
        // The launcher now refuses, so the same valid address must lead to a notice while the
        // dialog stays usable.
        f.platform.launcher->accept = false;
        clickIn(dialog, "downloadUpdateButton");
        QTRY_COMPARE(f.notices, QStringList{"无法打开下载页面，请稍后重试。"});
        clickIn(dialog, "closeButton");

        latest.insert("download_url", "ftp://cdn.example.com/y.exe");
        // Accepting again makes sure the second notice comes from the address rule and not from a
        // refusing launcher.
        f.platform.launcher->accept = true;
        QTRY_VERIFY(f.tile->isEnabled());
        QVERIFY(click(f.tile.get()));
        QTRY_VERIFY((dialog = visibleDialog("appUpdateDialog")));
        clickIn(dialog, "downloadUpdateButton");
        QTRY_COMPARE(f.notices.size(), 2);
        // The two entries are the accepted opening and the refused one, since the launcher records
        // both. The ftp address never reached it.
        QCOMPARE(f.platform.launcher->opened.size(), 2);
    }

    void verifiedDownloadKeepsOnlyAMatchingInstaller_data() {
        QTest::addColumn<bool>("matching");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("status");
        QTest::newRow("matching") << true << false
                                  << QStringLiteral("安装包已下载并通过 SHA-256 校验。");
        QTest::newRow("mismatch") << false << false
                                  << QStringLiteral(
                                         "安装包校验失败，文件与发布的校验值不符，已删除。");
        // The checksum matches in this row, so only the cancelling can explain why no installer is
        // offered.
        QTest::newRow("cancelled") << true << true << QStringLiteral("已取消下载。");
    }
    void verifiedDownloadKeepsOnlyAMatchingInstaller() {
        QFETCH(bool, matching);
        QFETCH(bool, cancelled);
        QFETCH(QString, status);
        TileFixture f;
        const QByteArray installer = QByteArray("MZ installer bytes ").repeated(5000);
        const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256);
        // The digest is published in upper case, so the match must not depend on letter case. The
        // other value has the right length, 64 digits, but belongs to different bytes.
        const QString published =
            matching ? QString::fromLatin1(digest.toHex().toUpper()) : QString(64, '0');
        f.backend.on("GET", "/api/app/version",
                     Reply::json(QJsonObject{
                         {"available", true},
                         {"latest", QJsonObject{{"version", "0.1.17"},
                                                {"sha256", published},
                                                {"download_url", "/api/app/download?v=17"}}}}));
        // The three-second delay keeps the download unfinished long enough for the cancel button
        // to be clicked.
        f.backend.on("GET", "/api/app/download", Reply::raw(installer).after(cancelled ? 3000 : 0));
        const QDir temp = QDir::temp();
        // Folders left by other runs may already be there, so the test compares the listing before
        // and after instead of expecting none.
        const QStringList before = temp.entryList({"yvn-update-*"}, QDir::Dirs);
        QVERIFY(f.start());
        QVERIFY(click(f.tile.get()));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog("appUpdateDialog")));
        clickIn(dialog, "verifiedDownloadButton");
        if (cancelled) {
            QTRY_VERIFY(dialog->findChild<QWidget*>("downloadProgress")->isVisible());
            clickIn(dialog, "cancelDownloadButton");
        }
        QTRY_COMPARE_WITH_TIMEOUT(lineOf(dialog, "downloadStatus"), status, 10000);
        auto* open = dialog->findChild<QPushButton*>("openInstallerButton");
        QCOMPARE(open->isVisible(), matching && !cancelled);
        if (!open->isVisible()) {
            // After a mismatch or a cancel, the download's temporary folder must be gone, not just
            // its file.
            QCOMPARE(temp.entryList({"yvn-update-*"}, QDir::Dirs), before);
            return;
        }
        QVERIFY(click(open));
        QTRY_COMPARE(f.platform.launcher->opened.size(), 1);
        const QString path = f.platform.launcher->opened.value(0).toLocalFile();
        QVERIFY(path.endsWith("/yorvane-setup.exe"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), installer);
        // A system that will not open it: the user is told where the installer lies, written
        // the way the system writes paths (a drive letter and backslashes on Windows).
        f.platform.launcher->accept = false;
        QVERIFY(click(open));
        const QString manual = QStringLiteral("无法打开安装程序，请在文件夹中手动运行：");
        QTRY_COMPARE(lineOf(dialog, "downloadStatus"), manual + QDir::toNativeSeparators(path));
#if defined(Q_OS_WIN)
        // Skips the drive letter just after the message and looks at the next two characters, as
        // in C:\.
        QVERIFY2(lineOf(dialog, "downloadStatus").mid(manual.size() + 1, 2) == QLatin1String(":\\"),
                 qPrintable(lineOf(dialog, "downloadStatus")));
#endif
        // Windows does not delete a file that is still open, so it is closed before its folder is
        // removed. A successful download leaves that folder behind for the installer to run from.
        saved.close();
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
    }

    // The 300 ms delay holds the first check open while the second click arrives. One request in
    // total shows the click started nothing, and the failure must end in a notice, an enabled tile
    // and no dialog.
    void aSecondTapWhileCheckingRunsNothingAndFailuresSaySo() {
        TileFixture f;
        f.backend.on("GET", "/api/app/version", Reply::error(502, "网关错误").after(300));
        QVERIFY(f.start());
        QVERIFY(click(f.tile.get()));
        QTRY_VERIFY(f.tile->checking());
        QVERIFY(!f.tile->isEnabled());
        QTest::mouseClick(f.tile.get(), Qt::LeftButton);
        QTRY_COMPARE(f.notices, QStringList{"检查更新失败，请确认服务连接后重试。"});
        QCOMPARE(f.backend.countOf("/api/app/version"), 1);
        QVERIFY(!f.tile->checking());
        QVERIFY(f.tile->isEnabled());
        QVERIFY(!visibleDialog("appUpdateDialog"));
    }
};

QTEST_MAIN(AppUpdateTest)
#include "app_update_test.moc"
