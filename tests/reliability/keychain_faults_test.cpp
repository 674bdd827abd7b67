// The system's secure store failing under the program, with the real qtkeychain store and a
// real Secret Service: this test runs a D-Bus session bus of its own, on which gnome-keyring
// runs only when the test starts it (nothing is started on demand), and whose login
// collection the test locks. At start-up and at login, with the service missing and with the
// collection locked, the user logs in and uses the program, and is told that the login will
// not be remembered; a restart then shows the login page again.
#include "demo_data.h"
#include "gui_driver.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "state/session_store.h"
#include "test_platform.h"
#include "test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

const QString kNotSaved = QStringLiteral("已登录，但设备未能保存登录状态，下次可能需要重新登录。");
const QString kNotRestored =
    QStringLiteral("系统凭据存储不可用，无法恢复上次的登录，本次登录也不会被记住。");

// A session bus of the test's own, with the Secret Service (gnome-keyring) on it only while
// the test runs one.
class PrivateSecretService {
public:
    ~PrivateSecretService() {
        stopKeyring();
        m_bus.kill();
        m_bus.waitForFinished(5000);
    }

    bool startBus(QString* why) {
        if (!m_dir.isValid())
            return fail(why, QStringLiteral("no temporary folder"));
        QFile config(m_dir.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return fail(why, config.errorString());
        // No service folders: a name that nobody owns stays unowned.
        const QByteArray folder = QFile::encodeName(m_dir.path());
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                     "busconfig.dtd\">\n<busconfig><type>session</type><listen>unix:dir=" +
                     folder +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_bus.setProcessChannelMode(QProcess::SeparateChannels);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config.fileName(),
                     QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000))
            return fail(why, QStringLiteral("dbus-daemon: ") + m_bus.errorString());
        while (!m_bus.canReadLine() && m_bus.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (m_address.isEmpty())
            return fail(why, QStringLiteral("dbus-daemon gave no address"));
        return true;
    }
    QString address() const { return m_address; }

    // gnome-keyring with a new, unlocked login collection.
    bool startKeyring(QString* why) {
        const QString home = m_dir.filePath("home");
        QDir().mkpath(home + "/data");
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_keyring.setProcessEnvironment(environment());
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                         QStringLiteral("--unlock")});
        if (!m_keyring.waitForStarted(5000))
            return fail(why, QStringLiteral("gnome-keyring-daemon: ") + m_keyring.errorString());
        m_keyring.write("yorvane-test");
        m_keyring.closeWriteChannel();
        if (!QTest::qWaitFor([this] { return serviceRuns(); }, 10000))
            return fail(why, QStringLiteral("gnome-keyring-daemon did not take the name"));
        return true;
    }
    void stopKeyring() {
        if (m_keyring.state() == QProcess::NotRunning)
            return;
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000))
            m_keyring.kill();
        m_keyring.waitForFinished(5000);
    }
    bool serviceRuns() {
        return call({QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                     QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                     QStringLiteral("string:org.freedesktop.secrets")})
            .contains("boolean true");
    }
    // Locks the login collection, as a screen lock or the user's own "lock" does.
    bool lockLogin() {
        const QString collection = QStringLiteral("/org/freedesktop/secrets/collection/login");
        call({QStringLiteral("--dest=org.freedesktop.secrets"),
              QStringLiteral("/org/freedesktop/secrets"),
              QStringLiteral("org.freedesktop.Secret.Service.Lock"),
              QStringLiteral("array:objpath:") + collection});
        return call({QStringLiteral("--dest=org.freedesktop.secrets"), collection,
                     QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                     QStringLiteral("string:org.freedesktop.Secret.Collection"),
                     QStringLiteral("string:Locked")})
            .contains("boolean true");
    }

