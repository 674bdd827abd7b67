#include "backend/http_json.h"
#include "backend/request_errors.h"

#include <QJsonArray>
#include <QTest>

using namespace yvn;

class HttpJsonTest : public QObject {
    Q_OBJECT
private slots:
    void queryEncoding_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "abcXYZ019"
                               << "abcXYZ019";
        QTest::newRow("kept marks") << "-_.!~*'()"
                                    << "-_.!~*'()";
        QTest::newRow("space as plus") << "a b"
                                       << "a+b";
        QTest::newRow("reserved") << "a&b=c+d/e?f#g%"
                                  << "a%26b%3Dc%2Bd%2Fe%3Ff%23g%25";
        QTest::newRow("chinese upper-case hex") << "随州"
                                                << "%E9%9A%8F%E5%B7%9E";
    }
    void queryEncoding() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(encodeQueryComponent(value), encoded);
    }

    void queryKeepsCallerOrder() {
        QCOMPARE(encodeQuery({{"q", "财税 咨询"}, {"category", ""}, {"limit", "100"}}),
                 QStringLiteral("q=%E8%B4%A2%E7%A8%8E+%E5%92%A8%E8%AF%A2&category=&limit=100"));
        QCOMPARE(encodeQuery({}), QString());
    }

    void bodySetsLengthInBytes() {
        QNetworkRequest request;
        const QByteArray bytes = addJsonRequestBody(request, QJsonObject{{"name", "随州"}});
        QCOMPARE(bytes, QByteArray("{\"name\":\"随州\"}"));
        QCOMPARE(request.header(QNetworkRequest::ContentLengthHeader).toInt(), bytes.size());
    }

    void decodesAnyJsonValue() {
        QCOMPARE(decodeJsonAnswer(""), QJsonValue(QJsonObject()));
        QCOMPARE(decodeJsonAnswer("[1,2]"), QJsonValue(QJsonArray{1, 2}));
        QCOMPARE(decodeJsonAnswer("true"), QJsonValue(true));
        QCOMPARE(decodeJsonAnswer("\"好\""), QJsonValue(QStringLiteral("好")));
    }

    void refusesMalformedAnswers_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("html") << QByteArray("<html>502</html>");
        QTest::newRow("two values") << QByteArray("1,2");
        QTest::newRow("closing bracket smuggled") << QByteArray("1],[2");
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xC3\x28\"}");
        QTest::newRow("truncated") << QByteArray("{\"a\":");
    }
    void refusesMalformedAnswers() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(FormatError, decodeJsonAnswer(bytes));
    }
};

QTEST_GUILESS_MAIN(HttpJsonTest)
#include "http_json_test.moc"
