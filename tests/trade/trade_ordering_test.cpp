// Placing an order: the idempotency key is stored before the request, survives failures and
// restarts, belongs to one account on one server, and goes only after a success.
#include "base/request_errors.h"
#include "platform/platform.h"
#include "platform/settings_preferences.h"
#include "trade/trade_rules.h"
#include "trade_test_support.h"

#include <QSet>
#include <QSettings>
#include <QSignalSpy>

using namespace yvn;
using namespace yvn::test;

namespace {

// Reads the INI file through a QSettings of its own, not through the program's preferences. A
// missing entry comes back as an empty string, which the tests take to mean that no key is stored.
QString storedKey(const TestPlatform& platform, const QString& entry) {
    QSettings settings(platform.settingsPath(), QSettings::IniFormat);
    return settings.value(entry).toString();
}

// The settings file as it is while another program holds it: removals fail.
class RemovalRefusingPreferences : public SettingsPreferences {
public:
    using SettingsPreferences::SettingsPreferences;
    QCoro::Task<> remove(QString) override {
        ++refused;
        throw PlainError(QStringLiteral("无法保存本地设置，请检查磁盘权限。"));
        // Never reached, but its presence makes the function a coroutine. The exception is
        // therefore held in the task and surfaces where the caller awaits it, not at the call
        // itself.
        co_return;
    }
    int refused = 0;
};

// Hands the result of _placeOrder to the test through a pointer, which must stay valid until the
// run is done. The quote is taken by value so that it lives in the coroutine's own frame across
// suspensions. If _placeOrder throws, *ordered keeps its earlier value.
QCoro::Task<> placeInto(HomePageState* state, QJsonObject quote, bool* ordered) {
    *ordered = co_await state->_placeOrder(quote);
}

} // namespace

// The tests watch the key from two sides: the idempotency-key header the backend receives, and the
// settings entry whose name pendingOrderPreferenceKey builds from the session scope, the account
// (10) and the quote (42).
class TradeOrderingTest : public QObject {
    Q_OBJECT
private slots:
    void theKeyIsStoredFirstAndReusedUntilASuccess() {
        TradeFixture f;
        QStringList sentKeys;
        QStringList storedWhenSent;
        bool failing = true;
        // Filled in only after begin(), since the name depends on the session scope. The handler
        // captures it by reference and so sees the final name when a request arrives.
        QString entry;
        QJsonObject orderedBody;
        f.backend.on("POST", "/api/orders", [&](const RecordedRequest& request) {
            if (!failing)
                orderedBody = request.json();
            sentKeys.append(QString::fromUtf8(request.header("idempotency-key")));
            // Read while the request is being answered: a key stored only after sending would show
            // up here as an empty string.
            storedWhenSent.append(storedKey(f.platform, entry));
            return failing ? Reply::dropped()
                           : Reply::json(QJsonObject{{"id", 9}, {"order_no", "YV000009"}}, 201);
        });
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        entry = pendingOrderPreferenceKey(f.state->_sessionScope(), 10, 42);
        f.state->_activeConversation = QJsonObject{{"id", 3}};
        const QJsonObject quote = quoteRecord(42, {{"revision", 3}, {"both_confirmed", true}});

        // Starts as true, so the check after the run passes only if the failed attempt really
        // wrote false.
        bool ordered = true;
        auto first = start(placeInto(f.state.get(), quote, &ordered));
        QTRY_VERIFY(first->done);
        QVERIFY(!ordered);
        QVERIFY(!sentKeys.isEmpty());
        QVERIFY(sentKeys[0].startsWith("yvn-"));
        QCOMPARE(storedWhenSent[0], sentKeys[0]);
        QCOMPARE(storedKey(f.platform, entry), sentKeys[0]); // kept after the failure
        QVERIFY(f.state->_activeConversation.has_value());

        failing = false;
        // The dropped attempt may have reached the backend more than once, so its count is taken
        // here and the success must add exactly one.
        const qsizetype before = sentKeys.size();
        auto second = start(placeInto(f.state.get(), quote, &ordered));
        QTRY_VERIFY(second->done);
        QVERIFY(ordered);
        QCOMPARE(sentKeys.size(), before + 1);
        // Every try, the network layer's own resends included, carried the one key.
        QCOMPARE(QSet<QString>(sentKeys.begin(), sentKeys.end()).size(), 1);
        QCOMPARE(orderedBody, (QJsonObject{{"quote_id", 42}, {"quote_revision", 3}}));
        QVERIFY(storedKey(f.platform, entry).isEmpty());
        QVERIFY(f.state->_orderIdempotencyKeys.isEmpty());
        // Only a success moves the user on: the page index becomes 4 and the active conversation
        // is cleared, whereas the failed attempt left the conversation in place.
        QCOMPARE(f.state->_navIndex, 4);
        QVERIFY(!f.state->_activeConversation.has_value());
    }

