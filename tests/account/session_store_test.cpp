// The session store against the system's real secure store: gnome-keyring through the
// Secret Service in the test's D-Bus session, and a session without any secret service; on
// Windows, Credential Manager.
#include "platform/keychain_credential_store.h"
#include "state/session_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

#if defined(Q_OS_WIN)
#include <windows.h>

#include <wincred.h>
#endif

using namespace yvn;

namespace {

template <typename T> struct Outcome {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

// Runs a task to its end on the event loop of the test.
template <typename T> T finish(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    collect(std::move(task), outcome);
    if (!QTest::qWaitFor([outcome] { return outcome->done; }, 20000))
        throw std::runtime_error("store operation did not finish");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return *outcome->result;
}

void finish(QCoro::Task<> task) {
    finish([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

bool secretServiceExpected() {
#if defined(Q_OS_WIN)
    return true; // Windows' credential store needs no session bus
#else
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
#endif
}

const char* kProbeVariable = "YVN_STORE_PROBE_TOKEN";

// The child process of `unreachableStoreFails`: tries to store and read a token with no
// secret service on the bus and prints what happened.
int runProbe() {
    const QString token = qEnvironmentVariable(kProbeVariable);
    KeychainCredentialStore keychain(QStringLiteral("yvn-store-probe"));
    SecureSessionStore store(&keychain);
    const QString scope = QStringLiteral("local-launcher");
    QTextStream out(stdout);
    try {
        finish(store.write(scope, token));
        out << "write:ok\n";
    } catch (const std::exception& e) {
        out << "write:failed " << QString::fromUtf8(e.what()) << "\n";
    }
    try {
        const std::optional<QString> read = finish(store.read(scope));
        out << (read ? "read:found\n" : "read:none\n");
    } catch (const std::exception& e) {
        out << "read:failed " << QString::fromUtf8(e.what()) << "\n";
    }
    return 0;
}

} // namespace

class SessionStoreTest : public QObject {
    Q_OBJECT
private slots:
    void storesReadsAndRemovesPerScope() {
        if (!secretServiceExpected())
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
        KeychainCredentialStore keychain(
            QStringLiteral("yvn-store-test-%1").arg(QCoreApplication::applicationPid()));
        SecureSessionStore store(&keychain);
        const QString a = QStringLiteral("https://a.example.cn");
        const QString b = QStringLiteral("local-launcher");
        const QString token = QStringLiteral("tok_\u4e2d\u6587 with spaces=/+");

        QCOMPARE(finish(store.read(a)), std::optional<QString>());
        finish(store.write(a, token));
        finish(store.write(b, QStringLiteral("other")));
        QCOMPARE(finish(store.read(a)), std::optional<QString>(token));
        QCOMPARE(finish(store.read(b)), std::optional<QString>(QStringLiteral("other")));

        // The entry lives under the derived key, readable by anyone who derives it.
        QCOMPARE(finish(keychain.read(sessionEntryKey(a))), std::optional<QString>(token));
#if defined(Q_OS_WIN)
        // In Credential Manager the entry carries the store's name in front of the key.
        const QString name = QStringLiteral("yvn-store-test-%1/%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(sessionEntryKey(a));
        PCREDENTIALW credential = nullptr;
        QVERIFY2(
            CredReadW(reinterpret_cast<LPCWSTR>(name.utf16()), CRED_TYPE_GENERIC, 0, &credential),
            qPrintable(name));
        CredFree(credential);
#endif

        finish(store.write(a, QStringLiteral("replaced")));
        QCOMPARE(finish(store.read(a)), std::optional<QString>(QStringLiteral("replaced")));

        finish(store.remove(a));
        QCOMPARE(finish(store.read(a)), std::optional<QString>());
        QCOMPARE(finish(store.read(b)), std::optional<QString>(QStringLiteral("other")));
        // Removing what is not there is not a failure.
        finish(store.remove(a));
        finish(store.remove(b));
    }

    void emptyTokenIsStoredAsEmptyText() {
        if (!secretServiceExpected())
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
        KeychainCredentialStore keychain(
            QStringLiteral("yvn-store-empty-%1").arg(QCoreApplication::applicationPid()));
        SecureSessionStore store(&keychain);
        finish(store.write(QStringLiteral("s"), QString()));
        const std::optional<QString> read = finish(store.read(QStringLiteral("s")));
        QVERIFY(!read || read->isEmpty());
        finish(store.remove(QStringLiteral("s")));
    }

    void unreachableStoreFails() {
#if defined(Q_OS_WIN)
        QSKIP("Windows' credential store is part of the system and cannot be unreachable");
#endif
        // The session bus address is fixed per process, so a child runs without one.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString token =
            QStringLiteral("probe-secret-%1").arg(QDateTime::currentMSecsSinceEpoch());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=%1/no-bus").arg(home.path()));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QString::fromLatin1(kProbeVariable), token);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(output.contains(QLatin1String("write:failed")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("read:failed")), qPrintable(output));

        // Nothing fell back to a plain file: the token appears in no file of the child.
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(token.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kProbeVariable)) {
        QCoreApplication app(argc, argv);
        return runProbe();
    }
    QCoreApplication app(argc, argv);
    SessionStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "session_store_test.moc"
