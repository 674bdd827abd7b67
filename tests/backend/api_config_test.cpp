/*
 * Checks the rules for the server's base address: which texts are accepted, which of three sources
 * wins, how a text is trimmed, and which WebSocket address follows from it. Each function ending
 * in _data fills a table, and Qt Test runs the function of the same name without that ending once
 * for each row. The functions under test get plain values and no server is started. A new rule
 * therefore usually needs only a new row.
 */
#include "backend/api_config.h"

#include <QTest>

using namespace yvn;

class ApiConfigTest : public QObject {
    Q_OBJECT
private slots:
    // The accepted form is http or https, a host, an optional port and at most a single slash
    // after it.
    void validity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain http") << "http://127.0.0.1:8000" << true;
        QTest::newRow("https host") << "https://api.example.cn" << true;
        // A lone slash is the one path allowed; "/api" two rows below is refused.
        QTest::newRow("single slash path") << "https://api.example.cn/" << true;
        QTest::newRow("surrounding spaces") << "  http://a.cn  " << true;
        QTest::newRow("path") << "http://a.cn/api" << false;
        QTest::newRow("query") << "http://a.cn?x=1" << false;
        // The question mark alone counts as a query, so the rule must ask whether a query is
        // present and not whether its text is empty.
        QTest::newRow("empty query") << "http://a.cn?" << false;
        QTest::newRow("fragment") << "http://a.cn#top" << false;
        QTest::newRow("user info") << "http://me@a.cn" << false;
        QTest::newRow("ftp") << "ftp://a.cn" << false;
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("not a url") << "127.0.0.1:8000" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validity() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidApiBaseUrl(text), valid);
    }

    void resolution_data() {
        QTest::addColumn<QString>("production");
        QTest::addColumn<QVariant>("launch");
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QString>("expected");
        // An invalid QVariant means that the source gave nothing, which is different from giving
        // an empty text.
        const QVariant none;
        QTest::newRow("nothing") << "" << none << none << "http://127.0.0.1:8000";
        QTest::newRow("launcher with trailing slash")
            << "" << QVariant("http://127.0.0.1:9000/") << none << "http://127.0.0.1:9000";
        QTest::newRow("launcher localhost refused")
            << "" << QVariant("http://localhost:9000") << none << "http://127.0.0.1:8000";
        QTest::newRow("launcher without port")
            << "" << QVariant("http://127.0.0.1") << none << "http://127.0.0.1:8000";
        // Port 80 is the default for http, so naming it is treated like leaving it out, and the
        // launcher's address is refused for lack of a port.
        QTest::newRow("launcher port 80 counts as none")
            << "" << QVariant("http://127.0.0.1:80") << none << "http://127.0.0.1:8000";
        QTest::newRow("launcher shorthand loopback refused")
            << "" << QVariant("http://127.1:9000") << none << "http://127.0.0.1:8000";
        QTest::newRow("launcher hex loopback refused")
            << "" << QVariant("http://0x7f000001:9000") << none << "http://127.0.0.1:8000";
        QTest::newRow("launcher https refused")
            << "" << QVariant("https://127.0.0.1:9000") << none << "http://127.0.0.1:8000";
        QTest::newRow("refused launcher falls to saved")
            << "" << QVariant("http://10.0.0.1:9000") << QVariant("https://api.a.cn")
            << "https://api.a.cn";
        QTest::newRow("saved with three slashes")
            << "" << none << QVariant("https://api.a.cn///") << "https://api.a.cn";
        QTest::newRow("saved with a slash between spaces")
            << "" << none << QVariant("https://api.a.cn/ /") << "https://api.a.cn";
        QTest::newRow("launcher with a slash between spaces")
            << "" << QVariant("http://127.0.0.1:9000/ / ") << none << "http://127.0.0.1:9000";
        QTest::newRow("production with a slash between spaces")
            << " https://prod.a.cn / /" << none << none << "https://prod.a.cn";
        // The saved address has to meet the general rule, and after it only the default is left.
        QTest::newRow("saved with path")
            << "" << none << QVariant("https://api.a.cn/api") << "http://127.0.0.1:8000";
        QTest::newRow("saved with query")
            << "" << none << QVariant("https://a.cn?x=1") << "http://127.0.0.1:8000";
        QTest::newRow("saved with fragment")
            << "" << none << QVariant("https://a.cn#f") << "http://127.0.0.1:8000";
        QTest::newRow("saved with user info")
            << "" << none << QVariant("https://u:p@a.cn") << "http://127.0.0.1:8000";
        QTest::newRow("launcher beats saved")
            << "" << QVariant("http://127.0.0.1:9100") << QVariant("https://api.a.cn")
            << "http://127.0.0.1:9100";
        QTest::newRow("production wins")
            << "https://prod.a.cn/" << QVariant("http://127.0.0.1:9100")
            << QVariant("https://api.a.cn") << "https://prod.a.cn";
        // The path makes the production address invalid, so the saved one is used although
        // production would normally win.
        QTest::newRow("invalid production ignored")
            << "https://prod.a.cn/api" << none << QVariant("https://api.a.cn")
            << "https://api.a.cn";
    }
    void resolution() {
        QFETCH(QString, production);
        QFETCH(QVariant, launch);
        QFETCH(QVariant, saved);
        QFETCH(QString, expected);
        // Turns a table cell into the optional that the resolver takes: an invalid QVariant
        // becomes nullopt, all others their text.
        const auto opt = [](const QVariant& v) {
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // The resolver takes launcher, saved, production; the table's columns begin with
        // production. Mixing them up would still compile for the two optionals.
        QCOMPARE(resolveApiBaseUrl(opt(launch), opt(saved), production), expected);
    }

    void normalization_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing slashes") << " http://a.cn/// "
                                          << "http://a.cn";
        QTest::newRow("slash between spaces") << "http://a.cn/ /"
                                              << "http://a.cn";
        // Normalising does not ask whether the address is valid. This one has a single slash after
        // the scheme and keeps it, since only the ends of the text are touched.
        QTest::newRow("found by fuzzing") << "  https:/2an.c. / "
                                          << "https:/2an.c.";
        // Goes down step by step to nothing: "/ /", "/ ", "/" and then the empty text.
        QTest::newRow("only slashes and spaces") << " / / "
                                                 << "";
    }
    void normalization() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizeApiBaseUrl(text), expected);
        // Normalising twice changes nothing more.
        QCOMPARE(normalizeApiBaseUrl(expected), expected);
    }

    // http becomes ws and https becomes wss, a given port is kept, none is added where it was
    // missing, and the path is /ws.
    void realtimeAddress_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("development default") << "http://127.0.0.1:8000"
                                             << "ws://127.0.0.1:8000/ws";
        QTest::newRow("https without port") << "https://api.a.cn"
                                            << "wss://api.a.cn/ws";
        // The spaces must be gone before the address is put together.
        QTest::newRow("https with port") << " https://api.a.cn:8443 "
                                         << "wss://api.a.cn:8443/ws";
        QTest::newRow("http without port") << "http://a.cn"
                                           << "ws://a.cn/ws";
    }
    void realtimeAddress() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(realtimeUriForApiBase(base).toString(), expected);
    }
};

QTEST_GUILESS_MAIN(ApiConfigTest)
#include "api_config_test.moc"