private:
    static bool fail(QString* why, const QString& text) {
        *why = text;
        return false;
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_dir.filePath("home");
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        // No display: a password prompt must fail at once rather than wait for a person.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }
    QByteArray call(QStringList arguments) const {
        QProcess send;
        send.setProcessEnvironment(environment());
        arguments.prepend(QStringLiteral("--print-reply"));
        arguments.prepend(QStringLiteral("--session"));
        send.start(QStringLiteral("dbus-send"), arguments);
        send.waitForFinished(5000);
        return send.readAllStandardOutput();
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

QString shownPage(YorvaneApp& app) {
    auto* stack = app.homePage()->findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

std::unique_ptr<YorvaneApp> launch() {
    auto app = std::make_unique<YorvaneApp>();
    app->resize(1200, 860);
    app->show();
    return app;
}

// Every notice an app showed, in order: a notice lasts a few seconds and the next replaces it,
// so the tests look it up here rather than on the screen.
QStringList& noticesOf(const YorvaneApp& app) {
    static QHash<const YorvaneApp*, QStringList> notices;
    return notices[&app];
}

// Starts the program and waits for the end of start-up.
std::unique_ptr<YorvaneApp> started() {
    auto app = launch();
    noticesOf(*app).clear();
    QObject::connect(app->homePage()->state(), &HomePageState::noticeRequested, app.get(),
                     [shown = app.get()](const QString& text, int) { noticesOf(*shown) << text; });
    if (!QTest::qWaitForWindowExposed(app.get()) ||
        !QTest::qWaitFor([&] { return !app->homePage()->state()->_booting; }, 15000))
        return nullptr;
    return app;
}

// The login page's fields and button, as the user fills them.
bool logIn(YorvaneApp& app) {
    if (!QTest::qWaitFor([&] { return shownPage(app) == QStringLiteral("loginPage"); }, 15000))
        return false;
    for (const char* name : {"login-terms", "login-privacy"}) {
        auto* box = app.findChild<QCheckBox*>(name);
        if (!box || (!box->isChecked() && !click(box, QPoint(4, box->height() / 2))))
            return false;
    }
    auto* username = app.findChild<QLineEdit*>("usernameEdit");
    auto* password = app.findChild<QLineEdit*>("passwordEdit");
    username->clear();
    QTest::keyClicks(username, dev::DemoAccounts::kCustomer);
    password->clear();
    QTest::keyClicks(password, dev::DemoAccounts::kCustomerPassword);
    auto* login = app.findChild<QPushButton*>("loginButton");
    return QTest::qWaitFor([&] { return login->isEnabled(); }) && click(login) &&
           QTest::qWaitFor([&] { return shownPage(app) == QStringLiteral("pageFrame"); }, 15000);
}

QString loginNotice(YorvaneApp& app) {
    auto* text = app.findChild<QLabel*>("loginNotice");
    return text && text->isVisible() ? text->text() : QString();
}

// The session is usable: the lists came from the server and the realtime channel is open.
bool works(YorvaneApp& app) {
    HomePageState& state = *app.homePage()->state();
    return QTest::qWaitFor(
        [&] {
            return state._token && !state._conversations.isEmpty() &&
                   state._connectionStatus == QStringLiteral("实时消息已连接");
        },
        15000);
}

} // namespace

class KeychainFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QString why;
        if (!m_service.startBus(&why))
            QSKIP(qPrintable(QStringLiteral("no private D-Bus session: ") + why));
        // Before anything in this process talks to a session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_service.address().toUtf8());
        QVERIFY(m_server.start());
        m_launch = std::make_unique<LaunchAddress>(
            QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()));
    }

    void init() {
        m_platform = std::make_unique<TestPlatform>();
        // Entries of one test only: what an earlier one left behind stays out of sight.
        m_store = std::make_shared<KeychainCredentialStore>(
            QStringLiteral("yvn-keychain-faults-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QString::fromLatin1(QTest::currentTestFunction())));
        Platform::instance().credentialStore = m_store;
    }
    void cleanup() { m_platform.reset(); }

    // No Secret Service at all: start-up says the last login cannot come back, the login
    // works and says it is not remembered, and the next start asks again.
    void serviceMissingAtStartUpAndAtLogin() {
        QVERIFY(!m_service.serviceRuns());
        auto app = started();
        QVERIFY(app);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QTRY_COMPARE(loginNotice(*app), kNotRestored);

        QVERIFY(logIn(*app));
        QTRY_VERIFY(noticesOf(*app).contains(kNotSaved));
        QVERIFY(works(*app));

        app.reset();
        app = started();
        QVERIFY(app);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QVERIFY(!app->homePage()->state()->_token);
        QTRY_COMPARE(loginNotice(*app), kNotRestored);
    }

    // A working store remembers the login; once its collection is locked, reading finds
    // nothing and writing is refused: the login page, then a login that works and says it is
    // not remembered.
    void collectionLockedAtStartUpAndAtLogin() {
        QString why;
        QVERIFY2(m_service.startKeyring(&why), qPrintable(why));
        auto app = started();
        QVERIFY(app);
        QVERIFY(logIn(*app));
        QVERIFY(works(*app));
        QVERIFY(!noticesOf(*app).contains(kNotSaved));
        const QString token = *app->homePage()->state()->_token;
        // Remembered: a restart comes back logged in.
        app.reset();
        app = started();
        QVERIFY(app);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("pageFrame"));
        QCOMPARE(app->homePage()->state()->_token, std::optional<QString>(token));

        app.reset();
        QVERIFY(m_service.lockLogin());
        app = started();
        QVERIFY(app);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QVERIFY(!app->homePage()->state()->_token);
        QVERIFY(logIn(*app));
        QTRY_VERIFY(noticesOf(*app).contains(kNotSaved));
        QVERIFY(works(*app));
        QVERIFY(*app->homePage()->state()->_token != token);

        app.reset();
        app = started();
        QVERIFY(app);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QVERIFY(!app->homePage()->state()->_token);
    }

    // The store answers at start-up (nothing saved yet) and is gone when the user logs in:
    // the login works and says it is not remembered, and the logout still ends the session.
    void serviceGoneBetweenStartUpAndLogin() {
        QString why;
        m_service.stopKeyring();
        QVERIFY2(m_service.startKeyring(&why), qPrintable(why));
        auto app = started();
        QVERIFY(app);
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QCOMPARE(loginNotice(*app), QString());

        m_service.stopKeyring();
        QTRY_VERIFY(!m_service.serviceRuns());
        QVERIFY(logIn(*app));
        QTRY_VERIFY(noticesOf(*app).contains(kNotSaved));
        QVERIFY(works(*app));

        HomePageState* state = app->homePage()->state();
        state->_startQuietly(state->_logout());
        QTRY_COMPARE(shownPage(*app), QStringLiteral("loginPage"));
        QVERIFY(!state->_token);
        QTRY_COMPARE(m_server.server().realtimeConnectionCount(), 0);
    }

private:
    PrivateSecretService m_service;
    dev::test::TestServer m_server;
    std::unique_ptr<LaunchAddress> m_launch;
    std::unique_ptr<TestPlatform> m_platform;
    std::shared_ptr<KeychainCredentialStore> m_store;
};

QTEST_MAIN(KeychainFaultsTest)
#include "keychain_faults_test.moc"
