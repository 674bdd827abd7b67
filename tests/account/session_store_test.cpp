// The session store against the system's real secure store: gnome-keyring through the
// Secret Service in the test's D-Bus session, and a session without any secret service; on
// Windows, Credential Manager.
#include "base/request_errors.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "platform/settings_preferences.h"
#include "state/session_store.h"
#include "test_platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qt6keychain/keychain.h>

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

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The system's store itself, past the program's records, as another program or an earlier
// version of this one would use it: "outside-write", "outside-remove" or a read (the answer).
QCoro::Task<std::optional<QString>> outside(QString op, QString service, QString key,
                                            QString value) {
    std::unique_ptr<QKeychain::Job, DeleteLater> job;
    if (op == QLatin1String("outside-write")) {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(value);
        job.reset(write);
    } else if (op == QLatin1String("outside-remove")) {
        job.reset(new QKeychain::DeletePasswordJob(service));
    } else {
        job.reset(new QKeychain::ReadPasswordJob(service));
    }
    job->setAutoDelete(false);
    job->setKey(credentialEntryName(service, key));
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get());
    if (read && read->error() == QKeychain::NoError)
        co_return read->textData();
    co_return std::nullopt;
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

    // The store keeps a record of what the program did to each entry, so that a start with
    // nothing stored need not open the system's store; the record must never hide a secret
    // the program stored. Steps: "read=x" (the program reads x; "read=" nothing), "write=x",
    // "remove", and the same done to the system's store directly ("outside-...").
    void recordsSkipOnlyWhatIsKnownAbsent_data() {
        QTest::addColumn<QStringList>("steps");
        // The second read does not open the store: it cannot see what came in past it.
        QTest::newRow("nothing stored: later reads skip the store")
            << QStringList{"read=", "outside-write=b", "read="};
        QTest::newRow("stored before records were kept")
            << QStringList{"outside-write=b", "read=b"};
        // A locked keyring answers "not found" while the entry is still there.
        QTest::newRow("stored, missing for a while")
            << QStringList{"write=a", "outside-remove", "read=", "outside-write=b", "read=b"};
        QTest::newRow("removed") << QStringList{"write=a", "remove", "outside-write=b", "read="};
        QTest::newRow("stored again after a remove")
            << QStringList{"write=a", "remove", "read=", "write=c", "read=c"};
    }

    void recordsSkipOnlyWhatIsKnownAbsent() {
        if (!secretServiceExpected())
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
        QFETCH(QStringList, steps);
        static int run = 0;
        const QString service = QStringLiteral("yvn-store-records-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(++run);
        const QString key = QStringLiteral("yvn_session_bG9jYWwtbGF1bmNoZXI");
        test::TestPlatform platform; // records of this row only
        KeychainCredentialStore store(service);
        for (const QString& step : steps) {
            const QString op = step.section(QLatin1Char('='), 0, 0);
            const QString value = step.section(QLatin1Char('='), 1);
            if (op == QLatin1String("read")) {
                const std::optional<QString> expected =
                    value.isEmpty() ? std::nullopt : std::optional<QString>(value);
                QVERIFY2(finish(store.read(key)) == expected, qPrintable(step));
            } else if (op == QLatin1String("write")) {
                finish(store.write(key, value));
            } else if (op == QLatin1String("remove")) {
                finish(store.remove(key));
            } else {
                finish(outside(op, service, key, value));
            }
        }
        finish(outside(QStringLiteral("outside-remove"), service, key, QString()));
    }

    // A record that cannot be kept fails the write before anything reaches the store, so the
    // user is told the login is not remembered instead of finding it forgotten.
    void writeFailsWhenItsRecordCannotBeKept() {
        if (!secretServiceExpected())
            QSKIP("needs a D-Bus session with a secret service (scripts/test provides one)");
        const QString service =
            QStringLiteral("yvn-store-unrecorded-%1").arg(QCoreApplication::applicationPid());
        const QString key = QStringLiteral("yvn_session_bG9jYWwtbGF1bmNoZXI");
        test::TestPlatform platform;
        // A settings file inside a file cannot be written, not even by root.
        QFile blocker(platform.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Platform::instance().preferences = std::make_shared<SettingsPreferences>(
            blocker.fileName() + QStringLiteral("/settings.ini"));
        KeychainCredentialStore store(service);
        QVERIFY_THROWS_EXCEPTION(PlainError, finish(store.write(key, QStringLiteral("t"))));
        QCOMPARE(finish(outside(QStringLiteral("read"), service, key, QString())),
                 std::optional<QString>());
        // Without records every read asks the store itself.
        finish(outside(QStringLiteral("outside-write"), service, key, QStringLiteral("b")));
        QCOMPARE(finish(store.read(key)), std::optional<QString>(QStringLiteral("b")));
        finish(outside(QStringLiteral("outside-remove"), service, key, QString()));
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
