/*
 * Sends requests through HomePageState::_request to servers on the loopback address and checks
 * what goes out and what comes back as a value or an error. launch starts a request and returns an
 * Outcome that is filled in later; run also waits for its end. Many tests change the state's
 * fields directly, such as the token, the time limits or the time of the last health check, after
 * startState has finished, so that the start itself is not affected. The tests in the second half
 * turn on timing: a health check may come before a request, and a logout or a new address may make
 * its answer stale.
 */
#include "base/http_json.h"
#include "base/request_errors.h"
#include "state_fixture.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <stdexcept>

using namespace yvn;
using namespace yvn::test;

namespace {

// Runs a request to completion and hands back either its value or its failure.
struct Outcome {
    QJsonValue value;
    // Null means that the request succeeded; value is only meaningful then.
    std::exception_ptr error;
    bool done = false;
};

// Both parameters are taken by value, so they live in the coroutine's own frame. The shared
// Outcome therefore lasts until the request ends, even if the test has already let go of it.
QCoro::Task<> capture(QCoro::Task<QJsonValue> task, std::shared_ptr<Outcome> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        // Kept for the test to look at; otherwise it would stay in a task that nobody awaits.
        outcome->error = std::current_exception();
    }
    // Set last, so that whoever sees done also finds the value or the error in place.
    outcome->done = true;
}

std::shared_ptr<Outcome> launch(HomePageState& state, const QString& path,
                                RequestOptions options = {}) {
    auto outcome = std::make_shared<Outcome>();
    // The returned task is dropped on purpose. A QCoro task starts at once and runs on by itself,
    // so the request has already reached its first wait when launch returns. Tests that change the
    // state straight after launch depend on that.
    capture(state._request(path, std::move(options)), outcome);
    return outcome;
}

std::shared_ptr<Outcome> run(HomePageState& state, const QString& path,
                             RequestOptions options = {}) {
    auto outcome = launch(state, path, std::move(options));
    // Waiting here runs the event loop, without which no reply would arrive. The 15 seconds only
    // guard against a hang; as this function returns a value it cannot use QVERIFY, so it ends the
    // whole program.
    if (!QTest::qWaitFor([&] { return outcome->done; }, 15000))
        qFatal("request did not end");
    return outcome;
}

RequestOptions post(const QJsonObject& body) {
    RequestOptions options;
    options.method = QStringLiteral("POST");
    options.body = body;
    return options;
}

RequestOptions anonymous() {
    RequestOptions options;
    // Tells _request to leave out the token, even when the state holds one.
    options.authenticated = false;
    return options;
}

// A loopback HTTP server that promises a longer body than it sends and then closes the
// connection; the health endpoint answers in full.
class CutShortServer : public QTcpServer {
public:
    // Complete JSON by itself, so a client that ignored the promised length would accept it as a
    // good answer.
    QByteArray partialBody = "[1,2]";
    CutShortServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may cover several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request head can arrive in pieces, so they are gathered for each socket
                    // until the blank line that ends it. A body is not waited for.
                    m_buffers[socket] += socket->readAll();
                    if (!m_buffers[socket].contains("\r\n\r\n"))
                        return;
                    // Takes the entry out of the map, so that nothing is left under the address of
                    // a socket that will be deleted.
                    const QByteArray head = m_buffers.take(socket);
                    // The space after the path makes it match only this exact path without a
                    // query.
                    if (head.startsWith("GET /api/health ")) {
                        // A good health answer, so that the client goes on to send the request
                        // that is to be cut short.
                        const QByteArray body = R"({"ok":true,"schema_version":16})";
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: " +
                                      QByteArray::number(body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body);
                    } else {
                        // The length is given as 40 bytes more than are sent: with the default
                        // body, 45 promised and 5 delivered.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: " +
                                      QByteArray::number(partialBody.size() + 40) + "\r\n\r\n" +
                                      partialBody);
                    }
                    // Qt first writes out what is still waiting and closes after that, so the
                    // client does get the partial body.
                    socket->disconnectFromHost();
                });
                // Each socket is deleted once it is closed, instead of staying until the server
                // goes.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace

