#include "platform/keychain_credential_store.h"

#include "base/request_errors.h"
#include "platform/platform.h"

#include <QCryptographicHash>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace yvn {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobT> using JobPtr = std::unique_ptr<JobT, JobDeleter>;

template <typename JobT> JobPtr<JobT> makeJob(const QString& service, const QString& key) {
    JobPtr<JobT> job(new JobT(service));
    job->setAutoDelete(false);
    job->setKey(credentialEntryName(service, key));
    return job;
}

QCoro::Task<> run(QKeychain::Job* job) {
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job& job) {
    throw PlainError(QStringLiteral("无法访问系统凭据存储：%1").arg(job.errorString()));
}

// What this program last did to each of its entries, kept among the preferences under a
// name derived from the entry (never the secret): "stored" from the moment a write begins,
// "absent" once a remove succeeded or a read found nothing where nothing was recorded. A read
// of an entry recorded absent answers "none" without opening the system's store, whose client
// (libsecret with GIO and libgcrypt on Linux) is the largest thing a start with no stored
// session would load otherwise. Only a remove of this program turns "stored" into "absent":
// a locked keyring answers "not found" too, while the entry is still there.
enum class Record { None, Stored, Absent };

const QString kStored = QStringLiteral("stored");
const QString kAbsent = QStringLiteral("absent");

QString recordName(const QString& service, const QString& key) {
    const QByteArray digest = QCryptographicHash::hash((service + QLatin1Char('\n') + key).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("yvn_credential_") + QString::fromLatin1(digest.toHex().left(32));
}

QCoro::Task<Record> recorded(QString name) {
    std::optional<QString> value;
    try {
        value = co_await Platform::instance().prefs().read(name);
    } catch (...) {
        // A record that cannot be read says nothing: the store itself is asked.
        co_return Record::None;
    }
    if (value == kStored)
        co_return Record::Stored;
    co_return value == kAbsent ? Record::Absent : Record::None;
}

QCoro::Task<> record(QString name, QString value) {
    co_await Platform::instance().prefs().write(name, value);
}

// A record that could not be kept only costs a later start the read it would have saved.
QCoro::Task<> recordAbsent(QString name) {
    try {
        co_await record(name, kAbsent);
    } catch (...) {
    }
}

} // namespace

QString credentialEntryName(const QString& service, const QString& key) {
#if defined(Q_OS_WIN)
    // Windows keeps one flat list of credentials per user and qtkeychain names an entry there
    // by its key alone; the program's name in front tells its entries from other programs'
    // in Credential Manager ("Yorvane/yvn_session_…").
    return service + QLatin1Char('/') + key;
#else
    // The Secret Service keeps the service as an attribute of its own.
    Q_UNUSED(service)
    return key;
#endif
}

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    const QString name = recordName(m_service, key);
    if (co_await recorded(name) == Record::Absent)
        co_return std::nullopt;
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        // Looked up again: another instance of the program may have stored it meanwhile.
        if (co_await recorded(name) == Record::None)
            co_await recordAbsent(name);
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString secret) {
    // First: a secret stored while its record still said "absent" would never be read again,
    // so when the record cannot be kept the write fails, and the caller says the login will
    // not be remembered.
    co_await record(recordName(m_service, key), kStored);
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
    co_await recordAbsent(recordName(m_service, key));
}

} // namespace yvn
