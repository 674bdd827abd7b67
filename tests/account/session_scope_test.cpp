/*
 * Checks how a backend address becomes the name under which its session is stored. sessionScope()
 * reduces the address, together with an optional launch value, to one fixed launcher scope or to
 * the address's origin. sessionEntryKey() then encodes such a scope as a storage key. Both are
 * tested as plain functions from input to text, so no page or backend is involved.
 */
#include "state/session_store.h"

#include <QTest>

using namespace yvn;

class SessionScopeTest : public QObject {
    Q_OBJECT
private slots:
    void scope_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("launch"); // "<none>" when the variable is absent
        QTest::addColumn<QString>("scope");
        // A QString column can't hold an absent value, so this marker stands for it and scope()
        // turns it back into nullopt.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("launcher") << "http://127.0.0.1:9000"
                                  << "http://127.0.0.1:9000"
                                  << "local-launcher";
        // The port differs from the row above but the scope does not, so a launched backend finds
        // its stored session again on a new port.
        QTest::newRow("launcher, other port") << "http://127.0.0.1:53117"
                                              << "http://127.0.0.1:53117"
                                              << "local-launcher";
        QTest::newRow("development default, not launched")
            << "http://127.0.0.1:8000" << none << "http://127.0.0.1:8000";
        QTest::newRow("launch value for another base") << "http://127.0.0.1:8000"
                                                       << "http://127.0.0.1:9000"
                                                       << "http://127.0.0.1:8000";
        // The values are compared as text: one extra slash is enough to lose the launcher scope,
        // although both name the same origin.
        QTest::newRow("launch value with trailing slash") << "http://127.0.0.1:9000"
                                                          << "http://127.0.0.1:9000/"
                                                          << "http://127.0.0.1:9000";
        QTest::newRow("launch value with spaces") << "http://127.0.0.1:9000"
                                                  << " http://127.0.0.1:9000 "
                                                  << "http://127.0.0.1:9000";
        QTest::newRow("launched https is an origin") << "https://127.0.0.1:9000"
                                                     << "https://127.0.0.1:9000"
                                                     << "https://127.0.0.1:9000";
        // Base and launch value match here, so the absent port alone decides the result.
        QTest::newRow("launched without a port is an origin") << "http://127.0.0.1"
                                                              << "http://127.0.0.1"
                                                              << "http://127.0.0.1";
        // The host is compared by its spelling; localhost is not treated as 127.0.0.1.
        QTest::newRow("launched localhost is an origin") << "http://localhost:9000"
                                                         << "http://localhost:9000"
                                                         << "http://localhost:9000";
        QTest::newRow("path dropped")
            << "https://api.example.cn/v2/" << none << "https://api.example.cn";
        QTest::newRow("https default port dropped")
            << "https://api.example.cn:443" << none << "https://api.example.cn";
        // Two reductions at once: port 80 is the default for http and "/x" is a path, so only
        // scheme and host remain.
        QTest::newRow("http default port dropped")
            << "http://api.example.cn:80/x" << none << "http://api.example.cn";
        QTest::newRow("other port kept")
            << "https://api.example.cn:8443/api" << none << "https://api.example.cn:8443";
        QTest::newRow("host lower-cased")
            << "https://API.Example.CN" << none << "https://api.example.cn";
        // The brackets must survive, or the port could not be told apart from the address.
        QTest::newRow("IPv6 literal") << "http://[::1]:8000" << none << "http://[::1]:8000";
    }
    void scope() {
        QFETCH(QString, base);
        QFETCH(QString, launch);
        QFETCH(QString, scope);
        const std::optional<QString> launchValue =
            launch == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(launch);
        QCOMPARE(sessionScope(base, launchValue), scope);
    }

    // Compares two results with each other, so it holds whatever form the shared scope takes.
    void pathOnlyDifferencesShareOneScope() {
        QCOMPARE(sessionScope("https://api.example.cn/a", std::nullopt),
                 sessionScope("https://api.example.cn/b/c", std::nullopt));
    }

    // A key is the prefix "yvn_session_" followed by the scope's UTF-8 bytes in URL-safe base64
    // without padding. For "local-launcher", 14 bytes make four full groups and two spare bytes,
    // so 16 + 3 = 19 characters follow the prefix. Changing this form would leave stored sessions
    // under keys that are no longer looked up.
    void entryKey_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("key");
        // "local-launcher" is 14 bytes: base64 ends in "=", which is removed.
        QTest::newRow("launcher") << "local-launcher"
                                  << "yvn_session_bG9jYWwtbGF1bmNoZXI";
        // 10 bytes: base64 ends in "==", both removed.
        QTest::newRow("two padding characters") << "http://abc"
                                                << "yvn_session_aHR0cDovL2FiYw";
        // 9 bytes: no padding at all.
        QTest::newRow("no padding") << "http://ab"
                                    << "yvn_session_aHR0cDovL2Fi";
        // UTF-8 bytes, and the URL-safe alphabet: standard base64 would write "/" here.
        QTest::newRow("UTF-8") << QStringLiteral("https://政务.cn")
                               << "yvn_session_aHR0cHM6Ly_mlL_liqEuY24";
    }
    void entryKey() {
        QFETCH(QString, scope);
        QFETCH(QString, key);
        QCOMPARE(sessionEntryKey(scope), key);
        // States the padding rule on its own, so it still guards the keys if an expected value
        // above is edited.
        QVERIFY(!sessionEntryKey(scope).contains(QLatin1Char('=')));
    }
};

// Only strings are handled here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(SessionScopeTest)
#include "session_scope_test.moc"
