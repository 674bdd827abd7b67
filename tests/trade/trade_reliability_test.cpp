// One order per quote, whatever happens to the connection: the order request is broken
// before it is sent, after the server received it, and after the server stored the order
// but before the answer arrived, with the program restarted before every try. 1,000 tries.
#include "demo_data.h"
#include "fault_proxy.h"
#include "state/home_page_state.h"
#include "test_platform.h"
#include "test_support.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

constexpr int kQuotes = 40;
constexpr int kTriesPerQuote = 25; // the last try of each quote gets through

// Runs the event loop until `done` holds or the time is up. QTest::qWaitFor sleeps 10 ms after
// every round of pending events, and a call through the proxy takes a dozen rounds (accept,
// the proxy's own connect, forwarding both ways, the HTTP thread's hand-overs), which made a
// loopback call cost ~0.1 s. An event loop wakes on each event instead.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(1);
    loop.exec();
    return done();
}

QCoro::Task<> placeInto(HomePageState* state, QJsonObject quote, std::optional<bool>* ordered) {
    *ordered = co_await state->_placeOrder(quote);
}

} // namespace

class TradeReliabilityTest : public QObject {
    Q_OBJECT
private slots:
    void everyQuoteBecomesExactlyOneOrder() {
        dev::test::TestServer server;
        QVERIFY(server.start());
        dev::test::ApiClient& api = server.api();
        const QString customer =
            server.login(dev::DemoAccounts::kCustomer, dev::DemoAccounts::kCustomerPassword);
        const QString owner =
            server.login(dev::DemoAccounts::kInstitution, dev::DemoAccounts::kInstitutionPassword);
        const QJsonObject demo = api.get("/quotes", owner).object().value("items")[0].toObject();
        const QJsonObject me = api.get("/me", customer).object();
        const QJsonObject customerUser = me.contains("user") ? me.value("user").toObject() : me;
        QCOMPARE(customerUser.value("username").toString(), dev::DemoAccounts::kCustomer);

        QList<QJsonObject> quotes;
        for (int i = 0; i < kQuotes; ++i) {
            const dev::test::ApiResponse created =
                api.post("/quotes",
                         {{"service_id", demo.value("service_id")},
                          {"conversation_id", demo.value("conversation_id")},
                          {"customer_id", demo.value("customer_id")},
                          {"service_content", QStringLiteral("代理记账")},
                          {"service_scope", QStringLiteral("一年")},
                          {"amount", QString::number(100 + i)},
                          {"expires_at",
                           QDateTime::currentDateTimeUtc().addDays(3).toString(Qt::ISODateWithMs)}},
                         owner);
            QCOMPARE(created.status, 201);
            const QString confirm =
                QStringLiteral("/quotes/%1/confirm").arg(created.object().value("id").toInteger());
            QCOMPARE(api.post(confirm, {{"revision", 1}, {"accepted", true}}, owner).status, 200);
            QCOMPARE(api.post(confirm, {{"revision", 1}, {"accepted", true}}, customer).status,
                     200);
            quotes.append(created.object());
        }

        FaultProxy proxy(server.port(), "POST /api/orders ");
        TestPlatform platform;
        LaunchAddress launch(QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
        const FaultProxy::Fault faults[] = {FaultProxy::Fault::BeforeSend,
                                            FaultProxy::Fault::AfterSend,
                                            FaultProxy::Fault::BeforeAnswer};
        QElapsedTimer timer;
        timer.start();
        int tries = 0;
        int restarts = 0;
        std::unique_ptr<HomePageState> state;
        for (const QJsonObject& quote : quotes) {
            for (int attempt = 0; attempt < kTriesPerQuote; ++attempt) {
                const bool last = attempt == kTriesPerQuote - 1;
                proxy.setFault(last ? FaultProxy::Fault::None : faults[(attempt + tries) % 3]);
                // A new start of the program before every try, nothing kept but what it stored.
                {
                    state.reset();
                    state = std::make_unique<HomePageState>();
                    QVERIFY(waitUntil([&] { return !state->_booting; }, 10000));
                    state->_pollTimer->stop();
                    state->_token = customer;
                    state->_user = customerUser;
                    ++restarts;
                }
                std::optional<bool> ordered;
                placeInto(state.get(), quote, &ordered);
                QVERIFY(waitUntil([&] { return ordered.has_value(); }, 10000));
                QCOMPARE(*ordered, last);
                if (last) {
                    // The client shows the order it placed.
                    const qint64 quoteId = quote.value("id").toInteger();
                    QVERIFY(waitUntil(
                        [&] {
                            for (const QJsonObject& order : state->_orders)
                                if (order.value("quote_id").toInteger() == quoteId)
                                    return true;
                            return false;
                        },
                        10000));
                }
                ++tries;
            }
        }
        QCOMPARE(tries, 1000);
        QVERIFY(proxy.faultsApplied() >= kQuotes * (kTriesPerQuote - 1));
        QCOMPARE(restarts, tries);
        qInfo("%d tries, %d restarts in %lld ms", tries, restarts, timer.elapsed());

        QHash<qint64, int> ordersPerQuote;
        const QJsonArray orders =
            api.get("/orders?page_size=100", customer).object().value("items").toArray();
        for (const QJsonValue order : orders)
            ++ordersPerQuote[order["quote_id"].toInteger()];
        for (const QJsonObject& quote : quotes)
            QCOMPARE(ordersPerQuote.value(quote.value("id").toInteger()), 1);
        QCOMPARE(orders.size(), kQuotes + 1); // and the demo order
    }
};

QTEST_MAIN(TradeReliabilityTest)
#include "trade_reliability_test.moc"
