// devserver_load: a bounded load run against the real development backend. It starts
// yorvane_devserver as a process on a fresh database in a temporary folder, logs in the demo
// institutions, a staff member and seeded customers, and then for the run's duration holds
// the realtime sockets (with messages sent in the conversations, so that pushes flow) and the
// polling clients. It reports errors, answer times per route and the server's resident memory,
// and exits non-zero on any error. Not part of the tests: scripts/bench --load runs it.

#include "devserver_process.h"
#include "load_clients.h"
#include "load_http.h"
#include "load_report.h"
#include "load_stats.h"

#include "demo_data.h"
#include "load_accounts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <qcorotask.h>
#include <qcorotimer.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace yvn::load;
using namespace std::chrono_literals;

namespace {

// Values of the command line; main fills each of them from the parser, whose defaults match these.
// The count of sockets includes the institution owners and the staff member, so fewer customers
// than that get one.
struct Options {
    QString devserver;
    int sockets = 200;
    int pollers = 50;
    int churning = 0;
    int seconds = 120;
    double messagesPerSecond = 10;
    double maxGrowthMib = 1;
    int passwordIterations = 10000;
    bool keepFolder = false;
};

// One customer's consultation with one institution. The accounts are copies that carry the session
// tokens setUp obtained, so a message can be sent as either side. A staffId of 0 means that no
// staff member was assigned, and sendOne then expects no push for one.
struct Conversation {
    qint64 id = 0;
    Account customer;
    Account owner;
    qint64 staffId = 0;
};

// A password nobody knows beforehand, for this run's seeded customers only.
QString randomPassword() {
    QString password = QStringLiteral("Load-");
    // The 56 characters leave out those that are easily confused, such as l, I, 1, O and 0.
    const QString alphabet =
        QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    // bounded() excludes its upper limit, so the index stays within the alphabet. With the prefix
    // the password has 5 + 24 = 29 characters.
    for (int i = 0; i < 24; ++i)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return password;
}

// Holds all state of one run and drives it on the event loop's thread. The order of the members
// matters: m_stats is built before the server and the ledger, which receive it in the constructor,
// and the clients are declared after these, so they are destroyed first.
class LoadRun {
public:
    // The server is built from m_options and m_folder, not from the parameters, which have been
    // moved from by then.
    LoadRun(Options options, QString folder)
        : m_options(std::move(options)), m_folder(std::move(folder)),
          m_server(m_options.devserver, m_folder, m_stats), m_ledger(m_stats) {}

    QCoro::Task<int> run();

private:
    QCoro::Task<bool> startServer();
    QCoro::Task<std::optional<Account>> login(QString username, QString password, QString device);
    QCoro::Task<bool> setUp();
    QCoro::Task<> sendOne(int conversationIndex, bool fromCustomer);
    QCoro::Task<> hold();
    QCoro::Task<> drain();
    void sampleMemory();
    Report report() const;
    QUrl socketUrl() const {
        QUrl url = m_target.base;
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/ws"));
        return url;
    }

    Options m_options;
    QString m_folder;
    LoadStats m_stats;
    DevserverProcess m_server;
    PushLedger m_ledger;
    HttpTarget m_target;
    // Made once per run: the server seeds its customers with it, and each customer login in setUp
    // uses the same value.
    QString m_customerPassword = randomPassword();
    QJsonObject m_digests;

    std::vector<std::unique_ptr<SocketClient>> m_sockets;
    // User id to positions in m_sockets. The ledger's recipients are given as such positions, so
    // m_sockets must keep its order once this is filled.
    QHash<qint64, QList<int>> m_socketsOfUser;
    std::vector<std::unique_ptr<Poller>> m_pollers;
    std::vector<std::unique_ptr<ChurningSocket>> m_churning;
    std::vector<Conversation> m_conversations;
    // Ids of the messages the server accepted, by conversation. drain compares them with what the
    // polling clients saw.
    QHash<qint64, QSet<qint64>> m_sentInConversation;
    int m_owners = 0;
    int m_customers = 0;

