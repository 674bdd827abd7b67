/*
 * Wraps one named Qt SQLite connection and reports failed statements as exceptions. open() has to
 * succeed first; migrate() then applies the pending layout steps, and meta(), insert(), scalar()
 * and the transactions all pass through run(). The object holds only the connection's name and
 * looks the connection up for each statement, so that no stored handle stands in the way when
 * close() removes it. Qt ties a connection to the thread that created it.
 */
#include "database.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlRecord>

#include <atomic>

Q_LOGGING_CATEGORY(lcDatabase, "yvn.devserver.db")

namespace yvn::dev {

namespace {
// Qt registers connections by name for the whole process, so each Database needs its own; the
// first one gets "yvn_devserver_1".
std::atomic<int> connectionCounter{0};
}

Database::Database()
    : m_connectionName(QStringLiteral("yvn_devserver_%1").arg(++connectionCounter)) {}

Database::~Database() {
    close();
}

// An already open store is closed first, even if the new path then fails. After false nothing is
// left open, and error, when given, holds the reason.
bool Database::open(const QString& path, QString* error) {
    close();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
            // removeDatabase() expects no handle to be left, so this one is emptied before the
            // call.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            return false;
        }
    }
    m_path = info.absoluteFilePath();
    try {
        // SQLite applies this setting per connection, so it has to be repeated at every open.
        run(QStringLiteral("PRAGMA foreign_keys = ON"));
        run(QStringLiteral("PRAGMA journal_mode = WAL"));
        run(QStringLiteral("PRAGMA synchronous = NORMAL"));
    } catch (const DatabaseError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        close();
        return false;
    }
    return true;
}

void Database::close() {
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The inner scope ends this handle before removeDatabase(); false keeps the lookup from
        // opening the connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_path.clear();
}

bool Database::isOpen() const {
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

// Binds fill the placeholders from left to right. The returned query stands before its first row,
// so a reader calls next() first.
QSqlQuery Database::run(const QString& sql, const QVariantList& binds) const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(sql)) {
        qCWarning(lcDatabase).noquote() << "prepare failed:" << query.lastError().text() << sql;
        throw DatabaseError(query.lastError().text().toStdString());
    }
    for (const QVariant& value : binds) {
        // A null QString would be stored as NULL; only an explicitly typed null QVariant
        // (see nullable()) means NULL here, every text is a text.
        if (!value.isNull() && value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
    if (!query.exec()) {
        qCWarning(lcDatabase).noquote() << "statement failed:" << query.lastError().text() << sql;
        throw DatabaseError(query.lastError().text().toStdString());
    }
    return query;
}

qint64 Database::insert(const QString& sql, const QVariantList& binds) const {
    QSqlQuery query = run(sql, binds);
    return query.lastInsertId().toLongLong();
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds,
                          const QVariant& fallback) const {
    QSqlQuery query = run(sql, binds);
    // A row that holds SQL NULL gives a null value, not the fallback.
    if (query.next())
        return query.value(0);
    return fallback;
}

QString Database::meta(const QString& key) const {
    return scalar(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key}).toString();
}

void Database::setMeta(const QString& key, const QString& value) const {
    run(QStringLiteral("INSERT INTO meta(key, value) VALUES(?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
        {key, value});
}

int Database::migrate() {
    const int current = scalar(QStringLiteral("PRAGMA user_version")).toInt();
    const QList<Migration>& steps = schemaMigrations();
    int version = current;
    for (const Migration& step : steps) {
        if (step.version <= current)
            continue;
        // Each step commits together with its version number, so a failing step leaves the earlier
        // ones in place and the next call resumes there.
        Transaction transaction(*this);
        for (const QString& statement : step.statements)
            run(statement);
        // PRAGMA takes no placeholders; the number comes from our own table.
        run(QStringLiteral("PRAGMA user_version = %1").arg(step.version));
        transaction.commit();
        version = step.version;
        qCInfo(lcDatabase) << "database layout now at version" << version;
    }
    return version;
}

QVariant Database::nullable(const std::optional<qint64>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

Database::Transaction::Transaction(const Database& db) : m_db(db) {
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // at a later statement.
    m_db.run(QStringLiteral("BEGIN IMMEDIATE"));
}

Database::Transaction::~Transaction() {
    // This may run while a DatabaseError unwinds the stack, where a second exception would end the
    // program.
    if (!m_done) {
        try {
            m_db.run(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError&) {
            // Nothing more to do: the failure is logged by run().
        }
    }
}

void Database::Transaction::commit() {
    m_db.run(QStringLiteral("COMMIT"));
    // Skipped when COMMIT throws, so the destructor then still rolls back.
    m_done = true;
}

bool removeDatabaseFiles(const QString& path, QString* error) {
    // A file that does not exist is no failure; the first one that cannot be removed ends the
    // loop.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(path + suffix);
        if (file.exists() && !file.remove()) {
            if (error)
                *error = file.errorString();
            return false;
        }
    }
    return true;
}

} // namespace yvn::dev
