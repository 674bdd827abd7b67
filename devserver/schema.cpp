#include "schema.h"

namespace yvn::dev {

const QList<Migration>& schemaMigrations() {
    static const QList<Migration> migrations = {
        {1,
         {
             QStringLiteral("CREATE TABLE meta ("
                            " key TEXT PRIMARY KEY,"
                            " value TEXT NOT NULL)"),
             // Accounts of every kind; staff members point at their institution's owner.
             QStringLiteral("CREATE TABLE users ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                            " display_name TEXT NOT NULL,"
                            " role TEXT NOT NULL CHECK (role IN ('customer', 'provider', 'admin')),"
                            " institution_owner_id INTEGER REFERENCES users(id) ON DELETE CASCADE,"
                            " password_hash TEXT NOT NULL,"
                            " must_change_password INTEGER NOT NULL DEFAULT 0,"
                            " is_demo INTEGER NOT NULL DEFAULT 0,"
                            " email TEXT COLLATE NOCASE,"
                            " phone TEXT,"
                            " active INTEGER NOT NULL DEFAULT 1,"
                            " created_at INTEGER NOT NULL,"
                            " updated_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE UNIQUE INDEX users_email ON users(email) "
                            "WHERE email IS NOT NULL AND email <> ''"),
             QStringLiteral("CREATE INDEX users_owner ON users(institution_owner_id)"),
             // Bearer tokens are kept only as SHA-256 digests.
             QStringLiteral("CREATE TABLE sessions ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " token_hash TEXT NOT NULL UNIQUE,"
                            " device_name TEXT NOT NULL,"
                            " created_at INTEGER NOT NULL,"
                            " last_seen_at INTEGER NOT NULL,"
                            " expires_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX sessions_user ON sessions(user_id)"),
             // What a user agreed to at login, registration and reset, with the digests seen.
             QStringLiteral("CREATE TABLE consent_records ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,"
                            " event TEXT NOT NULL,"
                            " terms_accepted INTEGER NOT NULL,"
                            " privacy_read INTEGER NOT NULL,"
                            " document_digests TEXT NOT NULL,"
                            " created_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE TABLE privacy_acceptances ("
                            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " version TEXT NOT NULL,"
                            " accepted_at INTEGER NOT NULL,"
                            " PRIMARY KEY (user_id, version))"),
             // A row per code request; code_hash is NULL when nothing was sent (a reset
             // request that matched no account still counts against the rate limits).
             QStringLiteral("CREATE TABLE verification_codes ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " purpose TEXT NOT NULL,"
                            " identity_kind TEXT NOT NULL,"
                            " identity TEXT NOT NULL COLLATE NOCASE,"
                            " username TEXT NOT NULL COLLATE NOCASE,"
                            " code_salt TEXT,"
                            " code_hash TEXT,"
                            " requester TEXT NOT NULL,"
                            " created_at INTEGER NOT NULL,"
                            " expires_at INTEGER NOT NULL,"
                            " attempts INTEGER NOT NULL DEFAULT 0,"
                            " consumed_at INTEGER)"),
             QStringLiteral("CREATE INDEX verification_identity "
                            "ON verification_codes(identity, purpose, created_at)"),
             QStringLiteral("CREATE INDEX verification_requester "
                            "ON verification_codes(requester, created_at)"),
             // The institution behind a provider owner account.
             QStringLiteral("CREATE TABLE providers ("
                            " user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                            " name TEXT NOT NULL,"
                            " city TEXT NOT NULL DEFAULT '',"
                            " city_key TEXT NOT NULL DEFAULT '',"
                            " summary TEXT NOT NULL DEFAULT '',"
                            " qualification_status TEXT NOT NULL DEFAULT 'unsubmitted',"
                            " review_note TEXT NOT NULL DEFAULT '',"
                            " organization_name TEXT NOT NULL DEFAULT '',"
                            " qualification_expires_at TEXT NOT NULL DEFAULT '',"
                            " qualification_summary TEXT NOT NULL DEFAULT '',"
                            " is_demo INTEGER NOT NULL DEFAULT 0,"
                            " sort_order INTEGER NOT NULL DEFAULT 1000,"
                            " created_at INTEGER NOT NULL,"
                            " updated_at INTEGER NOT NULL)"),
             QStringLiteral(
                 "CREATE TABLE provider_regions ("
                 " provider_id INTEGER NOT NULL REFERENCES providers(user_id) ON DELETE CASCADE,"
                 " position INTEGER NOT NULL,"
                 " city TEXT NOT NULL,"
                 " city_key TEXT NOT NULL,"
                 " PRIMARY KEY (provider_id, position))"),
             QStringLiteral("CREATE INDEX provider_regions_key ON provider_regions(city_key)"),
             QStringLiteral(
                 "CREATE TABLE services ("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " provider_id INTEGER NOT NULL REFERENCES providers(user_id) ON DELETE CASCADE,"
                 " title TEXT NOT NULL,"
                 " description TEXT NOT NULL DEFAULT '',"
                 " category TEXT NOT NULL,"
                 " active INTEGER NOT NULL DEFAULT 1,"
                 " review_status TEXT NOT NULL DEFAULT 'pending',"
                 " is_demo INTEGER NOT NULL DEFAULT 0,"
                 " created_at INTEGER NOT NULL,"
                 " updated_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX services_provider ON services(provider_id)"),
             QStringLiteral("CREATE INDEX services_category ON services(category)"),
             QStringLiteral("CREATE TABLE policy_items ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " title TEXT NOT NULL,"
                            " category TEXT NOT NULL,"
                            " region TEXT NOT NULL,"
                            " region_key TEXT NOT NULL,"
                            " source_name TEXT NOT NULL,"
                            " document_number TEXT NOT NULL DEFAULT '',"
                            " summary TEXT NOT NULL DEFAULT '',"
                            " url TEXT NOT NULL,"
                            " published_at INTEGER NOT NULL,"
                            " created_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX policy_items_published ON policy_items(published_at)"),
             QStringLiteral("CREATE INDEX policy_items_region ON policy_items(region_key)"),
             QStringLiteral("CREATE TABLE policy_subscriptions ("
                            " user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                            " keywords TEXT NOT NULL DEFAULT '',"
                            " region TEXT NOT NULL DEFAULT '全国',"
                            " region_key TEXT NOT NULL DEFAULT '全国',"
                            " enabled INTEGER NOT NULL DEFAULT 0,"
                            " enabled_since INTEGER,"
                            " updated_at INTEGER NOT NULL)"),
         }},
    };
    return migrations;
}

} // namespace yvn::dev