    qint64 m_loadStartNs = 0;
    double m_loadStartCpu = 0;
    double m_loadEndCpu = 0;
    double m_toolStartCpu = 0;
    double m_toolEndCpu = 0;
    // -1 stands for a value that could not be read, as machineLoadAverage returns it.
    double m_loadAverageBefore = -1;
    double m_loadAverageAfter = -1;
    qint64 m_loadEndNs = 0;
    std::vector<MemorySample> m_memory;
    // Raised before a message request and lowered after its answer, whether good or bad. Nobody
    // awaits the sends, so this count is how drain knows that they are finished.
    int m_sendsInFlight = 0;
    int m_sent = 0;
};

// Starts the process and waits until its log has named the port, then asks for /health once. run
// must have set m_customers before, since that number is passed on as the customers to seed.
QCoro::Task<bool> LoadRun::startServer() {
    const QStringList arguments{QStringLiteral("--load-customers"), QString::number(m_customers),
                                QStringLiteral("--password-iterations"),
                                QString::number(m_options.passwordIterations)};
    m_server.start(arguments, m_customerPassword);
    // A new database first receives the demo data and the seeded customers.
    for (int waited = 0; m_server.port() == 0; waited += 100) {
        // The wait is counted in sleeps of 100 ms, which allows about three minutes. A process
        // that is not running ends it sooner, but only after the first second, because the start
        // itself is asynchronous.
        if (waited > 180'000 || (!m_server.isRunning() && waited > 1000)) {
            m_stats.addError(
                QStringLiteral("the devserver did not start; see %1").arg(m_server.logPath()));
            co_return false;
        }
        // Suspending returns control to the event loop. Without that the process's output would
        // not be delivered, and the port would stay 0.
        co_await QCoro::sleepFor(100ms);
    }
    m_target.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()));
    m_target.stats = &m_stats;
    HttpCall health;
    health.path = QStringLiteral("/health");
    health.route = QStringLiteral("GET /health");
    QCoro::Task<HttpAnswer> task = send(m_target, health);
    const HttpAnswer answer = co_await std::move(task);
    co_return answer.ok();
}

// Opens a new session and returns its token and user id, or nothing if the server refuses. The
// strings are taken by value because the coroutine outlives the call expression and needs its own
// copies after it suspends. setUp has to fill m_digests first, as they are part of the body.
QCoro::Task<std::optional<Account>> LoadRun::login(QString username, QString password,
                                                   QString device) {
    QJsonObject body{{QStringLiteral("username"), username},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("terms_accepted"), true},
                     {QStringLiteral("privacy_read"), true},
                     {QStringLiteral("document_digests"), m_digests},
                     {QStringLiteral("device_name"), device},
                     {QStringLiteral("remember_me"), true}};
    HttpCall call;
    call.method = "POST";
    call.path = QStringLiteral("/login");
    call.route = QStringLiteral("POST /login");
    call.body = body;
    QCoro::Task<HttpAnswer> task = send(m_target, call);
    const HttpAnswer answer = co_await std::move(task);
    if (!answer.ok())
        co_return std::nullopt;
    const QJsonObject session = answer.json.toObject();
    co_return Account{
        username, session.value(QStringLiteral("token")).toString(),
        session.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toInteger()};
}