class RequestTest : public QObject {
    Q_OBJECT
private slots:
    void sendsHeadersBodyAndDecodesAnswer() {
        StateFixture f;
        QVERIFY(f.startState());
        // Put straight into the state, so no login has to be played through.
        f.state->_token = QStringLiteral("tok-1");
        f.backend.on("POST", "/api/echo", Reply::json(QJsonObject{{"ok", true}}));
        // The options are built in a lambda that is called on the spot, because the extra header
        // has to be added to what post returns.
        auto outcome = run(*f.state, "/echo", [] {
            RequestOptions o = post(QJsonObject{{"name", "随州"}});
            o.extraHeaders = QMap<QString, QString>{{"Idempotency-Key", "k-1"}};
            return o;
        }());
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value.toObject().value("ok"), QJsonValue(true));
        // value(0) gives an empty record if no request arrived, so the checks below fail instead
        // of reading past the end.
        const RecordedRequest sent = f.backend.requestsTo("/api/echo").value(0);
        QCOMPARE(sent.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(sent.header("idempotency-key"), QByteArray("k-1"));
        QCOMPARE(sent.json().value("name").toString(), QStringLiteral("随州"));
        // Compared with the size of the body received, which is counted in bytes; the Chinese name
        // makes that differ from the number of characters.
        QCOMPARE(sent.header("content-length").toInt(), sent.body.size());
    }

    void anonymousGetCarriesNoTokenButContentType() {
        StateFixture f;
        QVERIFY(f.startState());
        // The token is set so that the missing header can only come from the anonymous option.
        f.state->_token = QStringLiteral("tok-1");
        f.backend.on("GET", "/api/list", Reply::json(QJsonArray{1, 2}));
        auto outcome = run(*f.state, "/list?q=a+b", anonymous());
        QCOMPARE(outcome->value, QJsonValue(QJsonArray{1, 2}));
        const RecordedRequest sent = f.backend.requestsTo("/api/list").value(0);
        QVERIFY(sent.header("authorization").isEmpty());
        QCOMPARE(sent.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The plus sign arrives as written, neither turned into %20 nor encoded once more.
        QCOMPARE(sent.query, QStringLiteral("q=a+b"));
    }

    // The server's view of the query must equal the encoded text exactly. The rows hold characters
    // that a URL class might decode or encode a second time on the way.
    void queryArrivesAsTheCallerEncodedIt_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("reserved marks") << "a&b=c+d/e?f#g%";
        QTest::newRow("kept marks and space") << "-_.!~*'() x";
        QTest::newRow("chinese") << "随州 财税";
    }
    void queryArrivesAsTheCallerEncodedIt() {
        QFETCH(QString, value);
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/list", Reply::json(QJsonArray()));
        const QString query = encodeQuery({{"q", value}, {"limit", "100"}});
        auto outcome = run(*f.state, "/list?" + query, anonymous());
        QVERIFY(!outcome->error);
        QCOMPARE(f.backend.requestsTo("/api/list").value(0).query, query);
    }

