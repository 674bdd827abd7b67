/*
 * Creates the load-test customers that are not in the database yet. It first collects the missing
 * names, then hashes the password for them on several threads, and finally writes the rows from
 * the calling thread in one transaction. Running it again with the same count finds nothing
 * missing and returns 0.
 */
#include "load_accounts.h"

#include "account_rules.h"
#include "password_hash.h"
#include "server_context.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcLoadAccounts, "yvn.devserver.load")

namespace yvn::dev {

int seedLoadCustomers(ServerContext& context) {
    const int count = context.config.loadCustomers;
    const QString password = context.config.loadCustomerPassword;
    // Checked before the password, so a server without load customers needs none.
    if (count <= 0)
        return 0;
    if (!isValidPasswordLength(password))
        throw std::runtime_error("load-test customers need a password of 12 to 256 characters");
    const Database& db = context.db;
    std::vector<QString> missing;
    for (int number = 1; number <= count; ++number) {
        const QString name = loadCustomerName(number);
        if (!db.scalar(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {name}).isValid())
            missing.push_back(name);
    }
    if (missing.empty())
        return 0;

    // Every account gets its own salt; the hashes are slow on purpose, so they are made on a
    // few threads side by side.
    std::vector<QString> hashes(missing.size());
    // `next++` hands out each index once, so two workers do not write the same element, and
    // `hashes` already has its full size; no lock is needed.
    std::atomic<size_t> next{0};
    const int iterations = context.config.passwordIterations;
    // `hardware_concurrency` may return 0, which becomes 1. With 16 cores and 3 missing names,
    // min(8, 3) starts 3 threads.
    const size_t workers =
        std::min<size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), missing.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            for (size_t k = next++; k < missing.size(); k = next++)
                hashes[k] = PasswordHash::make(password, iterations);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const qint64 now = context.now();
    // Opened after the slow hashing, so the transaction covers just the inserts. Account and
    // privacy acceptance are committed together.
    Database::Transaction transaction(db);
    for (size_t k = 0; k < missing.size(); ++k) {
        const QString& name = missing[k];
        const qint64 userId = db.insert(
            QStringLiteral("INSERT INTO users(username, display_name, role, password_hash, email,"
                           " created_at, updated_at) VALUES(?, ?, 'customer', ?, ?, ?, ?)"),
            {name, QStringLiteral("压测客户%1").arg(name.right(4)), hashes[k],
             name + QStringLiteral("@load.invalid"), now, now});
        db.run(QStringLiteral("INSERT INTO privacy_acceptances(user_id, version, accepted_at)"
                              " VALUES(?, ?, ?)"),
               {userId, context.config.privacyNoticeVersion, now});
    }
    transaction.commit();
    qCInfo(lcLoadAccounts) << "load-test customers created:" << missing.size();
    return int(missing.size());
}

} // namespace yvn::dev
