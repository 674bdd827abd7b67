#include "test_support.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace yvn::dev::test {

ApiClient::ApiClient(quint16 port) : m_port(port) {
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

ApiResponse ApiClient::get(const QString& path, const QString& token) {
    QList<QPair<QByteArray, QByteArray>> headers;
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

ApiResponse ApiClient::send(const QByteArray& method, const QString& path, const QByteArray& body,
                            const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api%2").arg(m_port).arg(path), QUrl::StrictMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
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
    if (reply->error() != QNetworkReply::NoError && response.status == 0)
        response.networkError = reply->errorString();
    const QJsonDocument document = QJsonDocument::fromJson(response.raw);
    if (document.isObject())
        response.json = document.object();
    else if (document.isArray())
        response.json = document.array();
    reply->deleteLater();
    return response;
}

TestServer::TestServer(std::function<void(DevServerConfig&)> adjust) {
    m_config.address = QHostAddress(QHostAddress::LocalHost);
    m_config.port = 0;
    m_config.databasePath = m_dir.filePath(QStringLiteral("devserver.sqlite"));
    m_config.passwordIterations = kTestPasswordIterations;
    if (adjust)
        adjust(m_config);
}

TestServer::~TestServer() {
    stop();
}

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

void TestServer::stop() {
    m_api.reset();
    m_server.reset();
}

bool TestServer::restart(std::function<void(DevServerConfig&)> adjust) {
    stop();
    m_config.freshDatabase = false;
    if (adjust)
        adjust(m_config);
    return start();
}

QString TestServer::lastCode(const QString& identity, const QString& purpose) const {
    for (auto it = m_codes.crbegin(); it != m_codes.crend(); ++it) {
        if (it->identity.compare(identity, Qt::CaseInsensitive) == 0 && it->purpose == purpose)
            return it->code;
    }
    return {};
}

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

void TestServer::execSql(const QString& sql, const QVariantList& binds) {
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("yvn_test_sql_%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_config.databasePath);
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
    QSqlDatabase::removeDatabase(name);
}

} // namespace yvn::dev::test
