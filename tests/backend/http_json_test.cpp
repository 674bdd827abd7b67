/*
 * Checks the helpers that write query strings and JSON bodies and that read JSON answers back,
 * without any network. Encoding and decoding are tested apart, with the expected text or bytes
 * written out in full. The last table goes through both decodeJsonAnswer and jsonTextForm, because
 * what is shown for a number depends on how the decoder kept it.
 */
#include "base/http_json.h"
#include "base/request_errors.h"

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
        // These marks stay as they are; the other punctuation in the table is percent-encoded.
        QTest::newRow("kept marks") << "-_.!~*'()"
                                    << "-_.!~*'()";
        QTest::newRow("space as plus") << "a b"
                                       << "a+b";
        // A real plus sign must become %2B, because a bare plus already stands for a space.
        QTest::newRow("reserved") << "a&b=c+d/e?f#g%"
                                  << "a%26b%3Dc%2Bd%2Fe%3Ff%23g%25";
        // Each character is three bytes in UTF-8, and each byte becomes one percent group: E9 9A
        // 8F, then E5 B7 9E.
        QTest::newRow("chinese upper-case hex") << "随州"
                                                << "%E9%9A%8F%E5%B7%9E";
    }
    void queryEncoding() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(encodeQueryComponent(value), encoded);
    }

    // The pairs are written in the order given and not sorted, and an empty value still leaves
    // "category=" in place.
    void queryKeepsCallerOrder() {
        QCOMPARE(encodeQuery({{"q", "财税 咨询"}, {"category", ""}, {"limit", "100"}}),
                 QStringLiteral("q=%E8%B4%A2%E7%A8%8E+%E5%92%A8%E8%AF%A2&category=&limit=100"));
        QCOMPARE(encodeQuery({}), QString());
    }

    void bodySetsLengthInBytes() {
        QNetworkRequest request;
        const QByteArray bytes = addJsonRequestBody(request, QJsonObject{{"name", "随州"}});
        QCOMPARE(bytes, QByteArray("{\"name\":\"随州\"}"));
        // Bytes and characters differ here: the text has 13 characters but 17 bytes, as the two
        // Chinese ones take three bytes each. A length counted in characters would cut the body
        // short.
        QCOMPARE(request.header(QNetworkRequest::ContentLengthHeader).toInt(), bytes.size());
    }

    void decodesAnyJsonValue() {
        // An empty body is read as an empty object, so an answer without content is no error.
        QCOMPARE(decodeJsonAnswer(""), QJsonValue(QJsonObject()));
        QCOMPARE(decodeJsonAnswer("[1,2]"), QJsonValue(QJsonArray{1, 2}));
        QCOMPARE(decodeJsonAnswer("true"), QJsonValue(true));
        QCOMPARE(decodeJsonAnswer("\"好\""), QJsonValue(QStringLiteral("好")));
    }

    void refusesMalformedAnswers_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("html") << QByteArray("<html>502</html>");
        // A reader that put brackets round the text to accept bare values would turn this into the
        // valid array [1,2]. This row and the next one keep such a short cut from passing several
        // values for one.
        QTest::newRow("two values") << QByteArray("1,2");
        QTest::newRow("closing bracket smuggled") << QByteArray("1],[2");
        // 0xC3 opens a two-byte character, but 0x28 cannot be its second byte.
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xC3\x28\"}");
        QTest::newRow("truncated") << QByteArray("{\"a\":");
    }
    void refusesMalformedAnswers() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(FormatError, decodeJsonAnswer(bytes));
    }

    void textFormOfAnswerValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QByteArray("\"用户名已存在\"") << "用户名已存在";
        QTest::newRow("whole number") << QByteArray("-42") << "-42";
        // This is 2^53, up to which a double holds each whole number exactly.
        QTest::newRow("largest exact whole number")
            << QByteArray("9007199254740992") << "9007199254740992";
        QTest::newRow("fraction") << QByteArray("2.5") << "2.5";
        QTest::newRow("null") << QByteArray("null") << "null";
        // Written in compact form, so the space after the colon is gone.
        QTest::newRow("object") << QByteArray("{\"code\": 3}") << "{\"code\":3}";
        // Found by fuzzing: numbers outside the range of qint64 were converted to it.
        QTest::newRow("far above qint64")
            << QByteArray("6888888888888888888888888888888") << "6.88889e+30";
        // One more than the largest qint64, so it takes the floating-point form with six
        // significant digits.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << "9.22337e+18";
        QTest::newRow("far below qint64") << QByteArray("-1e300") << "-1e+300";
    }
    void textFormOfAnswerValues() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(jsonTextForm(decodeJsonAnswer(bytes)), text);
    }
};

QTEST_GUILESS_MAIN(HttpJsonTest)
#include "http_json_test.moc"
