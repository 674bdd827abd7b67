/*
 * Runs a DevServer inside the test and talks to it over loopback HTTP and WebSocket. HTTP calls
 * block the caller in a nested event loop, so timers and slots of that thread keep running while
 * it waits. The server has to start before its client exists, because the port is known only then.
 * Verification codes arrive by signal and outlive a restart, while SQL set-up goes straight to the
 * database file. ServerTestCase ties this together with a new server for each test function.
 */
#include "test_support.h"

#include "demo_data.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace yvn::dev::test {

ApiClient::ApiClient(quint16 port) : m_port(port) {
    // A proxy configured for the application or the system must not receive these loopback
    // requests.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

ApiResponse ApiClient::get(const QString& path, const QString& token) {
    QList<QPair<QByteArray, QByteArray>> headers;
    // An empty token sends no authorization header at all, which is how tests make anonymous
    // calls.
    if (!token.isEmpty())
        headers.append({"authorization", "Bearer " + token.toUtf8()});
    return send("GET", path, {}, headers);
}

ApiResponse ApiClient::post(const QString& path, const QJsonObject& body, const QString& token) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!token.isEmpty())
        headers.append({"authorization", "Bearer " + token.toUtf8()});
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
}

// Sends the request and spins a local loop until the reply finishes or 20 seconds pass. HTTP
// refusals such as 401 come back as ordinary responses with their status, so the caller decides
// what counts as a failure.
ApiResponse ApiClient::send(const QByteArray& method, const QString& path, const QByteArray& body,
                            const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api%2").arg(m_port).arg(path), QUrl::StrictMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    // These come after the JSON content type, so a caller can replace it by passing a header of
    // that name.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = m_manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(20000);
    loop.exec();
    ApiResponse response;
    if (!reply->isFinished()) {
        reply->abort();
        response.networkError = QStringLiteral("timeout");
    }
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.raw = reply->readAll();
    // Qt also reports an error for answers of 400 and above; the status check keeps those from
    // looking like connection failures.
    if (reply->error() != QNetworkReply::NoError && response.status == 0)
        response.networkError = reply->errorString();
    // A body that is not JSON leaves json null, and object() and array() then return empty values;
    // the bytes are still in raw.
    const QJsonDocument document = QJsonDocument::fromJson(response.raw);
    if (document.isObject())
        response.json = document.object();
    else if (document.isArray())
        response.json = document.array();
    reply->deleteLater();
    return response;
}

ApiResponse ApiClient::postFrom(const QHostAddress& source, const QString& path,
                                const QJsonObject& body) {
    // QNetworkAccessManager cannot choose the source address, so this speaks HTTP/1.1 itself.
    const QByteArray content = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    ApiResponse response;
    // Binding has to come before connecting to fix the source address. If the machine does not
    // have that address, the caller gets status 0 and the socket's error text.
    if (!socket.bind(source)) {
        response.networkError = socket.errorString();
        return response;
    }
    QByteArray received;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Tells whether the whole answer has arrived. With the blank line at byte 100 and a content
    // length of 12, it needs 100 + 4 + 12 = 116 bytes. Without that header the answer counts as
    // complete once its head ends.
    const auto complete = [&received] {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // Header names are case-insensitive, so the head is lowercased before the search; 15 is
        // the length of "content-length:".
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\n', at) - at - 15).trimmed().toLongLong();
        return received.size() >= end + 4 + length;
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("POST /api" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                     "Content-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" +
                     content);
    });
    // An answer may come in several pieces, so they are gathered and the check is repeated after
    // each.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        received += socket.readAll();
        if (complete())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(20000);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    loop.exec();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        response.networkError = QStringLiteral("no answer");
        return response;
    }
    // The status is the second word of the first line: "HTTP/1.1 200 OK" gives 200, and a line
    // without a second word gives 0.
    response.status = received.split(' ').value(1).toInt();
    response.raw = received.mid(end + 4);
    response.json = QJsonDocument::fromJson(response.raw).object();
    return response;
}

// Only prepares the settings; nothing listens until start(). The adjust callback runs last and can
// therefore override each default set here.
TestServer::TestServer(std::function<void(DevServerConfig&)> adjust) {
    m_config.address = QHostAddress(QHostAddress::LocalHost);
    m_config.port = 0;
    m_config.databasePath = m_dir.filePath(QStringLiteral("devserver.sqlite"));
    m_config.passwordIterations = kTestPasswordIterations;
    if (adjust)
        adjust(m_config);
}

// The server's signal handler appends to m_codes, so the server has to go before the members are
// destroyed.
TestServer::~TestServer() {
    stop();
}

// Connects to the code signal before starting, so that codes issued during start-up are kept too.
// When it returns false there is no client, and api() must not be used.
bool TestServer::start() {
    m_server = std::make_unique<DevServer>(m_config);
    QObject::connect(m_server.get(), &DevServer::verificationCodeIssued, m_server.get(),
                     [this](const QString& purpose, const QString& identity, const QString&,
                            const QString& code) {
                         m_codes.append(Code{purpose, identity, code});
                     });
    QString error;
    if (!m_server->start(&error)) {
        qWarning("test server failed to start: %s", qPrintable(error));
        return false;
    }
    m_api = std::make_unique<ApiClient>(m_server->port());
    return true;
}

// Afterwards port() returns 0, while api() and server() have no object to refer to until the next
// start().
void TestServer::stop() {
    m_api.reset();
    m_server.reset();
}

