// Data survives a restart on the same database file; --fresh starts from an empty one.

#include "demo_data.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace yvn::dev;
using namespace yvn::dev::test;

// Runs a server on a database file, changes data through its API, stops or restarts it, and checks
// what is left. Each test creates its own TestServer, so the tests share only the logging filter
// set at the start. State is carried across a restart by tokens and by response snapshots taken
// beforehand, which are then used or compared against the new run. restart() can take a function
// that edits the configuration, which is how a test asks for an empty database or for no demo
// data.
class TstPersistence : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. It silences only the info messages of these
    // categories; warnings still show.
    void initTestCase() {
        QLoggingCategory::setFilterRules(QStringLiteral("yvn.devserver.*.info=false"));
    }

    void dataSurvivesRestart() {
        TestServer server;
        QVERIFY(server.start());
        const QString token =
            server.login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        QVERIFY(!token.isEmpty());
        // Both lists are taken before anything is written, as the reference for the comparison
        // after the restart. The content list is read with the customer's token both times, so the
        // two requests are alike.
        const QJsonArray servicesBefore =
            server.api().get(QStringLiteral("/services?limit=200")).array();
        const QJsonArray contentBefore =
            server.api().get(QStringLiteral("/content?limit=50"), token).array();

        // Registration, a subscription, a password change and a privacy acceptance.
        const QString email = QStringLiteral("persist@example.com");
        // The code has to be requested before registering: lastCode() below looks it up by the
        // same identity and purpose.
        QCOMPARE(server.api()
                     .post(QStringLiteral("/verification/request"),
                           {{QStringLiteral("identity_kind"), QStringLiteral("email")},
                            {QStringLiteral("identity"), email},
                            {QStringLiteral("purpose"), QStringLiteral("register")},
                            {QStringLiteral("username"), QStringLiteral("persist.user")}})
                     .status,
                 200);
        QJsonObject registration = server.consentBody();
        registration.insert(QStringLiteral("username"), QStringLiteral("persist.user"));
        registration.insert(QStringLiteral("display_name"), QStringLiteral("持久用户"));
        registration.insert(QStringLiteral("identity_kind"), QStringLiteral("email"));
        registration.insert(QStringLiteral("identity"), email);
        registration.insert(QStringLiteral("verification_code"),
                            server.lastCode(email, QStringLiteral("register")));
        registration.insert(QStringLiteral("password"), QStringLiteral("Persist-Pass-2025"));
        // The version is read from the server, so the test keeps working when the privacy text
        // gets a new one.
        registration.insert(QStringLiteral("privacy_version"),
                            server.api()
                                .get(QStringLiteral("/privacy/status"))
                                .object()
                                .value(QStringLiteral("version")));
        registration.insert(QStringLiteral("privacy_accepted"), true);
        registration.insert(QStringLiteral("device_name"), QStringLiteral("windows"));
        registration.insert(QStringLiteral("account_type"), QStringLiteral("customer"));
        registration.insert(QStringLiteral("remember_me"), true);
        const ApiResponse registered = server.api().post(QStringLiteral("/register"), registration);
        QCOMPARE(registered.status, 201);
        // Registering also signs the user in; this token is used from here on without a separate
        // login.
        const QString newToken = registered.object().value(QStringLiteral("token")).toString();
        QCOMPARE(server.api()
                     .post(QStringLiteral("/me/policy-subscriptions"),
                           {{QStringLiteral("keywords"), QStringLiteral("科技")},
                            {QStringLiteral("region"), QStringLiteral("成都")},
                            {QStringLiteral("enabled"), true}},
                           newToken)
                     .status,
                 200);
        // The session that changes the password must outlive the change, since the same token is
        // expected to work after the restart.
        QCOMPARE(server.api()
                     .post(QStringLiteral("/change-password"),
                           {{QStringLiteral("current_password"), DemoAccounts::kCustomerPassword},
                            {QStringLiteral("new_password"), QStringLiteral("Changed-Demo-2025")}},
                           token)
                     .status,
                 200);
        // A separate staff session is opened just to be ended, which leaves the customer's token
        // valid for the later checks.
        const QString ended = server.login(DemoAccounts::kStaff, DemoAccounts::kStaffPassword);
        QCOMPARE(server.api().post(QStringLiteral("/logout"), {}, ended).status, 200);

        QVERIFY(server.restart());

        // Sessions, accounts and settings are still there; the demo data was not duplicated.
        QCOMPARE(server.api().get(QStringLiteral("/me"), token).status, 200);
        QCOMPARE(server.api()
                     .get(QStringLiteral("/me"), newToken)
                     .object()
                     .value(QStringLiteral("username"))
                     .toString(),
                 QStringLiteral("persist.user"));
        // If a logout were kept only in memory, this token would become valid again with the
        // restart.
        QCOMPARE(server.api().get(QStringLiteral("/me"), ended).status, 401);
        const QJsonObject subscription =
            server.api().get(QStringLiteral("/me/policy-subscriptions"), newToken).object();
        QCOMPARE(subscription.value(QStringLiteral("region")).toString(), QStringLiteral("成都"));
        QCOMPARE(subscription.value(QStringLiteral("enabled")), QJsonValue(true));
        QCOMPARE(server.api()
                     .get(QStringLiteral("/me/privacy"), newToken)
                     .object()
                     .value(QStringLiteral("accepted")),
                 QJsonValue(true));
        // Shows that starting up on existing data does not put the original demo password back.
        QVERIFY(
            !server.login(DemoAccounts::kCustomer, QStringLiteral("Changed-Demo-2025")).isEmpty());
        QVERIFY(!server.login(QStringLiteral("persist.user"), QStringLiteral("Persist-Pass-2025"))
                     .isEmpty());
        // Whole arrays are compared, order included, so demo entries inserted a second time would
        // show up as a difference.
        QCOMPARE(server.api().get(QStringLiteral("/services?limit=200")).array(), servicesBefore);
        QCOMPARE(server.api().get(QStringLiteral("/content?limit=50"), token).array(),
                 contentBefore);
    }

    void secretsAreStoredHashed() {
        TestServer server;
        QVERIFY(server.start());
        const QString token =
            server.login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        // The server is stopped first so that nothing is writing to the file while it is read.
        server.stop();
        QFile file(server.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // In write-ahead mode SQLite keeps recent changes in a "-wal" file beside the database. It
        // can be gone after a clean close, so failing to open it is no error.
        QFile wal(server.databasePath() + QStringLiteral("-wal"));
        if (wal.open(QIODevice::ReadOnly))
            bytes += wal.readAll();
        // On empty data the two searches below would pass without having proved anything.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(token.toUtf8()));
        QVERIFY(!bytes.contains(DemoAccounts::kCustomerPassword.toUtf8()));
        // Finding a hash shows that the bytes searched do hold the stored passwords, which gives
        // the two negative checks their meaning.
        QVERIFY(bytes.contains("pbkdf2_sha256$"));
    }

    void freshStartsEmpty() {
        TestServer server;
        QVERIFY(server.start());
        const QString token =
            server.login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword);
        QVERIFY(!token.isEmpty());
        // The token was valid until now. It gets 401 because its session went with the old
        // database.
        QVERIFY(server.restart([](DevServerConfig& config) { config.freshDatabase = true; }));
        QCOMPARE(server.api().get(QStringLiteral("/me"), token).status, 401);
        // The demo data is created again on the new database.
        QVERIFY(!server.login(DemoAccounts::kCustomer, DemoAccounts::kCustomerPassword).isEmpty());

        // With seeding off as well, the server has to come up on a database without services or
        // content. The health check at the end shows that it is running and regards this as a
        // normal state.
        QVERIFY(server.restart([](DevServerConfig& config) {
            config.freshDatabase = true;
            config.seedDemoData = false;
        }));
        QCOMPARE(server.api().get(QStringLiteral("/services")).array().size(), 0);
        QCOMPARE(server.api().get(QStringLiteral("/content")).array().size(), 0);
        QCOMPARE(server.api().get(QStringLiteral("/health")).object().value(QStringLiteral("ok")),
                 QJsonValue(true));
    }

    void occupiedPortIsReported() {
        TestServer first;
        QVERIFY(first.start());
        DevServerConfig config;
        // The port is read after start(), and first stays alive to the end of the test, so the
        // port remains taken while second tries it.
        config.port = first.port();
        // A database path of its own leaves the port as the only thing the two servers compete
        // for.
        config.databasePath = first.databasePath() + QStringLiteral(".second");
        config.passwordIterations = kTestPasswordIterations;
        config.seedDemoData = false;
        DevServer second(config);
        QString error;
        QVERIFY(!second.start(&error));
        // The message has to contain the port number, so that the user can see which port is
        // taken.
        QVERIFY2(error.contains(QString::number(first.port())), qPrintable(error));
        // A failed start must not leave the server reporting itself as running.
        QVERIFY(!second.isRunning());
    }
};

QTEST_GUILESS_MAIN(TstPersistence)
#include "tst_persistence.moc"