// Prepares everything the load needs, in an order that later steps depend on: document digests for
// the logins, then owners and staff, customers with their conversations, polling and reconnecting
// clients, and the lasting sockets at the end. A failed login or request for a conversation ends
// it with false.
QCoro::Task<bool> LoadRun::setUp() {
    HttpCall documents;
    documents.path = QStringLiteral("/legal/documents");
    documents.route = QStringLiteral("GET /legal/documents");
    QCoro::Task<HttpAnswer> documentsTask = send(m_target, documents);
    const HttpAnswer legal = co_await std::move(documentsTask);
    for (const QJsonValue& document :
         legal.json.toObject().value(QStringLiteral("documents")).toArray())
        m_digests.insert(document[QStringLiteral("id")].toString(),
                         document[QStringLiteral("sha256")]);

    // The institutions of the service hall, as a guest sees them.
    QStringList owners;
    // Reads pages of 100 until one comes back short or fails. With 250 services the offsets are 0,
    // 100 and 200, and the third page with 50 entries ends the loop; with exactly 200, an empty
    // third page does.
    for (int offset = 0;; offset += 100) {
        HttpCall services;
        services.path = QStringLiteral("/services?limit=100&offset=%1").arg(offset);
        services.route = QStringLiteral("GET /services");
        QCoro::Task<HttpAnswer> task = send(m_target, services);
        const HttpAnswer page = co_await std::move(task);
        const QJsonArray entries = page.json.toArray();
        for (const QJsonValue& service : entries) {
            const QString owner = service[QStringLiteral("provider_username")].toString();
            // An institution with several services appears several times but gets only one login
            // and one socket.
            if (!owner.isEmpty() && !owners.contains(owner))
                owners.append(owner);
        }
        if (!page.ok() || entries.size() < 100)
            break;
    }
    // Without this institution there would be no conversations to hand to the staff member, so the
    // run cannot go on.
    if (!owners.contains(yvn::dev::DemoAccounts::kInstitution)) {
        m_stats.addError(QStringLiteral("the demo institution is not in the service hall"));
        co_return false;
    }

    // Sockets: one per institution owner, one for the demo staff member, the rest customers.
    std::vector<Account> ownerAccounts;
    for (const QString& owner : std::as_const(owners)) {
        const QString password = owner == yvn::dev::DemoAccounts::kInstitution
                                     ? yvn::dev::DemoAccounts::kInstitutionPassword
                                     : yvn::dev::DemoAccounts::kOtherInstitutionPassword;
        const QString device = QStringLiteral("load-socket");
        QCoro::Task<std::optional<Account>> task = login(owner, password, device);
        const std::optional<Account> account = co_await std::move(task);
        if (!account)
            co_return false;
        ownerAccounts.push_back(*account);
    }
    m_owners = int(ownerAccounts.size());
    const QString staffName = yvn::dev::DemoAccounts::kStaff;
    const QString staffPassword = yvn::dev::DemoAccounts::kStaffPassword;
    const QString socketDevice = QStringLiteral("load-socket");
    QCoro::Task<std::optional<Account>> staffTask = login(staffName, staffPassword, socketDevice);
    const std::optional<Account> staff = co_await std::move(staffTask);
    if (!staff)
        co_return false;
    // What remains after the owners and the staff member. With 200 sockets and 12 institutions,
    // for example, 187 customers get a socket.
    const int socketCustomers = m_options.sockets - m_owners - 1;
    if (socketCustomers < 1) {
        m_stats.addError(QStringLiteral("--sockets must exceed the %1 institutions and the staff "
                                        "member")
                             .arg(m_owners));
        co_return false;
    }

    // Every customer consults one institution; the demo institution hands its conversations
    // to its staff member, whose socket then receives them too.
    const int conversationCount = qMax(socketCustomers, m_options.pollers);
    std::vector<Account> customers;
    for (int i = 0; i < conversationCount; ++i) {
        // The names of the seeded customers are asked for from 1 upwards, while the index starts
        // at 0.
        const QString name = yvn::dev::loadCustomerName(i + 1);
        QCoro::Task<std::optional<Account>> task = login(name, m_customerPassword, socketDevice);
        const std::optional<Account> customer = co_await std::move(task);
        if (!customer)
            co_return false;
        customers.push_back(*customer);
        // Deals the customers out to the institutions in turn: with 4 owners, customers 0 and 4
        // both go to owner 0.
        const Account& owner = ownerAccounts[size_t(i) % ownerAccounts.size()];
        HttpCall start;
        start.method = "POST";
        start.path = QStringLiteral("/conversations");
        start.route = QStringLiteral("POST /conversations");
        start.token = customer->token;
        start.body = QJsonObject{{QStringLiteral("peer_username"), owner.username}};
        QCoro::Task<HttpAnswer> startTask = send(m_target, start);
        const HttpAnswer started = co_await std::move(startTask);
        if (!started.ok())
            co_return false;
        Conversation conversation{started.json[QStringLiteral("id")].toInteger(), *customer, owner,
                                  0};
        // The assignment is made with the owner's token, and only after the conversation exists,
        // since it names the conversation's id.
        if (owner.username == yvn::dev::DemoAccounts::kInstitution) {
            HttpCall assign;
            assign.method = "POST";
            assign.path = QStringLiteral("/provider/assignments");
            assign.route = QStringLiteral("POST /provider/assignments");
            assign.token = owner.token;
            assign.body = QJsonObject{{QStringLiteral("kind"), QStringLiteral("conversation")},
                                      {QStringLiteral("object_id"), conversation.id},
                                      {QStringLiteral("staff_id"), staff->userId}};
            QCoro::Task<HttpAnswer> assignTask = send(m_target, assign);
            const HttpAnswer assigned = co_await std::move(assignTask);
            if (!assigned.ok())
                co_return false;
            // Set only after the server accepted the assignment; from then on sendOne counts the
            // staff member's socket among the recipients.
            conversation.staffId = staff->userId;
        }
        m_conversations.push_back(conversation);
    }

    // The polling clients: second sessions ("devices") of the first customers, half with
    // their conversation open, half on the transactions page.
    for (int i = 0; i < m_options.pollers; ++i) {
        // In range because at least as many conversations as pollers were made above.
        const Conversation& conversation = m_conversations[size_t(i)];
        const QString device = QStringLiteral("load-poller");
        QCoro::Task<std::optional<Account>> task =
            login(conversation.customer.username, m_customerPassword, device);
        const std::optional<Account> account = co_await std::move(task);
        if (!account)
            co_return false;
        // Even positions get the open conversation. The clients are only built here; hold starts
        // them, so their polls do not fall into the set-up.
        m_pollers.push_back(
            std::make_unique<Poller>(*account, conversation.id, i % 2 == 0, m_target));
    }

    // Sockets that keep reconnecting: further sessions of the customers, in turn.
    for (int i = 0; i < m_options.churning; ++i) {
        // The remainder lets more reconnecting sockets be asked for than there are conversations;
        // a customer then simply gets several such sessions.
        const Conversation& conversation = m_conversations[size_t(i) % m_conversations.size()];
        const QString device = QStringLiteral("load-reconnecting");
        QCoro::Task<std::optional<Account>> task =
            login(conversation.customer.username, m_customerPassword, device);
        const std::optional<Account> account = co_await std::move(task);
        if (!account)
            co_return false;
        m_churning.push_back(std::make_unique<ChurningSocket>(*account, m_stats));
    }

    // The order is owners, staff, customers. Only the first socketCustomers customers are taken;
    // any beyond that exist for the polling clients alone and receive no push.
    std::vector<Account> socketAccounts = ownerAccounts;
    socketAccounts.push_back(*staff);
    socketAccounts.insert(socketAccounts.end(), customers.begin(),
                          customers.begin() + socketCustomers);
    const QUrl url = socketUrl();
    for (const Account& account : socketAccounts) {
        // Read before the push_back, so it is the position the new socket will have. The client
        // and m_socketsOfUser must get the same number, or pushes would be matched to the wrong
        // recipient.
        const int index = int(m_sockets.size());
        m_socketsOfUser[account.userId].append(index);
        m_sockets.push_back(std::make_unique<SocketClient>(index, account, m_ledger, m_stats));
        m_sockets.back()->open(url);
    }
    // The load may begin only when every socket is ready, since a message sent earlier would be
    // expected on sockets that cannot receive it yet. The sockets get about 30 seconds for that,
    // again counted in sleeps.
    for (int waited = 0;; waited += 100) {
        const auto ready = std::count_if(m_sockets.cbegin(), m_sockets.cend(),
                                         [](const auto& socket) { return socket->isReady(); });
        if (ready == qsizetype(m_sockets.size()))
            break;
        if (waited > 30'000) {
            m_stats.addError(QStringLiteral("only %1 of %2 realtime sockets were greeted")
                                 .arg(ready)
                                 .arg(m_sockets.size()));
            co_return false;
        }
        co_await QCoro::sleepFor(100ms);
    }
    // An error recorded along the way fails the set-up too, even if every step here returned
    // normally.
    co_return m_stats.errorCount() == 0;
}

