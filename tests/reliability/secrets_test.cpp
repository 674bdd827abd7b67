// A customer's session with a password of its own and the token the backend issued, run in a
// process of its own against the development backend in another: logging in, chatting over the
// realtime channel, uploading a file, playing a voice message, ordering and exporting the
// order's record, restarting (the session comes back from the secure store), then logging out
// and closing at once. Afterwards every byte either process wrote (standard output and error
// with every logging category on, preferences, home, cache, data and temporary folders, the
// exported PDF, the backend's log and database) is searched for the password and the token in
// every encoding they could take; none may be found. The temporary media folders and the
// secure store entry must be gone, and the backend must no longer accept the token.
#include "audio_test_main.h"
#include "client_session.h"
#include "pdf_text.h"
#include "platform/keychain_credential_store.h"
#include "platform/wav_format.h"
#include "secret_scan.h"
#include "state/session_store.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;
using dev::test::ApiClient;
using dev::test::ApiResponse;

namespace {

const QString kCustomer = QStringLiteral("demo_customer");
const QString kCustomerDemoPassword = QStringLiteral("Yorvane-Demo-2025");
const QString kInstitution = QStringLiteral("vendor_demo");
const QString kInstitutionPassword = QStringLiteral("Vendor-Demo-2025");

// Stops a helper process when the test ends early.
struct RunningProcess {
    QProcess process;
    ~RunningProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QString randomHex(int bytes) {
    QByteArray raw(bytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

QJsonObject loginBody(ApiClient& api, const QString& username, const QString& password) {
    QJsonObject digests;
    for (const QJsonValue document : api.get("/legal/documents").object()["documents"].toArray())
        digests.insert(document["id"].toString(), document["sha256"]);
    return QJsonObject{{"terms_accepted", true},      {"privacy_read", true},
                       {"document_digests", digests}, {"username", username},
                       {"password", password},        {"device_name", "windows"},
                       {"remember_me", true}};
}

// The login answer: "token" and the "user" record.
QJsonObject logIn(ApiClient& api, const QString& username, const QString& password) {
    return api.post("/login", loginBody(api, username, password)).object();
}

// What the secure store holds under `key`, read as the program reads it.
QString storedSecret(const QString& service, const QString& key) {
    auto outcome = std::make_shared<std::optional<QString>>();
    [](QString name, QString entry, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
        KeychainCredentialStore store(name);
        try {
            const std::optional<QString> secret = co_await store.read(entry);
            *out = secret.value_or(QStringLiteral("<no entry>"));
        } catch (const std::exception& error) {
            *out = QStringLiteral("<store failed: %1>").arg(QString::fromUtf8(error.what()));
        }
    }(service, key, outcome);
    if (!QTest::qWaitFor([outcome] { return outcome->has_value(); }, 10000))
        return QStringLiteral("<store did not answer>");
    return **outcome;
}

// Every item the session's keyring holds for the service, secrets included, as the Secret
// Service's own tool lists them: a second witness beside the program's store.
QByteArray keyringItems(const QString& service) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {"search", "--all", "--unlock", "server", service});
    if (!tool.waitForFinished(10000))
        return "<secret-tool did not answer>";
    return tool.readAllStandardOutput() + tool.readAllStandardError();
}

// The environment of the client: every folder it may write to lies under `client`.
QProcessEnvironment clientEnvironment(const QString& client, const QString& base,
                                      const QString& channel) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", client + "/home");
    environment.insert("XDG_CONFIG_HOME", client + "/config");
    environment.insert("XDG_DATA_HOME", client + "/data");
    environment.insert("XDG_CACHE_HOME", client + "/cache");
    environment.insert("XDG_STATE_HOME", client + "/state");
    environment.insert("XDG_RUNTIME_DIR", client + "/runtime");
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(QString::fromLatin1(variable), client + "/tmp");
    // The sound server of the session lives in the parent's runtime folder.
    const QString pulse = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
    if (QFileInfo::exists(pulse))
        environment.insert("PULSE_SERVER", "unix:" + pulse);
    environment.insert("YVN_LAUNCH_API_BASE_URL", base);
    // Every logging category on, as when a user runs the program for diagnostics: what
    // any layer would print at its most talkative must not carry a secret either.
    environment.insert("QT_LOGGING_RULES", "*.debug=true");
    environment.insert(QString::fromLatin1(kChannelVariable), channel);
    return environment;
}

QByteArray silentWav() {
    const QByteArray samples(16000, '\0'); // one second, 8 kHz, 16-bit mono
    return wavHeader(8000, 1, 16, quint32(samples.size())) + samples;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fixed password and token for the search's own check.
const QString kSamplePassword = QStringLiteral("Yvn-口令-3fa9c1d2e8b7!");
const QByteArray kSampleTokenBytes =
    QByteArray::fromHex("8d3f10a7c2e94b5f0061d8e7aa34c9b2f0e15d6c7b8a99103e4f5a6b7c8d9e0f");
QString sampleToken() {
    return QString::fromLatin1(
        kSampleTokenBytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

class SecretsTest : public QObject {
    Q_OBJECT
private slots:
    // The search finds the shapes a leak takes in practice, written by other encoders than its
    // own, in a hidden file of a hidden folder; and nothing in a file without them.
    void theSearchFindsEachShapeOfALeak_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedForm");
        const QString token = sampleToken();
        const QByteArray password = kSamplePassword.toUtf8();
        const auto row = [](const char* name, const QByteArray& content, const char* form) {
            QTest::newRow(name) << content << QString::fromUtf8(form);
        };
        row("bearer header in a log line",
            "12:00 GET /api/me authorization: Bearer " + token.toLatin1() + " -> 200\n", "token");
        row("token cut short", "token=" + token.left(18).toLatin1() + "...\n", "token (characters");
        row("password in a query string",
            "POST /api/login?u=a&password=" + QUrl::toPercentEncoding(kSamplePassword) + "\n",
            "password (percent-encoded)");
        row("lower-case percent escapes", "pw=Yvn-%e5%8f%a3%e4%bb%a4-3fa9c1d2e8b7%21",
            "password (percent-encoded, lower");
        row("basic credentials",
            "Authorization: Basic " + ("demo_customer:" + password).toBase64() + "\r\n",
            "password (base64 at");
        row("password as JSON escapes", R"({"password":"Yvn-\u53e3\u4ee4-3fa9c1d2e8b7!"})",
            "password (JSON \\u escapes)");
        row("UTF-16 text",
            QByteArray(reinterpret_cast<const char*>(kSamplePassword.utf16()),
                       kSamplePassword.size() * 2),
            "password (UTF-16LE)");
        row("token inside base64", ("x:" + token.toLatin1()).toBase64(), "token (base64 at");
        row("token's bytes in binary data",
            QByteArray("\x01\x02\x03", 3) + kSampleTokenBytes + QByteArray(5, '\0'),
            "token (decoded bytes)");
        row("other secrets only",
            "Bearer q9wX3mZ0aT1bY2cV4dU5eS6fR7gQ8hP9iO0jN1kM2l\nYvn-口令-000000000000!\n", "");
    }

    void theSearchFindsEachShapeOfALeak() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedForm);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("logs/.cache"));
        QFile file(dir.filePath("logs/.cache/.session"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("lead-in " + content + " trailer");
        file.close();

        QList<SecretForm> forms = textSecretForms("password", kSamplePassword);
        forms += tokenForms("token", sampleToken());
        const QList<SecretHit> hits = findSecrets({dir.path()}, forms);
        if (expectedForm.isEmpty()) {
            QVERIFY2(hits.isEmpty(), qPrintable(describeHits(hits)));
            return;
        }
        QVERIFY2(!hits.isEmpty(), "nothing found");
        bool expected = false;
        for (const SecretHit& hit : hits)
            expected = expected || hit.form.startsWith(expectedForm);
        QVERIFY2(expected, qPrintable(describeHits(hits)));
    }

    void aSessionLeavesNoSecretBehind() {
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QDir root(scratch.path());
        const QString client = root.filePath("client");
        for (const char* folder : {"home", "config", "data", "cache", "state", "runtime", "tmp"})
            QVERIFY(root.mkpath(QStringLiteral("client/") + QLatin1String(folder)));
        QVERIFY(QFile::setPermissions(client + "/runtime", QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
        QVERIFY(root.mkpath("server") && root.mkpath("input"));

        // The development backend in its own process, everything it prints kept in its log.
        const QString serverLog = root.filePath("server/devserver.log");
        RunningProcess server;
        server.process.setProcessChannelMode(QProcess::MergedChannels);
        server.process.setStandardOutputFile(serverLog);
        // Every logging category on here too: a developer chasing a problem turns them on.
        QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
        serverEnvironment.insert("QT_LOGGING_RULES", "*.debug=true");
        server.process.setProcessEnvironment(serverEnvironment);
        server.process.start(QStringLiteral(YVN_DEVSERVER_PROGRAM),
                             {"--listen", "127.0.0.1", "--port", "0", "--database",
                              root.filePath("server/devserver.sqlite"), "--password-iterations",
                              "1000"});
        QVERIFY2(server.process.waitForStarted(), qPrintable(server.process.errorString()));
        const QRegularExpression listening(
            QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        quint16 port = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (port = quint16(
                 listening.match(QString::fromUtf8(readAll(serverLog))).captured(1).toUInt())) != 0,
            60000);
        ApiClient api(port);

        // A password of this run only: the customer's demonstration password is replaced.
        const QString password = QStringLiteral("Yvn-口令-%1!").arg(randomHex(8));
        qint64 customerId = 0;
        {
            const QJsonObject answer = logIn(api, kCustomer, kCustomerDemoPassword);
            const QString setup = answer["token"].toString();
            customerId = answer["user"]["id"].toInteger();
            QVERIFY(!setup.isEmpty());
            QCOMPARE(
                api.post("/change-password",
                         {{"current_password", kCustomerDemoPassword}, {"new_password", password}},
                         setup)
                    .status,
                200);
            QCOMPARE(api.post("/logout", {}, setup).status, 200);
        }
        // The institution has sent a voice message in the conversation.
        const QString institution =
            logIn(api, kInstitution, kInstitutionPassword)["token"].toString();
        QVERIFY(!institution.isEmpty());
        qint64 conversation = 0;
        for (const QJsonValue each : api.get("/conversations", institution).array())
            if (each["customer_id"].toInteger() == customerId)
                conversation = each["id"].toInteger();
        QVERIFY(conversation > 0);
        const ApiResponse voice =
            api.post(QStringLiteral("/conversations/%1/attachments").arg(conversation),
                     {{"filename", "语音.wav"},
                      {"kind", "voice"},
                      {"content_base64", QString::fromLatin1(silentWav().toBase64())}},
                     institution);
        QCOMPARE(voice.status, 201);

        const QString upload = root.filePath("input/材料清单.txt");
        {
            QFile file(upload);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("营业执照复印件、法人身份证复印件、近三个月银行流水。\n");
        }

        // The client, in its own process with folders of its own and its output in files.
        QLocalServer channelServer;
        const QString channelName = QStringLiteral("yvn-secrets-%1-%2")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(randomHex(4));
        QVERIFY2(channelServer.listen(channelName), qPrintable(channelServer.errorString()));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const QProcessEnvironment environment =
            clientEnvironment(client, base, channelServer.fullServerName());
        RunningProcess program;
        program.process.setProcessEnvironment(environment);
        program.process.setWorkingDirectory(client + "/home");
        program.process.setStandardOutputFile(root.filePath("client.stdout"));
        program.process.setStandardErrorFile(root.filePath("client.stderr"));
        program.process.start(QCoreApplication::applicationFilePath(),
                              {QString::fromLatin1(kClientSessionArgument)});
        QVERIFY2(program.process.waitForStarted(), qPrintable(program.process.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(channelServer.hasPendingConnections(), 20000);
        SessionChannel channel(channelServer.nextPendingConnection());
        const QString service = QStringLiteral("yvn-secrets-test-%1").arg(randomHex(4));
        channel.send({{"username", kCustomer},
                      {"password", password},
                      {"conversation", conversation},
                      {"upload", upload},
                      {"saveFolder", client + "/home"},
                      {"keychainService", service}});

        auto next = [&](const QString& key) -> QJsonObject {
            const std::optional<QJsonObject> message = channel.receive(180000);
            if (!message)
                return QJsonObject{
                    {"failed", QStringLiteral("the client said nothing; it wrote:\n") +
                                   readAll(root.filePath("client.stderr")).right(4000)}};
            if (message->contains(key) || message->contains("failed"))
                return *message;
            return QJsonObject{
                {"failed", QStringLiteral("unexpected: ") +
                               QJsonDocument(*message).toJson(QJsonDocument::Compact)}};
        };
        const QJsonObject session = next("session");
        QVERIFY2(!session.contains("failed"), qPrintable(session["failed"].toString()));
        const QString token = session["session"]["token"].toString();
        QStringList mediaFolders;
        for (const QJsonValue folder : session["session"]["mediaFolders"].toArray())
            mediaFolders << folder.toString();
        QVERIFY(token.size() >= 40);
        // One folder before the restart (the closing removed it) and one after.
        QCOMPARE(mediaFolders.size(), 2);
        for (const QString& folder : mediaFolders)
            QVERIFY2(folder.startsWith(client + "/tmp/yvn-chat-"), qPrintable(folder));
        QVERIFY(!QFileInfo::exists(mediaFolders[0]));
        QVERIFY(!QDir(mediaFolders[1]).isEmpty());
        // The token is in the secure store while the session lasts (so the store answers).
        const QString entry = sessionEntryKey(sessionScope(base, base));
        QCOMPARE(storedSecret(service, entry), token);
        QVERIFY(keyringItems(service).contains(token.toUtf8()));

        channel.send({{"step", "logout"}});
        const QJsonObject loggedOut = next("loggedOut");
        QVERIFY2(!loggedOut.contains("failed"), qPrintable(loggedOut["failed"].toString()));
        // The server forgot the token: the logout reached it.
        QTRY_COMPARE_WITH_TIMEOUT(api.get("/me", token).status, 401, 15000);
        channel.send({{"step", "quit"}});
        QVERIFY(program.process.waitForFinished(30000));
        QVERIFY2(
            program.process.exitStatus() == QProcess::NormalExit && program.process.exitCode() == 0,
            qPrintable(
                QStringLiteral("the client ended with %1; it wrote:\n%2")
                    .arg(program.process.exitStatus() == QProcess::NormalExit
                             ? QStringLiteral("code %1").arg(program.process.exitCode())
                             : QStringLiteral("a crash"))
                    .arg(QString::fromUtf8(readAll(root.filePath("client.stderr")).right(4000)))));
        QCOMPARE(api.post("/logout", {}, institution).status, 200);
        server.process.terminate();
        QVERIFY(server.process.waitForFinished(15000));

        // After the logout: no stored token, no temporary media.
        QCOMPARE(storedSecret(service, entry), QStringLiteral("<no entry>"));
        QVERIFY(!keyringItems(service).contains(token.toUtf8()));
        QVERIFY(!QFileInfo::exists(mediaFolders[1]));
        QCOMPARE(QDir(client + "/tmp").entryList({"yvn-chat-*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());

        // The places searched are the ones the two processes wrote to.
        const QString log = QString::fromUtf8(readAll(serverLog));
        for (const QString& line :
             {QStringLiteral("POST /api/login -> 200"),
              QStringLiteral("realtime connection opened"),
              QStringLiteral("POST /api/conversations/%1/messages -> 201").arg(conversation),
              QStringLiteral("POST /api/conversations/%1/attachments -> 201").arg(conversation),
              QStringLiteral("POST /api/orders -> 201"), QStringLiteral("POST /api/logout -> 200")})
            QVERIFY2(log.contains(line), qPrintable(line + " is not in the backend's log"));
        const QStringList files = filesUnder({scratch.path()});
        for (const QString& expected :
             {root.filePath("client.stdout"), root.filePath("client.stderr"), serverLog,
              root.filePath("server/devserver.sqlite"), client + "/config/Yorvane/Yorvane.conf"})
            QVERIFY2(files.contains(expected), qPrintable(expected + " was not written"));

        QList<SecretForm> forms = textSecretForms("password", password);
        forms += tokenForms("token", token);
        QList<SecretHit> hits = findSecrets({scratch.path()}, forms);
        // A PDF keeps its text in compressed streams: its text is searched as well.
        const QStringList pdfs = QDir(client + "/home").entryList({"*.pdf"}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        const QString pdf = client + "/home/" + pdfs[0];
        // The extraction may give a character as its compatibility form (a Kangxi radical for
        // 小); normalised, the text reads as it was written.
        const QString pdfContent = pdfText(pdf).normalized(QString::NormalizationForm_KC);
        QVERIFY2(pdfContent.contains(QStringLiteral("订单凭证")) &&
                     pdfContent.contains(QStringLiteral("账号 demo_customer")),
                 qPrintable(pdfContent.left(600)));
        hits += findSecretsIn(pdf + " (text)", pdfContent.toUtf8(), forms);
        QVERIFY2(hits.isEmpty(), qPrintable(QStringLiteral("found in %1 files searched:\n%2")
                                                .arg(files.size())
                                                .arg(describeHits(hits))));
    }
};

int main(int argc, char** argv) {
    // The client played voice messages: it ends the way the program does, past the toolkit's
    // exit-time destructors (see audio_test_main.h).
    if (argc > 1 && qstrcmp(argv[1], kClientSessionArgument) == 0)
        yvn::test::endPastAudioTeardown(runClientSession(argc, argv));
    QApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    SecretsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "secrets_test.moc"
