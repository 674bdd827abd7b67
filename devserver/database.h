#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <stdexcept>

namespace yvn::dev {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SQLite store. Every statement goes through run() with "?" placeholders and bound
// values; no caller ever builds SQL from request text.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Brings the tables up to the newest layout; returns the layout version.
    int migrate();

    QSqlQuery run(const QString& sql, const QVariantList& binds = {}) const;
    qint64 insert(const QString& sql, const QVariantList& binds = {}) const;
    // First column of the first row, or `fallback` when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& binds = {},
                    const QVariant& fallback = {}) const;

    QString meta(const QString& key) const;
    void setMeta(const QString& key, const QString& value) const;

    // Rolls back unless commit() was called.
    class Transaction {
    public:
        explicit Transaction(const Database& db);
        ~Transaction();
        void commit();

    private:
        const Database& m_db;
        bool m_done = false;
    };

    static QVariant nullable(const std::optional<qint64>& value);

private:
    QString m_connectionName;
    QString m_path;
};

// Removes a database file with its WAL companions.
bool removeDatabaseFiles(const QString& path, QString* error);

} // namespace yvn::dev
