// Answers that come after the limit of a call: a page load and user actions. The user is told,
// the busy state ends, and the late answer neither shows up half nor makes anything happen
// twice. The limit of a call is shortened, as the program allows its tests, but for one row.
#include "network_fault_fixture.h"

#include <QSettings>

using namespace yvn;
using namespace yvn::test;

namespace {

QJsonObject confirmedQuote() {
    return QJsonObject{{"id", 42},
                       {"service_id", 5},
                       {"service_title", QStringLiteral("代理记账")},
                       {"service_content", QStringLiteral("每月做账")},
                       {"amount", "3600.00"},
                       {"revision", 1},
                       {"conversation_id", 7},
                       {"both_confirmed", true},
                       {"expires_at", "2030-01-01T00:00:00+08:00"},
                       {"provider_name", QStringLiteral("云帆")},
                       {"customer_name", QStringLiteral("演示客户")},
                       {"events", QJsonArray()}};
}

} // namespace

class SlowAnswersTest : public QObject {
    Q_OBJECT
private slots:
    void answerAfterTheLimit_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("ownLimit");
        QTest::newRow("services list") << "list" << false;
        QTest::newRow("send") << "send" << false;
        QTest::newRow("send, the program's own limit") << "send" << true;
        QTest::newRow("order") << "order" << false;
    }
    void answerAfterTheLimit() {
        QFETCH(QString, what);
        QFETCH(bool, ownLimit);
        NetworkFaultFixture f;
        serveSession(f.backend, "tok-1");
        f.backend.on(
            "GET", "/api/quotes",
            Reply::json(QJsonObject{{"items", QJsonArray{confirmedQuote()}}, {"total", 1}}));
        f.platform.credentials->entries.insert(launcherKey(), "tok-1");
        QVERIFY(f.startProgram());
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QTRY_VERIFY(f.backend.countOf("/api/conversations") > 0);
        HomePageState& s = *f.state();
        QCOMPARE(s._requestLimits.total, std::chrono::milliseconds(20000));
        // The program lets tests shorten its limit; one row waits out the real one.
        if (!ownLimit)
            s._requestLimits.total = std::chrono::milliseconds(1500);
        const int late = int(s._requestLimits.total.count()) + 1000;
        const QString timedOut = QStringLiteral("连接服务超时，请稍后重试。");

        if (what == QLatin1String("list")) {
            QVERIFY(f.clickNamed("navServices"));
            QTRY_VERIFY(f.visible("servicesEmpty"));
            f.backend.on("GET", "/api/services", Reply::json(servicesPage(2)).after(late));
            const int loads = f.backend.countOf("/api/services");
            QVERIFY(f.clickNamed("navHome"));
            QVERIFY(f.clickNamed("navServices"));
            QTRY_VERIFY(f.visible("servicesProgress"));
            QTRY_COMPARE_WITH_TIMEOUT(
                f.listFailure(), QStringLiteral("机构加载失败，请检查网络后重试。"), late + 5000);
            QTRY_VERIFY(!f.visible("servicesProgress"));
            // The answer's time comes and goes: nothing of it shows, nothing is asked again.
            QTest::qWait(1500);
            QVERIFY(s._services.isEmpty());
            QCOMPARE(f.backend.countOf("/api/services"), loads + 1);
            QCOMPARE(f.listFailure(), QStringLiteral("机构加载失败，请检查网络后重试。"));
            return;
        }

        QVERIFY(f.openConversation(QStringLiteral("示例机构")));
        QTRY_COMPARE(messageIds(s), (QList<qint64>{1, 2}));

        if (what == QLatin1String("send")) {
            // The server keeps the message, with the program's id for it, although its answer
            // is too late; the poll brings it, and the program knows it as the text it sent.
            auto stored = std::make_shared<QJsonObject>();
            f.backend.on("POST", "/api/conversations/7/messages",
                         [stored, late](const RecordedRequest& request) {
                             *stored = chatMessage(3, 7, 7, "开票吗");
                             stored->insert("client_message_id",
                                            request.json().value("client_message_id"));
                             return Reply::json(*stored, 201).after(late);
                         });
            f.backend.on("GET", "/api/conversations/7/messages",
                         [stored](const RecordedRequest& request) {
                             return Reply::json(!stored->isEmpty() && request.query == "after=2"
                                                    ? QJsonArray{*stored}
                                                    : QJsonArray{});
                         });
            QVERIFY(f.send(QStringLiteral("开票吗")));
            QTRY_COMPARE(f.pendingFooters(), QStringList{QStringLiteral("发送中…")});
            QCOMPARE(f.composer()->toPlainText(), QString());
            // Once, whether the poll brought it while the send still waited or afterwards.
            QTRY_COMPARE_WITH_TIMEOUT(messageIds(s), (QList<qint64>{1, 2, 3}), 15000);
            QTest::qWait(1500);
            QCOMPARE(messageIds(s), (QList<qint64>{1, 2, 3}));
            QCOMPARE(f.count("POST", "/api/conversations/7/messages"), 1);
            QVERIFY(f.pendingFooters().isEmpty());
            return;
        }

        // The order: the server places it on the first request, answers too late, and on the
        // user's second try recognises the key and hands back the same order.
        QStringList keys;
        f.backend.on("POST", "/api/orders", [&keys, late](const RecordedRequest& request) {
            keys << QString::fromUtf8(request.header("idempotency-key"));
            const Reply placed =
                Reply::json(QJsonObject{{"id", 31}, {"order_no", "YV000031"}}, 201);
            return keys.size() == 1 ? placed.after(late) : placed;
        });
        QVERIFY(f.clickNamed("quotesButton"));
        QTRY_VERIFY(f.visible("quotePlaceOrderButton"));
        QVERIFY(f.clickNamed("quotePlaceOrderButton"));
        QTRY_VERIFY_WITH_TIMEOUT(f.noticed(timedOut), late + 5000);
        QVERIFY(f.visible("quotePlaceOrderButton"));
        const QString pending = pendingKeyEntry(f);
        QVERIFY(!pending.isEmpty());
        QTest::qWait(1500);
        QCOMPARE(keys.size(), 1);

        QVERIFY(f.clickNamed("quotePlaceOrderButton"));
        QTRY_VERIFY(f.notices.contains(QStringLiteral("订单 YV000031 已提交")));
        // The quotes close over the order view, and the user reads where the order went.
        QTRY_VERIFY(!f.visible("quotePlaceOrderButton"));
        QCOMPARE(f.notices.value(f.notices.size() - 1), QStringLiteral("订单 YV000031 已提交"));
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.value(1), keys.value(0));
        QCOMPARE(s._navIndex, 4);
        // The views follow the state in the next turn of the event loop.
        QTRY_VERIFY(!f.visible("chatPage"));
        QVERIFY(pendingKeyEntry(f).isEmpty());
    }

private:
    // The stored order key of the quote, if any.
    static QString pendingKeyEntry(NetworkFaultFixture& f) {
        QSettings settings(f.platform.settingsPath(), QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            if (key.startsWith(QLatin1String("yvn_pending_quote_")) && key.endsWith("_42"))
                return settings.value(key).toString();
        return QString();
    }
};

QTEST_MAIN(SlowAnswersTest)
#include "slow_answers_test.moc"
