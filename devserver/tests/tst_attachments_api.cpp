// Chat attachments: the upload's checks (kind, base64, size, picture and WAV content, file
// name), the message it posts and pushes, and who may fetch the content back.

#include "demo_data.h"
#include "file_names.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>
#include <QtEndian>

using namespace yvn::dev;
using namespace yvn::dev::test;

namespace {

// 8 MiB as 8 * 1024 * 1024, counted in decoded bytes. The base64 text of such a file is about a
// third longer, 11184812 characters, so the upload route has to accept a body well above this
// number.
constexpr qint64 kLimit = 8388608;

// Only the eight signature bytes are real PNG; the rest is filler, so the rows that expect 201
// show that the picture check does not decode the image. The default gives 8 + 56 bytes. A `size`
// below 8 still returns the whole signature.
QByteArray pngBytes(int size = 64) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(QByteArray(size - bytes.size(), 'p'));
    return bytes;
}

// A PCM WAV file of 16 kHz mono 16-bit samples lasting `millis`.
QByteArray wavBytes(int millis, bool honestSize = true) {
    // Bytes of sound: 16000 samples of 2 bytes a second, so 2000 ms gives 64000 and 100 ms gives
    // 3200. The product is computed as int before the cast, which limits `millis` to about 67
    // seconds.
    const quint32 data = quint32(16000 * 2 * millis / 1000);
    // The header is 12 bytes of RIFF, 24 of format chunk and 8 of data chunk header. The fields
    // below are written at fixed offsets in little-endian order, whatever the host's byte order.
    QByteArray header(44, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples. It stays
    // correct even when `honestSize` is false; only the data chunk's size is spoiled.
    qToLittleEndian<quint32>(36 + data, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(1, h + 22);
    qToLittleEndian<quint32>(16000, h + 24);
    // Bytes per second, which must agree with the rate and the sample size: 16000 * 2. Dividing
    // the sample bytes by it gives the length, 64000 / 32000 = 2 seconds.
    qToLittleEndian<quint32>(32000, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    // A recorder cut off before it finished the header leaves the size at its maximum.
    qToLittleEndian<quint32>(honestSize ? data : 0xFFFFFFFFu, h + 40);
    // The samples are really present in both variants, so a reader that distrusts the declared
    // size can still work out the length from the bytes that follow the header.
    return header + QByteArray(int(data), '\x01');
}

} // namespace

// The tests go through HTTP as three users around one conversation. The upload rows count its
// messages and expect exactly none or one, so they hold only while prepare() supplies an empty
// conversation for each row; sharing one between rows would break the counts.
class TstAttachmentsApi : public ServerTestCase {
    Q_OBJECT

private:
    // Login tokens, not user names. The customer opens the conversation, the owner is the
    // institution at its other end, and the staff account has no access until a test assigns it.
    QString m_customer, m_owner, m_staff;
    qint64 m_conversation = 0;

    // Encodes the content correctly and returns the answer unchecked, so callers can test refusals
    // as well as successes. Broken base64 cannot be sent through here; malformedBase64IsRefused()
    // posts its own body for that.
    ApiResponse upload(const QString& token, qint64 conversation, const QString& kind,
                       const QString& filename, const QByteArray& content) {
        return api().post(QStringLiteral("/conversations/%1/attachments").arg(conversation),
                          QJsonObject{{QStringLiteral("filename"), filename},
                                      {QStringLiteral("kind"), kind},
                                      {QStringLiteral("content_base64"),
                                       QString::fromLatin1(content.toBase64())}},
                          token);
    }

    void prepare() override {
        m_customer = m_server->login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        m_owner = m_server->login(DemoAccounts::kInstitution, DemoAccounts::kInstitutionPassword);
        m_staff = m_server->login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        m_conversation =
            api()
                .post(QStringLiteral("/conversations"),
                      {{QStringLiteral("peer_username"), DemoAccounts::kInstitution}}, m_customer)
                .object()[QStringLiteral("id")]
                .toInteger();
        // A failed login or a refused request leaves no id in the answer, which toInteger() turns
        // into 0. Stopping here keeps the tests from addressing conversation 0.
        QVERIFY(m_conversation > 0);
    }

private slots:
    // `duration` is a QJsonValue so that a row can expect JSON null. A missing key reads as
    // undefined, which is not equal to null, so attachments without a duration must still carry
    // the field.
    void uploadChecks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("duration");
        QTest::newRow("png picture") << "image" << pngBytes() << 201 << QJsonValue();
        QTest::newRow("jpeg picture")
            << "image" << QByteArray("\xff\xd8\xff\xe0rest", 8) << 201 << QJsonValue();
        QTest::newRow("text as picture") << "image" << QByteArray("hello") << 400 << QJsonValue();
        // 64000 sample bytes at 32000 a second make exactly 2.
        QTest::newRow("voice of two seconds") << "voice" << wavBytes(2000) << 201 << QJsonValue(2);
        // 108800 sample bytes are 3.4 seconds, reported as 3. The declared size of 0xFFFFFFFF
        // would give more than 134000 seconds, so the length has to come from the bytes actually
        // received.
        QTest::newRow("voice with unfinished header")
            << "voice" << wavBytes(3400, false) << 201 << QJsonValue(3);
        // A tenth of a second would come out as 0; the reported length is at least 1.
        QTest::newRow("voice too short to count")
            << "voice" << wavBytes(100) << 201 << QJsonValue(1);
        // The same bytes pass as a picture above, so the content is checked against the declared
        // kind and not just for being a known format.
        QTest::newRow("png as voice") << "voice" << pngBytes() << 400 << QJsonValue();
        QTest::newRow("any file") << "file" << QByteArray("plain text") << 201 << QJsonValue();
        QTest::newRow("unknown kind") << "video" << QByteArray("x") << 400 << QJsonValue();
        QTest::newRow("empty file") << "file" << QByteArray() << 400 << QJsonValue();
        // The limit is inclusive. This content and the next row's encode to base64 texts of equal
        // length, since 8388608 bytes need one padding character and 8388609 need none. A check on
        // the encoded length alone could not tell them apart.
        QTest::newRow("exactly 8 MiB") << "file" << QByteArray(kLimit, 'a') << 201 << QJsonValue();
        QTest::newRow("one byte more")
            << "file" << QByteArray(kLimit + 1, 'a') << 413 << QJsonValue();
    }

    void uploadChecks() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QJsonValue, duration);
        // Every row uses the same neutral name, so the verdict cannot come from a file extension.
        const ApiResponse answer =
            upload(m_customer, m_conversation, kind, QStringLiteral("a.bin"), content);
        QCOMPARE(answer.status, status);
        // Read as the institution, which shows that the posted message is visible to the peer and
        // not just to its sender.
        const QJsonArray listed =
            api()
                .get(QStringLiteral("/conversations/%1/messages").arg(m_conversation), m_owner)
                .array();
        if (status != 201) {
            QVERIFY(!answer.error().isEmpty());
            if (status == 413)
                QCOMPARE(answer.error(), QStringLiteral("单个文件不能超过8MB"));
            QCOMPARE(listed.size(), 0); // nothing stored, nothing posted
            return;
        }
        // The upload answers with the posted message, and the stored file is described in its
        // `attachment` object.
        const QJsonObject attachment = answer.object()[QStringLiteral("attachment")].toObject();
        QCOMPARE(attachment[QStringLiteral("kind")].toString(), kind);
        // The size counts decoded bytes, not the characters of the base64 text.
        QCOMPARE(attachment[QStringLiteral("size")].toInteger(), content.size());
        QCOMPARE(attachment[QStringLiteral("duration_seconds")], duration);
        // toInteger() would turn an id sent as text into 0 without complaint, so the JSON type is
        // checked first.
        QVERIFY(attachment[QStringLiteral("id")].isDouble());
        QCOMPARE(listed.size(), 1);
        // The whole object is compared, so a field that the upload answer and the message list
        // report differently fails here.
        QCOMPARE(listed[0][QStringLiteral("attachment")].toObject(), attachment);
        // The peer gets the same bytes back.
        const ApiResponse fetched = api().get(
            QStringLiteral("/attachments/%1").arg(attachment[QStringLiteral("id")].toInteger()),
            m_owner);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(QByteArray::fromBase64(
                     fetched.object()[QStringLiteral("content_base64")].toString().toLatin1()),
                 content);
    }

    // Values that a forgiving decoder could accept by skipping characters or filling in the end.
    // "YWJjZA" has six characters where padding would bring it to eight.
    void malformedBase64IsRefused_data() {
        QTest::addColumn<QJsonValue>("encoded");
        QTest::newRow("foreign characters") << QJsonValue(QStringLiteral("ab$d"));
        QTest::newRow("missing padding") << QJsonValue(QStringLiteral("YWJjZA"));
        QTest::newRow("line breaks") << QJsonValue(QStringLiteral("YWJj\nZGVm"));
        QTest::newRow("not a text") << QJsonValue(12);
    }

    // Posts directly because upload() encodes its content and so cannot produce these values. Name
    // and kind are valid, leaving the encoding as the reason for the 400.
    void malformedBase64IsRefused() {
        QFETCH(QJsonValue, encoded);
        const ApiResponse answer =
            api().post(QStringLiteral("/conversations/%1/attachments").arg(m_conversation),
                       {{QStringLiteral("filename"), QStringLiteral("a.txt")},
                        {QStringLiteral("kind"), QStringLiteral("file")},
                        {QStringLiteral("content_base64"), encoded}},
                       m_customer);
        QCOMPARE(answer.status, 400);
    }

    void fileNamesAreReduced_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        // Only the part behind the last separator is kept; the folders are dropped, not merged
        // into the name.
        QTest::newRow("parent folders") << "../../etc/passwd"
                                        << "passwd";
        // A backslash separates folders too, whatever system the server runs on.
        QTest::newRow("windows path") << "C:\\Users\\me\\报告.pdf"
                                      << "报告.pdf";
        // Windows reserves device names even with an extension, so the mark goes in front of the
        // whole name.
        QTest::newRow("reserved device") << "CON.txt"
                                         << "_CON.txt";
        QTest::newRow("reserved lower case") << "nul"
                                             << "_nul";
        QTest::newRow("hidden file") << "..profile"
                                     << "profile";
        QTest::newRow("forbidden characters") << "a<b>c|d?*\":.txt"
                                              << "abcd.txt";
        // U+202E reverses the direction of the text shown after it, which can disguise an
        // extension. It is removed along with the control characters.
        QTest::newRow("control characters") << "x\u0001y\n\u202e.txt"
                                            << "xy.txt";
        // Dots and spaces alternate at the end, so stripping first one kind and then the other
        // once would leave some behind.
        QTest::newRow("trailing dots") << "name. . "
                                       << "name";
        // Nothing follows the last separator, so a fixed name takes the place of the empty one.
        QTest::newRow("nothing left") << "../"
                                      << "附件";
        // The limit is 120 UTF-16 units, not bytes: each of these characters takes three bytes in
        // UTF-8.
        QTest::newRow("long name") << QString(300, QChar(u'长')) << QString(120, QChar(u'长'));
        // Found by fuzzing: the mark in front of a device name took the name over the limit.
        QTest::newRow("device name at the limit")
            << QStringLiteral("CON.") + QString(130, QLatin1Char('a'))
            << QStringLiteral("_CON.") + QString(115, QLatin1Char('a'));
        // With the mark in front, "_NUL." and 114 letters make 119 units and the next dot is the
        // 120th. The cut leaves that dot at the end, so trailing dots must be stripped after
        // cutting.
        QTest::newRow("device name cut at a dot")
            << QStringLiteral("NUL.") + QString(114, QLatin1Char('a')) + QStringLiteral(".bbbbbb")
            << QStringLiteral("_NUL.") + QString(114, QLatin1Char('a'));
        // Found by fuzzing: a space behind the leading dots was left at the front.
        QTest::newRow("space behind leading dots")
            << QStringLiteral("...\u0001\u0001 .ned. .") << QStringLiteral("ned");
        // U+2000 is white space and stands at unit 120, so it becomes the last character only once
        // the b's are cut off.
        QTest::newRow("white space bared by the cut")
            << QString(119, QLatin1Char('a')) + QChar(0x2000) + QStringLiteral("bbbb")
            << QString(119, QLatin1Char('a'));
        QString emoji;
        for (int i = 0; i < 60; ++i)
            emoji += QStringLiteral("\U0001F600");
        // Each emoji is a surrogate pair of two units. "_COM1.x" takes 7 of the 120, leaving 113,
        // which would split the 57th pair; the cut steps back to 112 units, or 56 whole emoji.
        QTest::newRow("device name cut inside a character")
            << QStringLiteral("COM1.x") + emoji << QStringLiteral("_COM1.x") + emoji.left(112);
    }

    void fileNamesAreReduced() {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        QCOMPARE(safeFileName(sent), stored);
        // Reducing a name a second time must change nothing. "_CON.txt", for example, is no longer
        // a device name and gets no second mark.
        QCOMPARE(safeFileName(stored), stored);
    }

    // Checks over HTTP that the upload route applies the reduction which fileNamesAreReduced()
    // tests directly.
    void storedNameIsTheReducedOne() {
        const ApiResponse answer =
            upload(m_customer, m_conversation, QStringLiteral("file"),
                   QStringLiteral("..\\..\\Windows\\System32\\drivers\\etc\\hosts"), "127.0.0.1 x");
        QCOMPARE(answer.status, 201);
        QCOMPARE(
            answer.object()[QStringLiteral("attachment")][QStringLiteral("filename")].toString(),
            QStringLiteral("hosts"));
    }

    // The order of steps matters: the socket is open before the upload, the staff account is tried
    // before and after its assignment, and the block comes last because it ends uploads in this
    // conversation.
    void onlyParticipantsReachAttachments() {
        // Pushed like a text message to the institution's open socket.
        QWebSocket owner;
        // A proxy configured on the machine could otherwise catch the loopback connection.
        owner.setProxy(QNetworkProxy::NoProxy);
        QList<QJsonObject> frames;
        connect(&owner, &QWebSocket::textMessageReceived, this, [&frames](const QString& text) {
            frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server->port())));
        request.setRawHeader("authorization", "Bearer " + m_owner.toUtf8());
        owner.open(request);
        // The first frame shows that the server has taken on the socket. Uploading earlier could
        // miss the push, and frames[1] below relies on this frame being index 0.
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, 5000);

        const ApiResponse sent = upload(m_customer, m_conversation, QStringLiteral("image"),
                                        QStringLiteral("p.png"), pngBytes());
        QCOMPARE(sent.status, 201);
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, 5000);
        QCOMPARE(frames[1][QStringLiteral("type")].toString(), QStringLiteral("message"));
        // The push and the HTTP answer must name the same message.
        QCOMPARE(frames[1][QStringLiteral("message")][QStringLiteral("id")],
                 sent.object()[QStringLiteral("id")]);
        const qint64 attachment =
            sent.object()[QStringLiteral("attachment")][QStringLiteral("id")].toInteger();
        const QString path = QStringLiteral("/attachments/%1").arg(attachment);

        const QString other = m_server->login(QStringLiteral("jinghua_caishui"),
                                              DemoAccounts::kOtherInstitutionPassword);
        const QString admin = m_server->login(DemoAccounts::kAdmin, DemoAccounts::kAdminPassword);
        // Another institution, the administrator and the unassigned staff member get 404 and not
        // 403, the same status as for an id that does not exist, so the answer does not reveal
        // that the attachment is there.
        for (const QString& token : {other, admin, m_staff}) {
            QCOMPARE(api().get(path, token).status, 404);
            QCOMPARE(upload(token, m_conversation, QStringLiteral("file"), QStringLiteral("x"), "x")
                         .status,
                     404);
        }
        // The uploads in the loop were all refused, so the id after the newest attachment is
        // unused.
        QCOMPARE(
            api().get(QStringLiteral("/attachments/%1").arg(attachment + 1), m_customer).status,
            404);
        QCOMPARE(api().get(path).status, 401);
        // Assigns the staff member directly in the database. The token from prepare() then opens
        // the attachment, so access follows the conversation's current state and is not fixed at
        // login.
        m_server->execSql(QStringLiteral("UPDATE conversations SET assigned_staff_id ="
                                         " (SELECT id FROM users WHERE username = ?)"),
                          {DemoAccounts::kStaff});
        QCOMPARE(api().get(path, m_staff).status, 200);

        // A block stops uploads as it stops text.
        const qint64 ownerId =
            api().get(QStringLiteral("/me"), m_owner).object()[QStringLiteral("id")].toInteger();
        QCOMPARE(api()
                     .post(QStringLiteral("/blocks"),
                           {{QStringLiteral("blocked_user_id"), ownerId}}, m_customer)
                     .status,
                 200);
        // The institution still belongs to the conversation, so the refusal is 403 with a reason,
        // unlike the 404 for outsiders.
        const ApiResponse blocked =
            upload(m_owner, m_conversation, QStringLiteral("file"), QStringLiteral("x"), "x");
        QCOMPARE(blocked.status, 403);
        QCOMPARE(blocked.error(), QStringLiteral("已屏蔽该用户，无法继续发送消息"));
    }

    // 102400 characters are too many for a text message, while the upload route takes a body of
    // over 11 million in the "exactly 8 MiB" row. The larger allowance must stay tied to that one
    // route.
    void largeBodiesOnlyOnTheUploadRoute() {
        const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("body"),
                                                           QString(100 * 1024, QLatin1Char('a'))}})
                                    .toJson(QJsonDocument::Compact);
        // The token is valid, so the 413 is due to the size and not to a missing login.
        const ApiResponse answer =
            api().send("POST", QStringLiteral("/conversations/%1/messages").arg(m_conversation),
                       text, {{"authorization", "Bearer " + m_customer.toUtf8()}});
        QCOMPARE(answer.status, 413);
    }
};

// The tests need an event loop for the network but no window system, so they run without a
// display.
QTEST_GUILESS_MAIN(TstAttachmentsApi)
#include "tst_attachments_api.moc"