    // The text comes from the answer's error field if there is one, and otherwise from the status
    // code. The status is kept with the error in both cases.
    void failuresBecomeChineseMessages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("500 with error")
            << 500 << QByteArray(R"({"error":"库存不足"})") << "库存不足" << 500;
        QTest::newRow("500 empty object") << 500 << QByteArray("{}") << "服务端返回 500" << 500;
        // A null error counts as none, so the user does not see the word "null".
        QTest::newRow("404 null error")
            << 404 << QByteArray(R"({"error":null})") << "服务端返回 404" << 404;
        // An error that is not text is shown in its text form.
        QTest::newRow("400 numeric error") << 400 << QByteArray(R"({"error":42})") << "42" << 400;
        // An empty body is read as an empty object, so it leads to the status message and not to a
        // format error.
        QTest::newRow("403 empty body") << 403 << QByteArray() << "服务端返回 403" << 403;
    }
    void failuresBecomeChineseMessages() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, httpStatus);
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/thing", Reply::raw(body, status));
        auto outcome = run(*f.state, "/thing");
        QVERIFY(outcome->error);
        QCOMPARE(errorText(outcome->error), message);
        QCOMPARE(httpStatusOf(outcome->error), httpStatus);
    }

    void emptyAnswerIsEmptyObject() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("DELETE", "/api/messages/1", Reply::empty(204));
        RequestOptions options;
        options.method = QStringLiteral("DELETE");
        auto outcome = run(*f.state, "/messages/1", options);
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value, QJsonValue(QJsonObject()));
    }

    // Reading the body comes before judging the status: the HTML page with 502 gives the same kind
    // of error as the one with 200.
    void undecodableAnswersFailWhateverTheStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // Ends at the opening bracket because details of the failure follow, which is why the test
        // compares only the beginning.
        const QString notJson = QStringLiteral("服务端返回的内容不是有效的 JSON（");
        QTest::newRow("html 200") << 200 << QByteArray("<html>ok</html>") << notJson;
        QTest::newRow("html 502") << 502 << QByteArray("<html>Bad Gateway</html>") << notJson;
        // The byte 0xFF does not occur in UTF-8 at all, and this case has a message of its own.
        QTest::newRow("invalid utf-8") << 200 << QByteArray("{\"a\":\"\xFF\"}")
                                       << QStringLiteral("服务端返回的内容不是有效的 UTF-8 编码");
    }
    void undecodableAnswersFailWhateverTheStatus() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/thing", Reply::raw(body, status));
        auto outcome = run(*f.state, "/thing");
        QVERIFY(outcome->error);
        QVERIFY_THROWS_EXCEPTION(FormatError, std::rethrow_exception(outcome->error));
        // The reader's own text, as a user reads it.
        QVERIFY2(errorText(outcome->error).startsWith(shown),
                 qPrintable(errorText(outcome->error)));
    }

    // Only a PlainError that begins with "Exception: " loses that prefix. Text from the server and
    // from other exceptions is shown unchanged, even where it contains the same word.
    void shownTextDropsOnlyALeadingPrefix_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // kind: 0 answer with a status, 1 plain failure, 2 foreign exception
        QTest::newRow("server text") << 0 << "库存不足"
                                     << "库存不足";
        QTest::newRow("server text naming an exception") << 0 << "NullPointerException: 订单不存在"
                                                         << "NullPointerException: 订单不存在";
        QTest::newRow("plain with prefix") << 1 << "Exception: 网络异常"
                                           << "网络异常";
        QTest::newRow("prefix inside plain text") << 1 << "处理失败 Exception: 超时"
                                                  << "处理失败 Exception: 超时";
        // "Exception: " is found inside "StateException: " but not at its start, so a plain search
        // and replace would spoil this text.
        QTest::newRow("foreign exception") << 2 << "StateException: 状态错误"
                                           << "StateException: 状态错误";
    }
    void shownTextDropsOnlyALeadingPrefix() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        std::exception_ptr error;
        if (kind == 0)
            error = std::make_exception_ptr(SessionHttpException(400, message));
        else if (kind == 1)
            error = std::make_exception_ptr(PlainError(message));
        else
            error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
        QCOMPARE(errorText(error), shown);
    }

    void droppedConnectionIsNetworkFailure() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/thing", Reply::dropped());
        auto outcome = run(*f.state, "/thing");
        QCOMPARE(errorText(outcome->error), QStringLiteral("服务暂不可用，请检查网络后重试。"));
    }

    void connectionBrokenMidAnswerIsNetworkFailure() {
        // The part that did arrive is valid JSON on its own; it must not pass for the answer.
        TestPlatform platform;
        CutShortServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Set before the state is built, so that its start already checks this server.
        LaunchAddress launchAddress(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        HomePageState state;
        QTRY_VERIFY_WITH_TIMEOUT(!state._booting, 10000);
        // Shows that the health answer was read whole; the failure below therefore belongs to the
        // second request.
        QVERIFY(state._serverReachable);
        auto outcome = run(state, "/thing");
        QVERIFY(outcome->error);
        QCOMPARE(errorText(outcome->error), QStringLiteral("服务暂不可用，请检查网络后重试。"));
    }

    void totalLimitCoversSlowAnswers() {
        StateFixture f;
        QVERIFY(f.startState());
        // A tenth of the server's delay of 3000 ms, so the limit is sure to come first.
        f.state->_requestLimits.total = std::chrono::milliseconds(300);
        f.backend.on("GET", "/api/slow", Reply::json(QJsonObject()).after(3000));
        auto outcome = run(*f.state, "/slow");
        QCOMPARE(errorText(outcome->error), QStringLiteral("连接服务超时，请稍后重试。"));
    }

    void totalLimitCoversTheHealthCheck() {
        // The check (400 ms) fits its own limit, but check and request together (800 ms) do
        // not fit the call's one limit of 600 ms.
        StateFixture f;
        QVERIFY(f.startState());
        f.state->_serverCheckedAt.reset(); // a check is due
        f.backend.on("GET", "/api/health",
                     Reply::json(QJsonObject{{"ok", true}, {"schema_version", 16}}).after(400));
        f.backend.on("GET", "/api/thing", Reply::json(QJsonObject()).after(400));
        // Lowered only after startState, so the first health check was not bound by it.
        f.state->_requestLimits.total = std::chrono::milliseconds(600);
        auto outcome = run(*f.state, "/thing");
        QCOMPARE(errorText(outcome->error), QStringLiteral("连接服务超时，请稍后重试。"));
        // The check did succeed within the call, so running out of time afterwards must not mark
        // the server as unreachable.
        QVERIFY(f.state->_serverReachable);
    }

    void abandonedCallNeverSends() {
        // A check that hangs past the limit: the call fails and, when the check finally
        // answers, does not go on to send its request.
        StateFixture f;
        QVERIFY(f.startState());
        f.state->_serverCheckedAt.reset();
        f.backend.on("GET", "/api/health",
                     Reply::json(QJsonObject{{"ok", true}, {"schema_version", 16}}).after(1500));
        f.backend.on("GET", "/api/thing", Reply::json(QJsonObject()));
        f.state->_requestLimits.total = std::chrono::milliseconds(300);
        auto outcome = run(*f.state, "/thing");
        QVERIFY(outcome->error);
        // Raised again so that the short limit cannot be what holds the request back. If the
        // abandoned call still went on after its check, it would have time to send.
        f.state->_requestLimits.total = std::chrono::milliseconds(20000);
        // With the 300 ms already spent this makes about two seconds, so the check's answer after
        // 1500 ms has come and any late request would have been counted.
        QTest::qWait(1700);
        QCOMPARE(f.backend.countOf("/api/thing"), 0);
    }

    void unreachableServerFailsAndIsRecheckedEachTime() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        const QString base = backend.baseUrl();
        // Nothing is expected to listen on port 1, so the connection is refused quickly. The
        // backend above is running but is not yet the address in use.
        LaunchAddress launchAddress(QStringLiteral("http://127.0.0.1:1"));
        HomePageState state;
        QTRY_VERIFY_WITH_TIMEOUT(!state._booting, 10000);
        QCOMPARE(state._connectionStatus, QStringLiteral("暂时无法连接服务，请稍后重试"));
        auto outcome = run(state, "/thing");
        QCOMPARE(errorText(outcome->error), QStringLiteral("暂时无法连接服务，请点击重试。"));
        // Point at a live server: the next request checks again and goes through.
        backend.serveHealth(16);
        backend.on("GET", "/api/thing", Reply::json(QJsonObject{{"n", 1}}));
        // No restart and no call to check again: changing the address is enough, since the next
        // request does its own check while the server counts as unreachable.
        state._apiRoot->setText(base);
        outcome = run(state, "/thing");
        QVERIFY(!outcome->error);
        QCOMPARE(state._connectionStatus, QStringLiteral("已连接"));
    }

    void healthCheckIsRepeatedOnlyWhenDue() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/thing", Reply::json(QJsonObject()));
        // The start has already made a check, so the counts below are compared with this number
        // and not with zero.
        const int checks = f.backend.countOf("/api/health");
        run(*f.state, "/thing");
        f.platform.clock->advanceSeconds(60); // exactly a minute: not yet due
        run(*f.state, "/thing");
        QCOMPARE(f.backend.countOf("/api/health"), checks);
        // One microsecond over the minute makes the check due: the rule is more than 60 seconds,
        // not 60 or more.
        f.platform.clock->advanceSeconds(0.000001);
        run(*f.state, "/thing");
        QCOMPARE(f.backend.countOf("/api/health"), checks + 1);
        // A request to the health endpoint itself never triggers a check.
        f.platform.clock->advanceSeconds(120);
        run(*f.state, "/health", anonymous());
        // One more than before, and that is the request itself. A check in front of it would have
        // made it checks + 3.
        QCOMPARE(f.backend.countOf("/api/health"), checks + 2);
    }

    void concurrentRequestsEachWaitForTheirOwnCheck() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/thing", Reply::json(QJsonObject()));
        // Forgets the last check, so both calls below find one due.
        f.state->_serverCheckedAt.reset();
        const int checks = f.backend.countOf("/api/health");
        auto first = launch(*f.state, "/thing");
        auto second = launch(*f.state, "/thing");
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(!first->error && !second->error);
        // Two calls make two checks: the second does not share the one that the first is still
        // waiting for.
        QCOMPARE(f.backend.countOf("/api/health"), checks + 2);
    }

    void schemaDecidesCompatibility_data() {
        QTest::addColumn<QJsonValue>("schema");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("requestError");
        const QString old15 =
            QStringLiteral("后台仍是旧版（结构 15），本版需要结构16。请完成配套升级后使用。");
        const QString unknown = QStringLiteral("尚未确认后台版本，请检查连接后重试。");
        // A version given as text is accepted like a number, and a version above 16, as two rows
        // below, is accepted as well.
        QTest::newRow("16 number") << QJsonValue(16) << "已连接" << QString();
        QTest::newRow("16 text") << QJsonValue("16") << "已连接" << QString();
        QTest::newRow("17") << QJsonValue(17) << "已连接" << QString();
        QTest::newRow("15") << QJsonValue(15) << old15 << old15;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << unknown << unknown;
        // A version that cannot be read is treated as unknown and not as an old one, which leads
        // to the other message.
        QTest::newRow("garbage text") << QJsonValue("sixteen") << unknown << unknown;
    }
    void schemaDecidesCompatibility() {
        QFETCH(QJsonValue, schema);
        QFETCH(QString, status);
        QFETCH(QString, requestError);
        StateFixture f;
        f.backend.serveHealth(schema);
        f.backend.on("GET", "/api/thing", Reply::json(QJsonObject()));
        // Succeeds for every row, so it means that the start has finished, not that the server can
        // be used.
        QVERIFY(f.startState());
        QCOMPARE(f.state->_connectionStatus, status);
        auto outcome = run(*f.state, "/thing");
        // An empty text in the table marks the rows in which the request must go through.
        if (requestError.isEmpty()) {
            QVERIFY(!outcome->error);
        } else {
            QVERIFY_THROWS_EXCEPTION(BackendCompatibilityError,
                                     std::rethrow_exception(outcome->error));
            QCOMPARE(errorText(outcome->error), requestError);
            // The request is stopped on the client's side and does not reach a server of the wrong
            // version.
            QCOMPARE(f.backend.countOf("/api/thing"), 0);
        }
    }

    // Only the JSON value true counts as ok; the text "true" and the number 1 do not.
    void serverNotOkIsUnavailable_data() {
        QTest::addColumn<QJsonObject>("health");
        QTest::newRow("ok false") << QJsonObject{{"ok", false}, {"schema_version", 16}};
        QTest::newRow("ok missing") << QJsonObject{{"schema_version", 16}};
        QTest::newRow("ok as text") << QJsonObject{{"ok", "true"}, {"schema_version", 16}};
        QTest::newRow("ok as number") << QJsonObject{{"ok", 1}, {"schema_version", 16}};
    }
    void serverNotOkIsUnavailable() {
        QFETCH(QJsonObject, health);
        StateFixture f;
        f.backend.on("GET", "/api/health", Reply::json(health));
        f.backend.on("GET", "/api/thing", Reply::json(QJsonObject()));
        QVERIFY(f.startState());
        QCOMPARE(f.state->_connectionStatus, QStringLiteral("服务暂不可用"));
        // The version is still recorded although the server reports that it is not ready.
        QCOMPARE(f.state->_schemaVersion, std::optional<int>(16));
        QVERIFY(!f.state->_serverReachable);
        auto outcome = run(*f.state, "/thing");
        QCOMPARE(errorText(outcome->error), QStringLiteral("暂时无法连接服务，请点击重试。"));
        // A server that is not ready gets no request beyond the health checks.
        QCOMPARE(f.backend.countOf("/api/thing"), 0);
    }

    void logoutSupersedesAnsweredRequest() {
        StateFixture f;
        QVERIFY(f.startState());
        f.state->_token = QStringLiteral("tok-1");
        f.backend.on("GET", "/api/me", Reply::json(QJsonObject{{"id", 1}}).after(200));
        auto outcome = launch(*f.state, "/me");
        // Waits until the server has the request, so that the change below falls between sending
        // and answering. The 200 ms delay keeps that gap open.
        QTRY_COMPARE(f.backend.countOf("/api/me"), 1);
        f.state->_sessionGeneration += 1; // a logout while the answer is on its way
        f.state->_token.reset();
        QTRY_VERIFY(outcome->done);
        // The answer itself was good, but it belongs to a session that has ended, so the caller
        // gets the superseded error and no value.
        QVERIFY(isSuperseded(outcome->error));
    }

    void baseChangeSupersedesEvenAnonymousRequests() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/list", Reply::json(QJsonArray()).after(200));
        auto outcome = launch(*f.state, "/list", anonymous());
        QTRY_COMPARE(f.backend.countOf("/api/list"), 1);
        // Normalising removes the slash, so this is still the same address and the answer on its
        // way stays good.
        f.state->_apiRoot->setText(f.backend.baseUrl() + "/"); // same server, trailing slash
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        outcome = launch(*f.state, "/list", anonymous());
        QTRY_COMPARE(f.backend.countOf("/api/list"), 2);
        // Now the address really differs, and even a request without a token must not deliver an
        // answer from the old server.
        f.state->_apiRoot->setText(QStringLiteral("http://127.0.0.1:1"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(isSuperseded(outcome->error));
    }

    void anonymousRequestSupersededOnlyWhileWaitingForCheck() {
        StateFixture f;
        QVERIFY(f.startState());
        f.backend.on("GET", "/api/list", Reply::json(QJsonArray()).after(200));
        // Generation changes after sending: an anonymous answer still arrives.
        auto sent = launch(*f.state, "/list", anonymous());
        QTRY_COMPARE(f.backend.countOf("/api/list"), 1);
        // An answer without a token does not depend on who is logged in, so once sent it outlives
        // the change.
        f.state->_sessionGeneration += 1;
        QTRY_VERIFY(sent->done);
        QVERIFY(!sent->error);
        // Generation changes while the health check runs: superseded before sending.
        f.backend.on("GET", "/api/health",
                     Reply::json(QJsonObject{{"ok", true}, {"schema_version", 16}}).after(200));
        f.state->_serverCheckedAt.reset();
        // launch has already run as far as waiting for the check, so the change on the next line
        // falls inside that wait, before anything is sent.
        auto waiting = launch(*f.state, "/list", anonymous());
        f.state->_sessionGeneration += 1;
        QTRY_VERIFY(waiting->done);
        QVERIFY(isSuperseded(waiting->error));
        // Still the one from the first part: the superseded request did not go out.
        QCOMPARE(f.backend.countOf("/api/list"), 1);
    }

    void changedBaseDiscardsHealthAnswer() {
        StateFixture f;
        QVERIFY(f.startState());
        // The time of the check made at the start; it has to be the same at the end.
        const auto checkedAt = f.state->_serverCheckedAt;
        f.backend.on("GET", "/api/health", Reply::json(QJsonObject{{"ok", false}}).after(200));
        f.state->_startQuietly(f.state->_checkServer());
        // One check from the start and one from the line above; the answer to the second is held
        // back for 200 ms.
        QTRY_COMPARE(f.backend.countOf("/api/health"), 2);
        f.state->_apiRoot->setText(QStringLiteral("http://127.0.0.1:1"));
        // Long enough for the delayed answer to arrive and be dropped.
        QTest::qWait(400);
        QCOMPARE(f.state->_serverCheckedAt, checkedAt);
        // The answer said that the server was not ok, but it came from the address used before, so
        // it changes neither the time nor the reachable flag.
        QVERIFY(f.state->_serverReachable);
    }
};

QTEST_MAIN(RequestTest)
#include "request_test.moc"
