// Sending under a connection that breaks: a thousand texts typed in bursts while the relay in
// front of the development backend breaks the sends before they reach it, after it received
// them and after it stored them. The program sends again what failed once the backend answers
// (here: a poll pass), with the same id each time; every text must be stored once and shown
// once, on both sides, in the order typed.
#include "demo_data.h"
#include "request_fault_relay.h"
#include "state/home_page_state.h"
#include "task_run.h"
#include "test_platform.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

using Fault = RequestFaultRelay::Fault;

// Runs one operation of the state to its end.
bool finish(QCoro::Task<> task, int timeoutMs = 10000) {
    const std::shared_ptr<Run> run = start(std::move(task));
    return QTest::qWaitFor([run] { return run->done; }, timeoutMs);
}

QStringList bodiesOf(const JsonList& messages) {
    QStringList bodies;
    for (const QJsonObject& message : messages)
        bodies << message.value("body").toString();
    return bodies;
}

// Nothing is on its way: everything is stored, or what is left failed and waits.
bool settled(const HomePageState& s) {
    return !s._sendingPending &&
           std::all_of(s._pendingMessages.begin(), s._pendingMessages.end(),
                       [](const PendingMessage& pending) { return pending.failed; });
}

} // namespace

class MessageFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void everyTextOnceInTheOrderTyped() {
        // A line per request would bury the figures this test reports.
        QLoggingCategory::setFilterRules(QStringLiteral("yvn.devserver.http.info=false"));
        dev::test::TestServer server;
        QVERIFY(server.start());
        TestPlatform platform;
        RequestFaultRelay relay(server.port());
        LaunchAddress launch(relay.baseUrl());
        HomePageState s;
        QTRY_VERIFY_WITH_TIMEOUT(!s._booting, 15000);
        // Passes run when the test says so: the retry follows from a pass that got answers.
        s._pollTimer->stop();
        s._username->setText(dev::DemoAccounts::kCustomer);
        s._password->setText(dev::DemoAccounts::kCustomerPassword);
        s._termsAccepted = s._privacyConfirmed = true;
        s._startQuietly(s._login());
        QTRY_VERIFY_WITH_TIMEOUT(s._token && !s._loggingIn, 15000);
        QVERIFY(finish(s._startConversation(dev::DemoAccounts::kInstitution)));
        QVERIFY(s._activeConversation);
        const qint64 id = s._activeConversation->value("id").toInteger();
        const QString owner =
            server.login(dev::DemoAccounts::kInstitution, dev::DemoAccounts::kInstitutionPassword);
        QVERIFY(!owner.isEmpty());

        const QByteArray sends =
            QStringLiteral("POST /api/conversations/%1/messages").arg(id).toUtf8();
        // Each fault three times in a row: the network layer quietly sends a request again
        // twice after a connection that closed without an answer, so the third break is the
        // one the program itself sees and has to recover from.
        QList<Fault> cycle;
        for (Fault fault : {Fault::BeforeSending, Fault::AfterReceived, Fault::AfterStored}) {
            cycle << Fault::None << Fault::None;
            for (int k = 0; k < 3; ++k)
                cycle << fault;
        }
        relay.setFaults([sends](const QByteArray& head) { return head.startsWith(sends); }, cycle);

        constexpr int kTexts = 1000;
        constexpr int kBurst = 5;
        QStringList typed;
        int passes = 0;
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < kTexts; n += kBurst) {
            for (int k = n; k < n + kBurst; ++k) {
                typed << QStringLiteral("第%1条").arg(k + 1, 4, 10, QLatin1Char('0'));
                s._message->setText(typed.last());
                s._startQuietly(s._sendMessage());
            }
            // Each failure waits for the backend to answer again; a poll pass tells.
            for (;;) {
                QVERIFY(QTest::qWaitFor([&] { return settled(s); }, 10000));
                if (s._pendingMessages.isEmpty())
                    break;
                ++passes;
                QVERIFY(finish(s._poll(), 30000));
            }
        }
        const qint64 elapsed = clock.elapsed();

        // The customer's side holds each once, in the order typed, as stored messages.
        QTRY_COMPARE(bodiesOf(s._messages), typed);
        QVERIFY(s._pendingMessages.isEmpty());
        // The institution's side reads the same.
        const QJsonArray stored =
            server.api().get(QStringLiteral("/conversations/%1/messages").arg(id), owner).array();
        JsonList storedList;
        for (const QJsonValue& message : stored)
            storedList.append(message.toObject());
        QCOMPARE(bodiesOf(storedList), typed);
        // Held and stored are the same records, in id order.
        for (qsizetype i = 0; i < storedList.size(); ++i)
            QCOMPARE(s._messages.at(i).value("id"), storedList.at(i).value("id"));

        const QMap<Fault, int> counts = relay.counts();
        QVERIFY(counts.value(Fault::BeforeSending) > 0 && counts.value(Fault::AfterReceived) > 0 &&
                counts.value(Fault::AfterStored) > 0);
        // The program's own retry ran, not only the network layer's.
        QVERIFY(passes > 0);
        qInfo("%d texts, %d send requests: %d passed, %d broken before sending, %d after the "
              "server received them, %d after it stored them; %d retry passes; %lld ms",
              kTexts,
              counts.value(Fault::None) + counts.value(Fault::BeforeSending) +
                  counts.value(Fault::AfterReceived) + counts.value(Fault::AfterStored),
              counts.value(Fault::None), counts.value(Fault::BeforeSending),
              counts.value(Fault::AfterReceived), counts.value(Fault::AfterStored), passes,
              elapsed);
    }
};

// A thousand sends with their retries take minutes on a busy machine, longer than QtTest's
// five minutes per test function; the ctest limit still bounds the run.
int main(int argc, char** argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    QApplication app(argc, argv);
    MessageFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "message_faults_test.moc"