    // The order went through; a key that cannot be removed yet does not make that a failure.
    void aKeyThatCannotBeRemovedLeavesTheOrderPlaced() {
        TradeFixture f;
        f.backend.on("POST", "/api/orders",
                     Reply::json(QJsonObject{{"id", 9}, {"order_no", "YV000009"}}, 201));
        f.backend.on("GET", "/api/quotes", Reply::json(quotePage({}, 0)));
        f.backend.on("GET", "/api/orders", Reply::json(orderPage({}, 0)));
        QVERIFY(f.begin(Who::Customer));
        // Works on the same settings file as the preferences it replaces, so reading and storing
        // the key behave as usual and only remove() fails.
        auto preferences = std::make_shared<RemovalRefusingPreferences>(f.platform.settingsPath());
        Platform::instance().preferences = preferences;
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        bool ordered = false;
        auto run = start(placeInto(
            f.state.get(), quoteRecord(42, {{"revision", 3}, {"both_confirmed", true}}), &ordered));
        QTRY_VERIFY(run->done);
        QVERIFY(ordered);
        // The removal was tried once, and its error text reached no notice: the single one is the
        // success message.
        QCOMPARE(preferences->refused, 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("订单 YV000009 已提交"));
        QCOMPARE(f.state->_navIndex, 4);
    }

    void aRestartSendsTheKeyStoredByTheLastRun() {
        TradeFixture f;
        f.backend.on("POST", "/api/orders",
                     Reply::error(409, QStringLiteral("双方都确认报价后才能下单。")));
        QVERIFY(f.begin(Who::Customer));
        const QString entry = pendingOrderPreferenceKey(f.state->_sessionScope(), 10, 42);
        // No order has been tried in this fixture yet, so the file is the only place this key can
        // come from.
        f.platform.presetPreference(entry, "yvn-1-2");
        bool ordered = true;
        auto run = start(placeInto(f.state.get(), quoteRecord(42), &ordered));
        QTRY_VERIFY(run->done);
        QVERIFY(!ordered);
        QCOMPARE(f.backend.requestsTo("/api/orders").first().header("idempotency-key"),
                 QByteArray("yvn-1-2"));
        // A refusal by the server is not a success either, so the 409 leaves the stored key for
        // the next try.
        QCOMPARE(storedKey(f.platform, entry), QStringLiteral("yvn-1-2"));
    }

    void anotherAccountOrServerNeverReusesAKey() {
        TradeFixture f;
        f.backend.on("POST", "/api/orders", Reply::dropped());
        QVERIFY(f.begin(Who::Customer, 10));
        const auto attempt = [&] {
            bool ordered = false;
            auto run = start(placeInto(f.state.get(), quoteRecord(42), &ordered));
            // Tells only that the run ended within ten seconds, not that an order was placed. With
            // every POST dropped no attempt succeeds, which is why each account's key stays
            // stored.
            return QTest::qWaitFor([&] { return run->done; }, 10000);
        };
        QVERIFY(attempt());
        const QByteArray firstKey =
            f.backend.requestsTo("/api/orders").last().header("idempotency-key");
        // Another account on the same machine and server, same quote number, no logout in
        // between: its own fresh key.
        logIn(*f.state, Who::Customer, 11);
        QVERIFY(attempt());
        const QByteArray otherKey =
            f.backend.requestsTo("/api/orders").last().header("idempotency-key");
        QVERIFY(otherKey != firstKey);
        // Back to the first account: its own stored key again.
        logIn(*f.state, Who::Customer, 10);
        QVERIFY(attempt());
        QCOMPARE(f.backend.requestsTo("/api/orders").last().header("idempotency-key"), firstKey);
        // Logging out forgets the keys held in memory; the stored ones stay.
        auto out = start(f.state->_logout());
        QTRY_VERIFY(out->done);
        QVERIFY(f.state->_orderIdempotencyKeys.isEmpty());
        // The scope is asked for again after the logout, so this also needs logging out to leave
        // it unchanged; a different scope would name another entry.
        QCOMPARE(storedKey(f.platform, pendingOrderPreferenceKey(f.state->_sessionScope(), 10, 42)),
                 QString::fromUtf8(firstKey));
    }
};

QTEST_MAIN(TradeOrderingTest)
#include "trade_ordering_test.moc"