// Sends one message and tells the ledger which sockets must get its push. Several of these run at
// once, as the timer in hold does not wait for the previous one. The reference into
// m_conversations stays valid because setUp has finished and the vector no longer grows.
QCoro::Task<> LoadRun::sendOne(int conversationIndex, bool fromCustomer) {
    const Conversation& conversation = m_conversations[size_t(conversationIndex)];
    const Account& sender = fromCustomer ? conversation.customer : conversation.owner;
    // The sender's own sockets are recipients as well: customer, owner and, where assigned, staff.
    // A customer without a socket adds an empty list.
    QList<int> recipients = m_socketsOfUser.value(conversation.customer.userId);
    recipients += m_socketsOfUser.value(conversation.owner.userId);
    if (conversation.staffId != 0)
        recipients += m_socketsOfUser.value(conversation.staffId);
    HttpCall call;
    call.method = "POST";
    call.path = QStringLiteral("/conversations/%1/messages").arg(conversation.id);
    call.route = QStringLiteral("POST /conversations/{id}/messages");
    call.token = sender.token;
    // Numbers the text: with 7 messages sent and 2 under way, the next is 10. The checks go by the
    // id the server returns, not by this number.
    call.body = QJsonObject{
        {QStringLiteral("body"), QStringLiteral("压测消息 %1：请问材料什么时候可以提交？")
                                     .arg(m_sent + m_sendsInFlight + 1)}};
    const qint64 conversationId = conversation.id;
    ++m_sendsInFlight;
    // Taken before the request goes out, so the time handed to the ledger includes the server's
    // handling of the message.
    const qint64 sentAt = nowNs();
    QCoro::Task<HttpAnswer> task = send(m_target, call);
    const HttpAnswer answer = co_await std::move(task);
    --m_sendsInFlight;
    // A refused message is neither counted nor expected anywhere, so drain does not wait for its
    // pushes.
    if (!answer.ok())
        co_return;
    // The ledger can be told only now, because the id comes with the answer.
    const qint64 id = answer.json[QStringLiteral("id")].toInteger();
    ++m_sent;
    m_sentInConversation[conversationId].insert(id);
    m_ledger.expect(id, recipients, sentAt);
}

