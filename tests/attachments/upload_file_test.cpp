// The upload of one local file: the body as sent, the 8 MiB limit on what is really read,
// and the session that changes while the file is read.
#include "base/request_errors.h"
#include "state_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

using namespace yvn;
using namespace yvn::test;

namespace {

// 8 × 1024 × 1024 bytes; a file of exactly this size is still accepted.
constexpr qint64 kLimit = 8388608;

// Where a coroutine leaves its result for the waiting test: after done is set, either error is set
// or value holds the answer.
struct Outcome {
    QJsonObject value;
    std::exception_ptr error;
    bool done = false;
};

// Both parameters are taken by value, so the coroutine frame keeps the task and the outcome alive
// across the wait. Exceptions are stored here because nobody awaits this coroutine and they would
// be lost.
QCoro::Task<> capture(QCoro::Task<QJsonObject> task, std::shared_ptr<Outcome> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set last, so that a test that sees it finds the value or the error in place.
    outcome->done = true;
}

std::shared_ptr<Outcome> upload(HomePageState& state, const QString& file, const QString& kind) {
    auto outcome = std::make_shared<Outcome>();
    // The task returned is dropped on purpose; the coroutine has already started and goes on by
    // itself, reporting through the outcome.
    capture(state._uploadFile(QStringLiteral("/conversations/7/attachments"), file, kind), outcome);
    // Waiting runs the event loop, which also fires the zero timers that tests set up before
    // calling this.
    if (!QTest::qWaitFor([&] { return outcome->done; }, 30000))
        qFatal("upload did not end");
    return outcome;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file");
    return path;
}

// Bytes that cover every value, so that the base64 of each piece joins correctly.
QByteArray patterned(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The factor 7 is odd, so 256 steps in a row would pass through every byte value. The slow
    // shift keeps blocks from being alike: at i = 251 the sum is 1757 + 1 = 1758, which gives 222
    // instead of 221. Pieces that are swapped or repeated therefore show up in the comparison.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

class UploadFileTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StateFixture> f;

private slots:
    // Each test and each data row gets a new backend and state, so request counts start at zero
    // and a changed route or session does not carry over.
    void init() {
        f = std::make_unique<StateFixture>();
        QVERIFY(f->startState());
        // The token is set by hand instead of through a login; the body test looks for it in the
        // authorization header.
        f->state->_token = QStringLiteral("tok-1");
        f->backend.on("POST", "/api/conversations/7/attachments",
                      Reply::json(QJsonObject{{"id", 41}, {"body", "[文件]"}}, 201));
    }
    // Qt Test calls this after a failed test as well, so the state is gone before the next one is
    // built.
    void cleanup() { f.reset(); }

    void sendsTheFileAsOneJsonBody_data() {
        QTest::addColumn<qint64>("size");
        // The sizes cover the ends of base64: one byte needs two fill characters, two bytes need
        // one. 3 × 64 × 1024 = 196608 divides by three and encodes without fill, so the extra byte
        // in the third row forces a fill at the very end, where alone it may stand.
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("two bytes (fill)") << qint64(2);
        QTest::newRow("a piece and one byte") << qint64(3 * 64 * 1024 + 1);
        QTest::newRow("exactly the limit") << kLimit;
    }

    void sendsTheFileAsOneJsonBody() {
        QFETCH(qint64, size);
        const QByteArray bytes = patterned(size);
        // A name that needs escaping in JSON.
        const QString file =
            writeFile(f->platform.dir.filePath(QStringLiteral("报告 \"v2\"\\.pdf")), bytes);
        const auto outcome = upload(*f->state, file, QStringLiteral("file"));
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value.value("id").toInt(), 41);
        const auto sent = f->backend.requestsTo("/api/conversations/7/attachments");
        // A large file still goes out as a single request.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(sent[0].header("content-type").startsWith("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
        // Exactly three fields are expected, so an additional one fails the test even when the
        // others are right.
        QCOMPARE(body.size(), 3);
        QCOMPARE(body.value("filename").toString(), QStringLiteral("报告 \"v2\"\\.pdf"));
        QCOMPARE(body.value("kind").toString(), QStringLiteral("file"));
        const QByteArray encoded = body.value("content_base64").toString().toLatin1();
        QCOMPARE(encoded, bytes.toBase64()); // standard alphabet, "=" fill, no line breaks
    }

    void oneByteOverTheLimitIsNotSent() {
        const QString file =
            writeFile(f->platform.dir.filePath(QStringLiteral("big.bin")), patterned(kLimit + 1));
        const auto outcome = upload(*f->state, file, QStringLiteral("file"));
        QVERIFY(outcome->error);
        QCOMPARE(errorText(outcome->error), QStringLiteral("单个文件不能超过8MB"));
        // The refusal comes before any request, not from an answer of the backend.
        QCOMPARE(f->backend.countOf("/api/conversations/7/attachments"), 0);
    }

    void aFileThatGrowsWhileReadIsRefused() {
        const QString path = f->platform.dir.filePath(QStringLiteral("growing.bin"));
        writeFile(path, patterned(kLimit));
        // The size is looked at before reading; the file grows by one byte while it is read.
        QTimer::singleShot(0, [path] {
            QFile file(path);
            if (file.open(QIODevice::Append))
                file.write("x");
        });
        const auto outcome = upload(*f->state, path, QStringLiteral("file"));
        QVERIFY(outcome->error);
        QCOMPARE(errorText(outcome->error), QStringLiteral("单个文件不能超过8MB"));
        QCOMPARE(f->backend.countOf("/api/conversations/7/attachments"), 0);
    }

    void aSessionChangeWhileReadingSupersedesTheUpload() {
        // Half the limit, so the size cannot be the reason for the error below.
        const QString file =
            writeFile(f->platform.dir.filePath(QStringLiteral("a.bin")), patterned(kLimit / 2));
        HomePageState* state = f->state.get();
        // Raising the generation stands for a session that changed in the meantime. The state is
        // given as the timer's context, so the callback is dropped if the state is destroyed
        // first.
        QTimer::singleShot(0, state, [state] { ++state->_sessionGeneration; });
        const auto outcome = upload(*f->state, file, QStringLiteral("file"));
        QVERIFY(outcome->error);
        // The error must be recognisable as superseded, which lets callers tell it from a real
        // failure.
        QVERIFY(isSuperseded(outcome->error));
        QCOMPARE(f->backend.countOf("/api/conversations/7/attachments"), 0);
    }

    void unreadableFileAndNonObjectAnswer() {
        auto missing = upload(*f->state, f->platform.dir.filePath("absent.png"), "image");
        QVERIFY(missing->error);
        QVERIFY(errorText(missing->error).startsWith(QStringLiteral("无法读取文件")));
        // The status reports success, but the body is a list. It has to end as an error and not as
        // an empty object that looks like a stored message.
        f->backend.on("POST", "/api/conversations/7/attachments", Reply::json(QJsonArray{1}, 201));
        const QString file = writeFile(f->platform.dir.filePath("a.txt"), "abc");
        auto listAnswer = upload(*f->state, file, "file");
        QVERIFY(listAnswer->error);
        // The session did not change here, so this error must not be mistaken for the superseded
        // one.
        QVERIFY(!isSuperseded(listAnswer->error));
    }
};

QTEST_MAIN(UploadFileTest)
#include "upload_file_test.moc"
