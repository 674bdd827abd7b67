// Pieces of the server that need no network: the password hash, the account rules, query
// decoding, the request size guard's reading, region matching and the offline city table.

#include "account_rules.h"
#include "auth.h"
#include "city_table.h"
#include "legal_documents.h"
#include "password_hash.h"
#include "request_size_guard.h"
#include "router.h"
#include "server_config.h"

#include <QCryptographicHash>
#include <QTest>

using namespace yvn::dev;

// Calls the server's helper functions and its request scanner directly with fixed input and
// compares the results with literals, so a failure points at one function. Qt Test runs each
// private slot as a test of its own. The slots share no fields, so none depends on another having
// run first. The exception in form is the request limit test: the slot ending in _data fills a
// table, and its partner of the same name runs once for each row.
class TstDevserverUnits : public QObject {
    Q_OBJECT

private slots:
    void pbkdf2MatchesReferenceVector() {
        // RFC 7914, section 11: PBKDF2-HMAC-SHA256 of "passwd" / "salt", one round.
        const QByteArray expected =
            QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        // The last argument is the output length in bytes. SHA-256 yields 32 at a time, so 64
        // takes two blocks and also covers the block counter and the joining of blocks.
        QCOMPARE(PasswordHash::pbkdf2Sha256("passwd", "salt", 1, 64), expected);
        // RFC 7914: "Password" / "NaCl", 80000 rounds.
        QCOMPARE(PasswordHash::pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
                 QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                            "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
    }

    void passwordHashIsSaltedAndVerifies() {
        const QString first = PasswordHash::make(QStringLiteral("correct horse battery"), 1000);
        const QString second = PasswordHash::make(QStringLiteral("correct horse battery"), 1000);
        QVERIFY(first != second); // random salt
        // tst_persistence.cpp searches the raw database file for the same "pbkdf2_sha256$" prefix,
        // so a change of format has to reach both tests.
        QVERIFY(first.startsWith(QStringLiteral("pbkdf2_sha256$1000$")));
        QVERIFY(!first.contains(QStringLiteral("correct")));
        QVERIFY(PasswordHash::verify(QStringLiteral("correct horse battery"), first));
        // Only the case of the last letter differs, so this fails if the comparison ignores case
        // or drops the end of the password.
        QVERIFY(!PasswordHash::verify(QStringLiteral("correct horse batterY"), first));
        // Stored text that is not in the expected format has to give a plain false.
        QVERIFY(!PasswordHash::verify(QStringLiteral("x"), QStringLiteral("plain-text")));
        // Here the fields are all in place, but a count of zero rounds must still be refused.
        QVERIFY(!PasswordHash::verify(QStringLiteral("x"),
                                      QStringLiteral("pbkdf2_sha256$0$AA==$AA==")));
        // A hash made with another round count still verifies (the count is stored).
        const QString slow = PasswordHash::make(QStringLiteral("一二三四五六七八九十abc"), 5000);
        QVERIFY(PasswordHash::verify(QStringLiteral("一二三四五六七八九十abc"), slow));
    }

    void tokensAreRandomUrlSafeText() {
        const QString a = secureRandomToken();
        const QString b = secureRandomToken();
        QVERIFY(a != b);
        // 32 bytes are 256 bits; at six bits a character that is 42.67, rounded up to 43.
        QCOMPARE(a.size(), 43); // 32 bytes, base64url without padding
        QVERIFY(!a.contains(QLatin1Char('=')) && !a.contains(QLatin1Char('+')) &&
                !a.contains(QLatin1Char('/')));
        QCOMPARE(Auth::tokenDigest(a).size(), 64);
        QVERIFY(Auth::tokenDigest(a) != a);
    }

    // The scheme name matches in either case and spaces around the token are dropped. Another
    // scheme, a missing token and an empty header all come back as an empty string, so a caller
    // cannot tell them apart. QString() also equals a non-null empty string, so null is not
    // distinguished here.
    void bearerHeaderParsing() {
        QCOMPARE(Auth::bearerToken("Bearer abc"), QStringLiteral("abc"));
        QCOMPARE(Auth::bearerToken("bearer   abc  "), QStringLiteral("abc"));
        QCOMPARE(Auth::bearerToken("Basic abc"), QString());
        QCOMPARE(Auth::bearerToken("Bearer"), QString());
        QCOMPARE(Auth::bearerToken(""), QString());
    }

    // Lengths 3 and 64 are the inclusive ends; 2 and 65 fall just outside.
    void accountNameRule() {
        QVERIFY(isValidAccountName(QStringLiteral("abc")));
        QVERIFY(isValidAccountName(QStringLiteral("a.b-c_9")));
        QVERIFY(isValidAccountName(QString(64, QLatin1Char('x'))));
        QVERIFY(!isValidAccountName(QStringLiteral("ab")));
        QVERIFY(!isValidAccountName(QString(65, QLatin1Char('x'))));
        QVERIFY(!isValidAccountName(QStringLiteral("a b c")));
        // Three characters satisfy the length rule, so this refusal comes from the set of allowed
        // characters.
        QVERIFY(!isValidAccountName(QStringLiteral("张三丰")));
    }

    // Both ends are inclusive: 12 and 256 pass, 11 and 257 do not.
    void passwordLengthRule() {
        QVERIFY(isValidPasswordLength(QString(12, QLatin1Char('p'))));
        QVERIFY(isValidPasswordLength(QString(256, QLatin1Char('p'))));
        QVERIFY(!isValidPasswordLength(QString(11, QLatin1Char('p'))));
        QVERIFY(!isValidPasswordLength(QString(257, QLatin1Char('p'))));
    }

    void emailRule() {
        QVERIFY(isValidEmail(QStringLiteral("li.ming@example.com")));
        QVERIFY(!isValidEmail(QStringLiteral("li.ming@")));
        QVERIFY(!isValidEmail(QStringLiteral("li ming@example.com")));
        // A domain without a dot is refused.
        QVERIFY(!isValidEmail(QStringLiteral("nodomain@example")));
    }

    void formQueryDecoding() {
        // A bare plus means a space, while %2B means a real plus. The plus signs must therefore be
        // replaced before the percent decoding: in the other order a%2Bb would turn into "a b".
        const auto pairs =
            parseFormQuery("q=%E4%BB%A3%E7%90%86+%E8%AE%B0%E8%B4%A6&a%2Bb=1%2B2&flag");
        QCOMPARE(pairs.size(), 3);
        QCOMPARE(pairs[0].first, QStringLiteral("q"));
        QCOMPARE(pairs[0].second, QStringLiteral("代理 记账"));
        QCOMPARE(pairs[1].first, QStringLiteral("a+b"));
        QCOMPARE(pairs[1].second, QStringLiteral("1+2"));
        // A name without "=" still yields a pair, and the pairs keep the order of the query.
        QCOMPARE(pairs[2].first, QStringLiteral("flag"));
    }

    void requestLimitsHoldHoweverTheBytesArrive_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxHead");
        QTest::addColumn<int>("status"); // 0: let through
        // This head is 73 bytes long. The limit does not count the blank line that ends it, so the
        // complete head passes at 73 and gets 431 at 72.
        const QByteArray head = "GET /api/health HTTP/1.1\r\nX-Pad: " + QByteArray(40, 'a');
        const QByteArray end = "\r\n\r\n";
        QTest::newRow("head at the limit") << head + end << qint64(head.size()) << 0;
        QTest::newRow("head one byte over") << head + end << qint64(head.size() - 1) << 431;
        QTest::newRow("head over, then more requests")
            << head + end + "GET /api/me HTTP/1.1" + end << qint64(head.size() - 1) << 431;
        // Without an end in sight, the last three bytes may be the start of "\r\n\r\n", so a
        // scanner can only refuse beyond the limit plus three. Here the limit is 69, and 73 bytes
        // exceed 72.
        QTest::newRow("head over, no end yet") << head << qint64(head.size() - 4) << 431;
        // 76 bytes against a limit of 73: the three extra ones belong to an unfinished end and
        // must not count as head.
        QTest::newRow("head within, no end yet") << head + "\r\n\r" << qint64(head.size()) << 0;
        // Found by the fuzz target: a head over the limit that declares too large a body
        // was refused as too large when it came whole and as a long head when cut.
        QTest::newRow("long head declaring a large body")
            << QByteArray("ST /api/login HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n{")
            << qint64(17) << 431;
        // The declared 99 bytes exceed the scanner's limit of 64, and the refusal comes from the
        // header alone, since no body byte is sent.
        QTest::newRow("large body")
            << QByteArray("POST /api/login HTTP/1.1\r\nContent-Length: 99\r\n\r\n") << qint64(1024)
            << 413;
        // A chunked body states no length in advance, so there is nothing to hold against the
        // limit and the answer is 411.
        QTest::newRow("chunked")
            << QByteArray("POST /api/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
            << qint64(1024) << 411;
    }

    void requestLimitsHoldHoweverTheBytesArrive() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxHead);
        QFETCH(int, status);
        // Whole, byte by byte and in pieces of seven: the network may cut a request anywhere.
        for (const qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(7)}) {
            // The scanner carries state from one feed() to the next, so each way of cutting needs
            // a new one.
            RequestSizeScanner scanner(/*maxBodyBytes=*/64, maxHead);
            int refused = 0;
            // Feeding stops at the first refusal, and mid() shortens the last piece when fewer
            // bytes remain.
            for (qsizetype at = 0; at < bytes.size() && !refused; at += piece) {
                if (const auto refusal = scanner.feed(bytes.mid(at, piece)))
                    refused = refusal->status;
            }
            QVERIFY2(refused == status,
                     qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(refused)));
        }
    }

    // Outer spaces and the administrative suffix are removed. For 广西壮族自治区 the suffix includes 壮族,
    // not just 自治区. 全国 has none and stays as it is.
    void regionKeys() {
        QCOMPARE(regionKey(QStringLiteral(" 杭州市 ")), QStringLiteral("杭州"));
        QCOMPARE(regionKey(QStringLiteral("浙江省")), QStringLiteral("浙江"));
        QCOMPARE(regionKey(QStringLiteral("广西壮族自治区")), QStringLiteral("广西"));
        QCOMPARE(regionKey(QStringLiteral("全国")), QStringLiteral("全国"));
        // The list runs from the city through its province to the whole country, and the
        // comparison includes that order.
        QCOMPARE(
            regionMatchKeys(QStringLiteral("杭州")),
            QStringList({QStringLiteral("杭州"), QStringLiteral("浙江"), QStringLiteral("全国")}));
        // When no province is found for a place, the list just leaves that step out.
        QCOMPARE(regionMatchKeys(QStringLiteral("昆山")),
                 QStringList({QStringLiteral("昆山"), QStringLiteral("全国")}));
    }

    void offlineCityTable() {
        QCOMPARE(cityAt(30.2741, 120.1551)->name, QStringLiteral("杭州")); // West Lake area
        QCOMPARE(cityAt(31.69, 113.38)->name, QStringLiteral("随州"));
        QCOMPARE(cityAt(30.66, 104.06)->name, QStringLiteral("成都"));
        QCOMPARE(cityAt(39.99, 116.31)->name, QStringLiteral("北京"));
        QCOMPARE(cityAt(22.54, 114.06)->name, QStringLiteral("深圳")); // nearest centre wins
        // A plain nearest-centre search would find a city for any point, so the lookup also has to
        // give up when a point is too far out.
        QVERIFY(!cityAt(25.0, 130.0).has_value());                     // East China Sea
        QVERIFY(!cityAt(0, 0).has_value());
    }

    // The digest is lowercase hex over the UTF-8 bytes of the body. Changing a single character of
    // a text changes it, and a digest that no longer fits its body fails here.
    void legalDigestsAreOfTheBodies() {
        const auto& documents = legalDocuments();
        QCOMPARE(documents.size(), 4);
        QStringList ids;
        for (const auto& document : documents) {
            ids << document.id;
            QCOMPARE(document.sha256,
                     QString::fromLatin1(QCryptographicHash::hash(document.body.toUtf8(),
                                                                  QCryptographicHash::Sha256)
                                             .toHex()));
        }
        // The order of the documents is checked along with their ids.
        QCOMPARE(ids, QStringList({QStringLiteral("account"), QStringLiteral("service"),
                                   QStringLiteral("privacy"), QStringLiteral("authentication")}));
    }

    // The text before the plus is the version and the number after it the build, so 0.1.17+19
    // gives 19. Both parts are required. What a failed parse leaves in release is not examined.
    void releaseText() {
        AppRelease release;
        QVERIFY(parseReleaseText(QStringLiteral("0.1.17+19"), &release));
        QCOMPARE(release.version, QStringLiteral("0.1.17"));
        QCOMPARE(release.buildNumber, 19);
        QVERIFY(!parseReleaseText(QStringLiteral("0.1.17"), &release));
        QVERIFY(!parseReleaseText(QStringLiteral("0.1.17+x"), &release));
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDevserverUnits)
#include "tst_devserver_units.moc"