// Times are seconds since the load began, so m_loadStartNs must be set before the first call.
void LoadRun::sampleMemory() {
    m_memory.push_back(MemorySample{double(nowNs() - m_loadStartNs) / 1e9, m_server.residentKib()});
}

// Runs the load for the wanted time: takes the starting figures, starts timers and clients, waits,
// stops them and takes the closing figures. Requests still under way at the end are left to drain.
QCoro::Task<> LoadRun::hold() {
    m_stats.setPhase(LoadStats::Phase::Load);
    m_loadStartNs = nowNs();
    m_loadStartCpu = m_server.processorSeconds();
    m_toolStartCpu = processorSecondsOf(QCoreApplication::applicationPid());
    m_loadAverageBefore = machineLoadAverage();
    // The sample at the start also guarantees that m_memory is not empty when its last entry is
    // read below.
    sampleMemory();
    QTimer memoryTimer;
    memoryTimer.setInterval(5s);
    QObject::connect(&memoryTimer, &QTimer::timeout, [this] { sampleMemory(); });
    memoryTimer.start();

    // The polls start spread over the first interval, as clients started at different times.
    for (size_t i = 0; i < m_pollers.size(); ++i)
        m_pollers[i]->start(std::chrono::milliseconds(5000 * qint64(i) / qint64(m_pollers.size())));
    // Spreads the first connections over one second: four sockets start after 0, 250, 500 and 750
    // ms. With none, the loop body and its division are never reached.
    for (size_t i = 0; i < m_churning.size(); ++i)
        m_churning[i]->start(
            socketUrl(), std::chrono::milliseconds(1000 * qint64(i) / qint64(m_churning.size())));

    // Messages go round the conversations, customer and institution in turn.
    int sends = 0;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    // The counter is captured by reference. It and the timer both live in this coroutine's frame,
    // and the timer is stopped before the frame ends.
    QObject::connect(&sender, &QTimer::timeout, [this, &sends] {
        // With 3 conversations, sends 0 to 2 go to conversations 0 to 2 from the customers, sends
        // 3 to 5 to the same ones from the institutions, and send 6 starts with the customers
        // again.
        const int conversation = sends % int(m_conversations.size());
        const bool fromCustomer = (sends / int(m_conversations.size())) % 2 == 0;
        ++sends;
        // The returned task is dropped on purpose of not waiting: a QCoro task starts at once and
        // runs to its end without an owner.
        sendOne(conversation, fromCustomer);
    });
    // A rate of 0 sends nothing and must not reach the division. Otherwise the interval is cut to
    // whole milliseconds: 10 per second gives 100 ms, 30 per second gives 33 ms.
    if (m_options.messagesPerSecond > 0) {
        sender.setInterval(std::chrono::milliseconds(qint64(1000.0 / m_options.messagesPerSecond)));
        sender.start();
    }

    // The seconds are widened before the multiplication; 120 seconds are 120,000,000,000 ns, far
    // beyond a 32-bit int.
    const qint64 endNs = m_loadStartNs + qint64(m_options.seconds) * 1'000'000'000;
    // Ends early if the server is gone. The check comes every 250 ms, so the load can last
    // slightly longer than asked, and the report therefore uses the measured time.
    while (nowNs() < endNs && m_server.isRunning())
        co_await QCoro::sleepFor(250ms);
    sender.stop();
    for (const auto& poller : m_pollers)
        poller->stop();
    for (const auto& churning : m_churning)
        churning->stop();
    memoryTimer.stop();
    // Adds a closing sample unless the last one is fresh. A run of 12 seconds has timer samples
    // near 0, 5 and 10, and gets one more at 12.
    if (double(nowNs() - m_loadStartNs) / 1e9 - m_memory.back().seconds > 1.0)
        sampleMemory();
    // The closing figures are taken before drain, so that its waiting does not count as load.
    m_loadEndNs = nowNs();
    m_loadEndCpu = m_server.processorSeconds();
    m_toolEndCpu = processorSecondsOf(QCoreApplication::applicationPid());
    m_loadAverageAfter = machineLoadAverage();
}

