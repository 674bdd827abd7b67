// The program behind an enterprise proxy: with the system's proxy set, a backend on the
// company network is reached through it (the requests, the installer download and the
// realtime channel), while the development launcher on 127.0.0.1 is always reached directly.
//
// Qt never hands a loopback destination to the proxy, so the proxied backend is named by a
// host name that only the proxy resolves (to the test backend on 127.0.0.1): a connection
// that went around the proxy could not reach it at all.
#include "../account/account_test_support.h"
#include "gui_driver.h"
#include "look/installer_download.h"
#include "shell/home_page.h"
#include "system_proxy.h"
#include "system_proxy_setting.h"
#include "test_http_proxy.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <algorithm>
#include <optional>

using namespace yvn;
using namespace yvn::test;

namespace {

// Reserved: it resolves nowhere but in the proxy.
const QString kCompanyHost = QStringLiteral("yorvane-backend.invalid");

QString shownPage(const HomePage& page) {
    auto* stack = page.findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// "METHOD /path?query" of each request the proxy carried to `base`, sorted.
QStringList proxiedTo(const QList<ProxiedRequest>& requests, const QString& base) {
    QStringList out;
    for (const ProxiedRequest& request : requests) {
        const QString target = QString::fromLatin1(request.target);
        if (request.method != "CONNECT" && target.startsWith(base))
            out << QString::fromLatin1(request.method) + QLatin1Char(' ') + target.mid(base.size());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The same for each request the backend received.
QStringList received(const TestBackend& backend) {
    QStringList out;
    for (const RecordedRequest& request : backend.requests())
        out << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.target;
    std::sort(out.begin(), out.end());
    return out;
}

int tunnelsTo(const QList<ProxiedRequest>& requests, const QByteArray& authority) {
    return int(std::count_if(requests.cbegin(), requests.cend(), [&](const ProxiedRequest& r) {
        return r.method == "CONNECT" && r.target == authority;
    }));
}

} // namespace

class ProxyTest : public QObject {
    Q_OBJECT
    TestHttpProxy m_proxy;
    std::optional<SystemProxySetting> m_setting;

private slots:
    void initTestCase() {
        QVERIFY(m_proxy.start());
        m_proxy.addHost(kCompanyHost, QStringLiteral("127.0.0.1"));
        m_setting.emplace(QStringLiteral("127.0.0.1:%1").arg(m_proxy.port()));
        QVERIFY(m_setting->applied());
        qunsetenv("YVN_LAUNCH_API_BASE_URL");
        // What the host does at start-up, before the application makes any network object.
        host::followSystemProxy();
    }
    void cleanupTestCase() { m_setting.reset(); }

    void init() { m_proxy.clearRequests(); }
    // A request the closed page had on its way may still reach the proxy: let it land
    // before the next case starts counting.
    void cleanup() { QTRY_COMPARE(m_proxy.openConnections(), 0); }

    void loginAndRealtimeFollowTheProxy_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("launcher");
        QTest::addColumn<bool>("proxied");
        QTest::newRow("saved backend on the company network") << kCompanyHost << false << true;
        QTest::newRow("development launcher") << "127.0.0.1" << true << false;
        QTest::newRow("saved backend on 127.0.0.1") << "127.0.0.1" << false << false;
    }
    void loginAndRealtimeFollowTheProxy() {
        QFETCH(QString, host);
        QFETCH(bool, launcher);
        QFETCH(bool, proxied);
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        serveAccount(backend, "tok-proxy");
        backend.requireWebSocketToken("tok-proxy");
        const QString base = QStringLiteral("http://%1:%2").arg(host).arg(backend.port());
        std::optional<LaunchAddress> launch;
        if (launcher)
            launch.emplace(base);
        else
            platform.presetPreference("yvn_api_base_url", base);

        HomePage page;
        page.resize(1000, 760);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(page), QStringLiteral("loginPage"), 10000);
        QCOMPARE(page.state()->_apiRoot->text(), base);
        for (const char* name : {"login-terms", "login-privacy"}) {
            auto* box = page.findChild<QCheckBox*>(name);
            QVERIFY(box);
            QVERIFY(click(box, QPoint(4, box->height() / 2)));
        }
        QTest::keyClicks(page.findChild<QLineEdit*>("usernameEdit"), "alice");
        QTest::keyClicks(page.findChild<QLineEdit*>("passwordEdit"), "secret-password");
        auto* login = page.findChild<QPushButton*>("loginButton");
        QTRY_VERIFY(login->isEnabled());
        QVERIFY(click(login));
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(page), QStringLiteral("pageFrame"), 10000);

        // The realtime channel opens and carries frames both ways.
        QTRY_COMPARE(backend.openWebSockets(), 1);
        backend.sendFrame({{"type", "ready"}});
        QTRY_COMPARE(page.state()->_connectionStatus, QStringLiteral("实时消息已连接"));
        QCOMPARE(backend.countOf("/api/login"), 1);
        QCOMPARE(backend.webSocketHandshakes().size(), 1);

        if (proxied) {
            // Every request the backend received came through the proxy, each once.
            QTRY_COMPARE(proxiedTo(m_proxy.requests(), base), received(backend));
            QVERIFY(received(backend).contains(QStringLiteral("POST /api/login")));
            QVERIFY(received(backend).contains(QStringLiteral("GET /api/health")));
            const QByteArray authority =
                QStringLiteral("%1:%2").arg(host).arg(backend.port()).toUtf8();
            QCOMPARE(tunnelsTo(m_proxy.requests(), authority), 1);
        } else {
            QCOMPARE(m_proxy.requests().size(), 0);
        }
    }

    void installerDownloadFollowsTheProxy_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("proxied");
        QTest::newRow("published on the company network") << kCompanyHost << true;
        QTest::newRow("published on 127.0.0.1") << "127.0.0.1" << false;
    }
    void installerDownloadFollowsTheProxy() {
        QFETCH(QString, host);
        QFETCH(bool, proxied);
        TestBackend backend;
        QVERIFY(backend.start());
        const QByteArray installer(200 * 1024, 'x');
        Reply reply = Reply::raw(installer);
        reply.contentType = "application/octet-stream";
        backend.on("GET", "/downloads/yorvane-setup.exe", reply);
        const QString base = QStringLiteral("http://%1:%2").arg(host).arg(backend.port());

        InstallerDownload download(
            QUrl(base + QStringLiteral("/downloads/yorvane-setup.exe")),
            QString::fromLatin1(
                QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()));
        QSignalSpy finished(&download, &InstallerDownload::finished);
        download.start();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY2(finished[0][0].toBool(), qPrintable(finished[0][1].toString()));
        QFile file(download.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), installer);
        file.close();
        QDir(QFileInfo(file).absolutePath()).removeRecursively();

        QCOMPARE(backend.countOf("/downloads/yorvane-setup.exe"), 1);
        QCOMPARE(proxiedTo(m_proxy.requests(), base),
                 proxied ? QStringList{QStringLiteral("GET /downloads/yorvane-setup.exe")}
                         : QStringList{});
        QCOMPARE(m_proxy.requests().size(), proxied ? 1 : 0);
    }
};

QTEST_MAIN(ProxyTest)
#include "proxy_test.moc"