// Earlier adjustments stay in m_config and the new ones are applied on top. With port 0 the new
// server may get another port, so fetch api() again instead of keeping a reference across the
// restart.
bool TestServer::restart(std::function<void(DevServerConfig&)> adjust) {
    stop();
    m_config.freshDatabase = false;
    if (adjust)
        adjust(m_config);
    return start();
}

// Searches from the newest code backwards. The identity matches in either letter case, but the
// purpose must match exactly.
QString TestServer::lastCode(const QString& identity, const QString& purpose) const {
    for (auto it = m_codes.crbegin(); it != m_codes.crend(); ++it) {
        if (it->identity.compare(identity, Qt::CaseInsensitive) == 0 && it->purpose == purpose)
            return it->code;
    }
    return {};
}

// Takes the digests from the documents this server currently offers, as an object from document id
// to sha256, so tests need no fixed hashes.
QJsonObject TestServer::consentBody() {
    const ApiResponse documents = api().get(QStringLiteral("/legal/documents"));
    QJsonObject digests;
    for (const QJsonValue& document :
         documents.object().value(QStringLiteral("documents")).toArray()) {
        digests.insert(document[QStringLiteral("id")].toString(),
                       document[QStringLiteral("sha256")]);
    }
    return QJsonObject{{QStringLiteral("terms_accepted"), true},
                       {QStringLiteral("privacy_read"), true},
                       {QStringLiteral("document_digests"), digests}};
}

QJsonObject TestServer::loginBody(const QString& username, const QString& password) {
    QJsonObject body = consentBody();
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("device_name"), QStringLiteral("windows"));
    body.insert(QStringLiteral("remember_me"), true);
    return body;
}

// Each call is a separate login. A refusal gives a warning and an empty token instead of failing
// the test, so tests can also assert that a login is refused.
QString TestServer::login(const QString& username, const QString& password) {
    const ApiResponse response =
        api().post(QStringLiteral("/login"), loginBody(username, password));
    if (response.status != 200) {
        qWarning("login of %s failed: %d %s", qPrintable(username), response.status,
                 qPrintable(response.error()));
        return {};
    }
    return response.object().value(QStringLiteral("token")).toString();
}

// Binds values by position, in list order. Errors end the whole test process through qFatal, since
// a test without its set-up would mean nothing.
void TestServer::execSql(const QString& sql, const QVariantList& binds) {
    // Qt keeps connections by name and replaces one whose name is reused, so each call takes a new
    // number.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("yvn_test_sql_%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_config.databasePath);
        // Waits up to five seconds if the server holds a lock on the database, instead of failing
        // at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            qFatal("cannot open test database: %s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant& value : binds)
            query.addBindValue(value);
        if (!query.exec())
            qFatal("test statement failed: %s", qPrintable(query.lastError().text()));
        query.finish();
        db.close();
    }
    // The block above has ended by now, so no query or database object still uses the connection;
    // Qt requires that before removal.
    QSqlDatabase::removeDatabase(name);
}

// Returns before the connection is up, so tests wait for the connected state. The handler captures
// this, so the object must not be moved while its socket lives.
RealtimeChannel::RealtimeChannel(quint16 port, const QString& token) {
    socket->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    socket->open(request);
}

QList<QJsonObject> RealtimeChannel::all(const QString& type) const {
    QList<QJsonObject> found;
    for (const QJsonObject& frame : frames) {
        if (frame.value(QStringLiteral("type")).toString() == type)
            found.append(frame);
    }
    return found;
}

int RealtimeChannel::count(const QString& type) const {
    return int(all(type).size());
}

// Gives the frame that arrived latest, or an empty object when none of this type has come.
QJsonObject RealtimeChannel::last(const QString& type) const {
    const QList<QJsonObject> found = all(type);
    return found.isEmpty() ? QJsonObject() : found.last();
}

// Call it only once the socket is connected; text sent earlier is not queued for later.
void RealtimeChannel::sync(qint64 conversationId, qint64 afterId) {
    socket->sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("sync")},
                                  {QStringLiteral("conversation_id"), conversationId},
                                  {QStringLiteral("after_id"), afterId}})
            .toJson(QJsonDocument::Compact)));
}

// A name that matches none of the four below is tried with the other institution's password.
QString ServerTestCase::loginAs(const QString& username) {
    QString password = DemoAccounts::kOtherInstitutionPassword;
    if (username == DemoAccounts::kCustomer)
        password = DemoAccounts::kCustomerPassword;
    else if (username == DemoAccounts::kInstitution)
        password = DemoAccounts::kInstitutionPassword;
    else if (username == DemoAccounts::kStaff)
        password = DemoAccounts::kStaffPassword;
    else if (username == DemoAccounts::kAdmin)
        password = DemoAccounts::kAdminPassword;
    return m_server->login(username, password);
}

// Returns 0 when the token is refused, because the answer then has no id.
qint64 ServerTestCase::userIdOf(const QString& token) {
    return api().get(QStringLiteral("/me"), token).object()[QStringLiteral("id")].toInteger();
}

void ServerTestCase::initTestCase() {
    // The first rule covers the category itself and the second its subcategories; warnings still
    // show.
    QLoggingCategory::setFilterRules(
        QStringLiteral("yvn.devserver.info=false\nyvn.devserver.*.info=false"));
}

// If the server does not start, QVERIFY leaves init() before prepare(), and Qt Test skips the test
// function.
void ServerTestCase::init() {
    m_server = std::make_unique<TestServer>([this](DevServerConfig& config) { configure(config); });
    QVERIFY(m_server->start());
    prepare();
}

void ServerTestCase::cleanup() {
    m_server.reset();
}

} // namespace yvn::dev::test