// Lets the traffic finish and then checks that nothing got lost. The order matters: wait for
// answers and pushes, let the pollers catch up, settle the ledger, compare, and close the sockets
// only after their counts were read.
QCoro::Task<> LoadRun::drain() {
    // Answers and pushes still under way get up to 20 seconds, the client's own call limit.
    for (int waited = 0; waited < 20'000; waited += 100) {
        const bool pollsIdle = std::none_of(m_pollers.cbegin(), m_pollers.cend(),
                                            [](const auto& poller) { return poller->busy(); });
        if (m_sendsInFlight == 0 && pollsIdle && m_ledger.outstanding() == 0)
            break;
        co_await QCoro::sleepFor(100ms);
    }
    for (const auto& poller : m_pollers) {
        QCoro::Task<> task = poller->catchUp();
        co_await std::move(task);
    }
    m_ledger.settle();
    // Every message of a conversation reached its polling client once.
    for (const auto& poller : m_pollers) {
        // The other half of the clients watch the transactions page and have no messages to
        // compare.
        if (!poller->conversationOpen())
            continue;
        // A conversation in which no message was accepted gives an empty set, so nothing is
        // demanded of its client.
        const QSet<qint64> sent = m_sentInConversation.value(poller->conversationId());
        const QSet<qint64>& seen = poller->messagesSeen();
        for (qint64 id : sent) {
            if (!seen.contains(id))
                m_stats.addError(QStringLiteral("a message never reached its polling client"));
        }
    }
    // Once every conversation had a message, every socket of a member must have had a push.
    if (m_sent >= int(m_conversations.size())) {
        // Owners without a conversation must be left out: with 12 institutions and 5
        // conversations, 7 of them get no message and rightly see no push. The condition above
        // also skips short runs; at 10 messages a second, 187 conversations need about 19 seconds.
        QSet<qint64> members;
        for (const Conversation& conversation : m_conversations)
            members << conversation.customer.userId << conversation.owner.userId
                    << conversation.staffId;
        for (const auto& socket : m_sockets) {
            if (socket->pushes() == 0 && members.contains(socket->account().userId))
                m_stats.addError(QStringLiteral("a realtime socket received no push"));
        }
    }
    for (const auto& socket : m_sockets)
        socket->close();
}

