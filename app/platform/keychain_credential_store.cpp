#include "platform/keychain_credential_store.h"

#include "base/request_errors.h"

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
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString secret) {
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
}

} // namespace yvn
