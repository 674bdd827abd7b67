// The program against an HTTPS and WSS backend. A certificate it cannot trust (signed by
// itself, expired, or made out for another host name) ends the connection inside the TLS
// handshake: the user sees the network text and the server receives not one byte of a
// request, so neither a password nor a token leaves. A chain from a trusted authority works.
#include "../account/login_page_fixture.h"
#include "base/request_errors.h"
#include "look/installer_download.h"
#include "task_run.h"
#include "test_certificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

using namespace yvn;
using namespace yvn::test;
using Server = TestCertificates::Server;

Q_DECLARE_METATYPE(TestCertificates::Server)

namespace {

const QString kToken = QStringLiteral("tls-token-5c1e0b");
const QString kPassword = QStringLiteral("tls-password-9a7d44");
const QByteArray kInstaller = "MZ installer of the next version";

TestCertificates& certificates() {
    static TestCertificates made;
    return made;
}

// The login page against an HTTPS backend. Its address is the one an earlier run saved: the
// local launcher only ever names plain http on 127.0.0.1.
struct HttpsFixture : LoginPageFixture {
    bool tlsOn = false;

    explicit HttpsFixture(Server certificate) {
        tlsOn = backend.useTls(certificates().serverConfiguration(certificate));
        launch.reset();
        platform.presetPreference(QStringLiteral("yvn_api_base_url"), backend.baseUrl());
        serveAccount(backend, kToken);
        backend.requireWebSocketToken(kToken);
    }
};

// What the server has received so far: requests, WebSocket openings, and connections that
// carried any byte of a request. A refused connection must add nothing to it.
QList<qsizetype> received(const TestBackend& backend) {
    return {backend.requests().size(), backend.webSocketHandshakes().size(),
            backend.connectionsWithData()};
}

// One request of the state, its answer dropped; `start` keeps how it failed.
QCoro::Task<> request(HomePageState& state, QString path) {
    RequestOptions options; // a named local: see the GCC 12 note in the request layer
    co_await state._request(path, options);
}

void untrustedRows() {
    QTest::addColumn<Server>("certificate");
    QTest::newRow("signed by itself") << Server::SelfSigned;
    QTest::newRow("expired") << Server::Expired;
    QTest::newRow("another host name") << Server::OtherHost;
}

} // namespace

class HttpsCertificateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(certificates().generate(), qPrintable(certificates().error()));
        // The certificates say what each row claims of them.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(certificates().certificate(Server::Expired).expiryDate() < now);
        QVERIFY(certificates().certificate(Server::Valid).expiryDate() > now);
        QCOMPARE(certificates().certificate(Server::OtherHost).issuerDisplayName(),
                 certificates().authority().subjectDisplayName());
        QVERIFY(certificates().certificate(Server::SelfSigned).isSelfSigned());
        QCOMPARE(certificates().certificate(Server::OtherHost).subjectAlternativeNames().values(),
                 QStringList{"api.example.cn"});
        QCOMPARE(
            certificates().certificate(Server::OtherHost).subjectInfo(QSslCertificate::CommonName),
            QStringList{"api.example.cn"});
        // Trusted by this test process only.
        certificates().trustAuthority();
    }

    void untrustedCertificateGetsNothing_data() { untrustedRows(); }
    void untrustedCertificateGetsNothing() {
        QFETCH(Server, certificate);
        HttpsFixture f(certificate);
        QVERIFY(f.tlsOn);
        QVERIFY(f.start());
        // Start-up met the certificate at the health check and stopped there.
        QVERIFY(f.backend.tlsHandshakes() >= 1);
        QVERIFY(!f.state()._serverReachable);
        QCOMPARE(f.state()._connectionStatus, QStringLiteral("暂时无法连接服务，请稍后重试"));

        // A login: the attempt goes no further than the handshake.
        f.tickBoth();
        f.type(QStringLiteral("alice"), kPassword);
        const int handshakes = f.backend.tlsHandshakes();
        f.clickLogin();
        QTRY_COMPARE(f.notice(), QStringLiteral("登录服务暂不可用，请稍后再试。"));
        QVERIFY(f.backend.tlsHandshakes() > handshakes);
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QVERIFY(!f.state()._token);
        QCOMPARE(received(f.backend), (QList<qsizetype>{0, 0, 0}));

        // The same server with a certificate from the trusted authority: the same login
        // goes through, so only the certificate stood in the way. The first press loads the
        // documents the user never saw, which clears both boxes to be ticked again.
        QVERIFY(f.backend.useTls(certificates().serverConfiguration(Server::Valid)));
        f.state()._pollTimer->stop(); // below, the server is swapped between two polls
        f.state()._navIndex = 3;      // back to 0 once the session's lists have loaded
        f.clickLogin();
        QTRY_VERIFY(f.backend.countOf("/api/legal/documents") == 1 &&
                    !f.find<QPushButton>("loginButton")->isEnabled());
        f.tickBoth();
        f.clickLogin();
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QTRY_COMPARE(f.state()._navIndex, 0);
        QCOMPARE(f.backend.requestsTo("/api/login").value(0).json().value("password").toString(),
                 kPassword);
        QTRY_COMPARE(f.backend.webSocketHandshakes().size(), 1);
        QCOMPARE(f.backend.webSocketHandshakes()[0].header("authorization"),
                 "Bearer " + kToken.toUtf8());
        QTRY_COMPARE(f.backend.openWebSockets(), 1);
        const int loads = f.backend.countOf("/api/conversations");
        f.backend.sendFrame({{"type", "ready"}});
        QTRY_COMPARE(f.state()._connectionStatus, QStringLiteral("实时消息已连接"));
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), loads + 1);
        QTRY_VERIFY(!f.state()._polling);

        // Mid-session the server shows the untrusted certificate (a man in the middle, say)
        // and the realtime channel drops. Neither the reconnect nor the poll, both carrying
        // the token, gets a byte through; the session stays and the user is told.
        QVERIFY(f.backend.useTls(certificates().serverConfiguration(certificate)));
        const QList<qsizetype> before = received(f.backend);
        const int handshakesBefore = f.backend.tlsHandshakes();
        f.state()._realtimeLimits.second = std::chrono::milliseconds(20);
        f.state()._pollTimer->start(std::chrono::milliseconds(100));
        f.backend.closeWebSockets();
        QTRY_COMPARE_WITH_TIMEOUT(f.state()._connectionStatus,
                                  QStringLiteral("后台暂不可达，消息会在恢复连接后重试"), 10000);
        // The first delay follows the drop, the second a refused reconnect.
        QTRY_VERIFY(f.state()._reconnectAttempts >= 2);
        QVERIFY(f.backend.tlsHandshakes() >= handshakesBefore + 2);
        // A request of the user's own, token and all, ends with the network text.
        const auto me = start(request(f.state(), QStringLiteral("/me")));
        QTRY_VERIFY(me->done);
        QVERIFY(isNetworkFailure(me->error));
        QCOMPARE(errorText(me->error), QStringLiteral("服务暂不可用，请检查网络后重试。"));
        QCOMPARE(received(f.backend), before);
        QVERIFY(!f.state()._realtimeSocket);
        QCOMPARE(f.state()._token, std::optional<QString>(kToken));
        QCOMPARE(f.current(), QStringLiteral("pageFrame"));
    }

    // The installer of a newer version comes over its own connection; it needs a trusted
    // certificate as much as the API does.
    void installerDownloadNeedsATrustedCertificate_data() {
        untrustedRows();
        QTest::newRow("trusted chain") << Server::Valid;
    }
    void installerDownloadNeedsATrustedCertificate() {
        QFETCH(Server, certificate);
        TestBackend backend;
        QVERIFY(backend.useTls(certificates().serverConfiguration(certificate)));
        QVERIFY(backend.start());
        backend.on("GET", "/yorvane-setup-2.0.exe", Reply::raw(kInstaller));
        InstallerDownload download(
            QUrl(backend.baseUrl() + "/yorvane-setup-2.0.exe"),
            QString::fromLatin1(
                QCryptographicHash::hash(kInstaller, QCryptographicHash::Sha256).toHex()));
        QSignalSpy finished(&download, &InstallerDownload::finished);
        download.start();
        QTRY_COMPARE(finished.size(), 1);
        const bool trusted = certificate == Server::Valid;
        QCOMPARE(finished[0][0].toBool(), trusted);
        QCOMPARE(finished[0][1].toString(),
                 trusted ? QStringLiteral("安装包已下载并通过 SHA-256 校验。")
                         : QStringLiteral("下载失败，请检查网络后重试。"));
        QCOMPARE(QFileInfo::exists(download.filePath()), trusted);
        QVERIFY(backend.tlsHandshakes() >= 1);
        QCOMPARE(backend.requests().size(), trusted ? 1 : 0);
        QCOMPARE(backend.connectionsWithData(), trusted ? 1 : 0);
        if (trusted)
            QDir(QFileInfo(download.filePath()).absolutePath()).removeRecursively();
    }
};

QTEST_MAIN(HttpsCertificateTest)
#include "https_certificate_test.moc"