// Gathers the figures of the finished run without changing anything. The report keeps a pointer to
// m_stats, so it must not outlive this object.
Report LoadRun::report() const {
    Report report;
    report.stats = &m_stats;
    report.sockets = int(m_sockets.size());
    report.owners = m_owners;
    report.pollers = int(m_pollers.size());
    // The measured length of the load, which can differ from --seconds when the server ended
    // early. It stays 0 if hold never ran.
    report.seconds = double(m_loadEndNs - m_loadStartNs) / 1e9;
    report.messagesPerSecond = m_options.messagesPerSecond;
    report.messagesSent = m_sent;
    report.pushesDelivered = m_ledger.delivered();
    for (const auto& socket : m_sockets)
        report.unreadFrames += socket->unreadFrames();
    for (const auto& poller : m_pollers) {
        report.pollPasses += poller->passes();
        report.skippedTicks += poller->skippedTicks();
    }
    for (const auto& churning : m_churning)
        report.reconnects += churning->cycles();
    report.churning = int(m_churning.size());
    report.memory = m_memory;
    // Both processor times are differences between the start and the end of the load, which keeps
    // the cost of the set-up out of them.
    report.processorSeconds = m_loadEndCpu - m_loadStartCpu;
    report.toolProcessorSeconds = m_toolEndCpu - m_toolStartCpu;
    report.loadAverageBefore = m_loadAverageBefore;
    report.loadAverageAfter = m_loadAverageAfter;
    report.maxGrowthMib = m_options.maxGrowthMib;
    report.program = QDir::toNativeSeparators(m_options.devserver);
    report.logPath = m_server.logPath();
    report.logLines = m_server.logLines();
    return report;
}

QCoro::Task<int> LoadRun::run() {
    // Enough customers for either use, because setUp needs one for each socket customer or each
    // poller, whichever is more.
    m_customers = qMax(m_options.sockets, m_options.pollers);
    QCoro::Task<bool> startTask = startServer();
    const bool started = co_await std::move(startTask);
    QCoro::Task<bool> setUpTask = setUp();
    const bool ready = started && co_await std::move(setUpTask);
    // Only a complete set-up is put under load. Stopping the server and printing the report happen
    // in either case, so a failed set-up still shows its errors.
    if (ready) {
        std::fprintf(stderr, "set-up done: %zu sockets, %zu polling clients; load for %d s\n",
                     m_sockets.size(), m_pollers.size(), m_options.seconds);
        QCoro::Task<> holdTask = hold();
        co_await std::move(holdTask);
        QCoro::Task<> drainTask = drain();
        co_await std::move(drainTask);
    }
    // A last look at the log before the server goes.
    co_await QCoro::sleepFor(200ms);
    // Comes before the report because the server's last output is read while it ends, and errors
    // found there have to count.
    m_server.stop();
    const Report summary = report();
    const bool memoryOk = printReport(summary);
    if (!ready)
        std::fprintf(stderr, "the set-up failed\n");
    // Success needs all three: a complete set-up, no recorded error and memory growth that
    // printReport accepted.
    co_return ready&& m_stats.errorCount() == 0 && memoryOk ? 0 : 1;
}

} // namespace

// Returns 0 for a good run, 1 for a failed one, and 2 if the run could not begin because of a bad
// option, a missing program or no temporary folder.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devserver_load"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Load run against the development backend: realtime sockets with message pushes and "
        "polling clients on a fresh database. Exits non-zero on any error."));
    parser.addHelpOption();
    const QCommandLineOption devserverOption(
        QStringLiteral("devserver"),
        QStringLiteral("The yorvane_devserver program (default: beside this one)."),
        QStringLiteral("program"));
    const QCommandLineOption socketsOption(QStringLiteral("sockets"),
                                           QStringLiteral("Realtime sockets (default 200)."),
                                           QStringLiteral("count"), QStringLiteral("200"));
    const QCommandLineOption pollersOption(QStringLiteral("pollers"),
                                           QStringLiteral("Polling clients (default 50)."),
                                           QStringLiteral("count"), QStringLiteral("50"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Duration of the load (default 120)."),
                                           QStringLiteral("seconds"), QStringLiteral("120"));
    const QCommandLineOption rateOption(
        QStringLiteral("messages-per-second"),
        QStringLiteral("Chat messages sent per second over all conversations (default 10)."),
        QStringLiteral("rate"), QStringLiteral("10"));
    // Not quite zero: every message makes the database larger, and SQLite's page cache (up to
    // 2 MiB by default) keeps more of it, in steps of the allocator. A leak grows with the
    // requests instead, and a longer run shows it beyond any fixed allowance.
    const QCommandLineOption growthOption(
        QStringLiteral("max-growth-mib"),
        QStringLiteral("Resident memory the server may gain after the first minute (default 1)."),
        QStringLiteral("MiB"), QStringLiteral("1"));
    const QCommandLineOption iterationsOption(
        QStringLiteral("password-iterations"),
        QStringLiteral("PBKDF2 rounds of the server's new password hashes (default 10000): the "
                       "logins are set-up, not the load measured."),
        QStringLiteral("count"), QStringLiteral("10000"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Keep the temporary folder with database and log."));
    const QCommandLineOption churnOption(
        QStringLiteral("reconnecting-sockets"),
        QStringLiteral("Further realtime sockets that keep closing and opening again, one cycle "
                       "in about a second each (default 0)."),
        QStringLiteral("count"), QStringLiteral("0"));
    parser.addOptions({devserverOption, socketsOption, pollersOption, secondsOption, rateOption,
                       growthOption, iterationsOption, keepOption, churnOption});
    parser.process(app);

    Options options;
    options.devserver = parser.isSet(devserverOption)
                            ? parser.value(devserverOption)
                            : QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("yorvane_devserver"));
    bool ok = true;
    // Checks one numeric option. A bad value is reported and only clears ok, so that several wrong
    // options are all named in one go; main returns before any of the values is used.
    const auto number = [&](const QCommandLineOption& option, double minimum) {
        bool valid = false;
        const double value = parser.value(option).toDouble(&valid);
        if (!valid || value < minimum) {
            std::fprintf(stderr, "devserver_load: --%s needs a number of at least %g\n",
                         qPrintable(option.names().constFirst()), minimum);
            ok = false;
        }
        return value;
    };
    // Three is the least that can work: one institution, the staff member and one customer. setUp
    // checks again once it knows how many institutions there are.
    options.sockets = int(number(socketsOption, 3));
    options.pollers = int(number(pollersOption, 0));
    options.churning = int(number(churnOption, 0));
    options.seconds = int(number(secondsOption, 1));
    options.messagesPerSecond = number(rateOption, 0);
    options.maxGrowthMib = number(growthOption, 0);
    options.passwordIterations = int(number(iterationsOption, 1));
    options.keepFolder = parser.isSet(keepOption);
    if (!ok)
        return 2;
    if (!QFileInfo(options.devserver).isExecutable()) {
        std::fprintf(stderr, "devserver_load: %s is not a program\n",
                     qPrintable(options.devserver));
        return 2;
    }

    // Declared before the run, so it is destroyed after it: the server is stopped before its
    // database folder is removed.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("yvn-load-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "devserver_load: no temporary folder\n");
        return 2;
    }

    LoadRun run(options, folder.path());
    // Stays at failure unless the run delivers its own result.
    int exitCode = 1;
    // The lambda is kept in a variable because its captures live in the closure object, which must
    // still exist whenever the coroutine resumes.
    auto task = [&]() -> QCoro::Task<> {
        QCoro::Task<int> work = run.run();
        exitCode = co_await std::move(work);
        QCoreApplication::quit();
    };
    // Started from inside the event loop, since a quit() called before exec() would have no effect
    // and the program would never end.
    QTimer::singleShot(0, &app, [&] { task(); });
    app.exec();
    // A failed run keeps its database and the server's log for a look.
    if (options.keepFolder || exitCode != 0) {
        folder.setAutoRemove(false);
        std::fprintf(stderr, "database and server log kept in %s\n", qPrintable(folder.path()));
    }
    return exitCode;
}
