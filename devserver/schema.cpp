/*
 * Holds the SQLite schema as a list of numbered steps, each a version with the SQL statements that
 * bring it about. The code only supplies the list; it opens no database and runs nothing. Step 1
 * lays down accounts, sessions, institutions, services and policies, and the later steps build on
 * it with chat, quotes and orders, privacy requests, qualification documents and repeat-proof
 * message sending. Many business rules are held by the tables themselves, through checks, unique
 * keys and partial indexes, so code that writes to them must expect an insert or update to be
 * refused.
 */
#include "schema.h"

namespace yvn::dev {

// Versions rise from 1 to 6 without gaps, and the order of steps and of statements matters. An
// index or ALTER TABLE needs its table to exist: step 6 adds a column to messages, which step 2
// creates, and then indexes that column. A further change belongs in a new step at the end, as
// step 6 shows, because editing the text of an earlier step does not alter tables that were
// already created from it. Note that a column added by ALTER TABLE is empty in existing rows, so
// it must be nullable or have a default.
const QList<Migration>& schemaMigrations() {
    // Partial unique indexes limit only the rows their WHERE clause selects. Many accounts may
    // have no email, but "A@x" and "a@x" collide, as the column ignores ASCII case. An order may
    // have many decided requests but one pending. Sender 7 storing client id "m1" twice fails the
    // second time, while sender 8 may use "m1" as well. Deletes follow the foreign keys, which
    // SQLite enforces only on connections that switch them on: removing a user takes their
    // sessions along but merely clears staff assignments. A quote with an order cannot be deleted
    // alone, because orders.quote_id names no delete action.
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
        // Conversations between a customer and an institution (its owner's account), with
        // their messages, attachments, per-account hides, blocks and reports.
        {2,
         {
             QStringLiteral(
                 "CREATE TABLE conversations ("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " customer_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " provider_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 // The staff member currently assigned, checked on every request and frame.
                 " assigned_staff_id INTEGER REFERENCES users(id) ON DELETE SET NULL,"
                 " created_at INTEGER NOT NULL,"
                 " updated_at INTEGER NOT NULL,"
                 " UNIQUE (customer_id, provider_id))"),
             QStringLiteral("CREATE INDEX conversations_provider ON conversations(provider_id)"),
             QStringLiteral("CREATE INDEX conversations_staff ON conversations(assigned_staff_id)"),
             // Chat attachments only; qualification documents live in their own table so
             // that they can never be fetched through the chat route.
             QStringLiteral("CREATE TABLE attachments ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " conversation_id INTEGER NOT NULL REFERENCES conversations(id)"
                            " ON DELETE CASCADE,"
                            " uploader_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " kind TEXT NOT NULL CHECK (kind IN ('image', 'file', 'voice')),"
                            " filename TEXT NOT NULL,"
                            " size INTEGER NOT NULL,"
                            " duration_seconds INTEGER,"
                            " content BLOB NOT NULL,"
                            " created_at INTEGER NOT NULL)"),
             // Ids only grow: the client's "after" cursor compares them.
             QStringLiteral("CREATE TABLE messages ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " conversation_id INTEGER NOT NULL REFERENCES conversations(id)"
                            " ON DELETE CASCADE,"
                            " sender_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " body TEXT NOT NULL DEFAULT '',"
                            " attachment_id INTEGER REFERENCES attachments(id) ON DELETE SET NULL,"
                            " created_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX messages_conversation ON messages(conversation_id, id)"),
             // Read receipts per reader: a message is "read" once its peer side has read it.
             QStringLiteral("CREATE TABLE conversation_reads ("
                            " conversation_id INTEGER NOT NULL REFERENCES conversations(id)"
                            " ON DELETE CASCADE,"
                            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " last_read_message_id INTEGER NOT NULL DEFAULT 0,"
                            " last_delivered_message_id INTEGER NOT NULL DEFAULT 0,"
                            " PRIMARY KEY (conversation_id, user_id))"),
             // "Hide on this device" hides for the caller only; the peer keeps the record.
             QStringLiteral(
                 "CREATE TABLE message_hides ("
                 " message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
                 " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " hidden_at INTEGER NOT NULL,"
                 " PRIMARY KEY (message_id, user_id))"),
             QStringLiteral(
                 "CREATE TABLE blocks ("
                 " blocker_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " blocked_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " created_at INTEGER NOT NULL,"
                 " PRIMARY KEY (blocker_id, blocked_user_id),"
                 " CHECK (blocker_id <> blocked_user_id))"),
             QStringLiteral("CREATE INDEX blocks_blocked ON blocks(blocked_user_id)"),
             // Message reports and order complaints; the reporter sees their own and may
             // appeal once a closed one.
             QStringLiteral("CREATE TABLE reports ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " reporter_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " reported_user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,"
                            " message_id INTEGER REFERENCES messages(id) ON DELETE SET NULL,"
                            " order_id INTEGER,"
                            " reason_code TEXT NOT NULL CHECK (reason_code IN"
                            " ('spam', 'harassment', 'fraud', 'privacy', 'other')),"
                            " description TEXT NOT NULL DEFAULT '',"
                            " status TEXT NOT NULL DEFAULT 'open' CHECK (status IN"
                            " ('open', 'reviewing', 'closed', 'appealed')),"
                            " review_note TEXT NOT NULL DEFAULT '',"
                            " appeal_note TEXT NOT NULL DEFAULT '',"
                            " appealed_at INTEGER,"
                            " created_at INTEGER NOT NULL,"
                            " updated_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX reports_reporter ON reports(reporter_id)"),
         }},
        // Quotes with their revisions, confirmations and history; orders with their events,
        // requests and the idempotency keys of successful placements.
        {3,
         {
             // Amounts are kept in fen so that no rounding ever touches them; confirmations
             // live per revision, so a revision voids both sides' confirmations by itself.
             QStringLiteral(
                 "CREATE TABLE quotes ("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " conversation_id INTEGER NOT NULL REFERENCES conversations(id)"
                 " ON DELETE CASCADE,"
                 " provider_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " customer_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " service_id INTEGER NOT NULL REFERENCES services(id) ON DELETE CASCADE,"
                 " service_content TEXT NOT NULL DEFAULT '',"
                 " service_scope TEXT NOT NULL DEFAULT '',"
                 " amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),"
                 " expires_at INTEGER NOT NULL,"
                 " revision INTEGER NOT NULL DEFAULT 1,"
                 " withdrawn_at INTEGER,"
                 " withdrawal_reason TEXT NOT NULL DEFAULT '',"
                 " order_id INTEGER,"
                 " created_at INTEGER NOT NULL,"
                 " updated_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX quotes_conversation ON quotes(conversation_id)"),
             QStringLiteral("CREATE INDEX quotes_customer ON quotes(customer_id)"),
             QStringLiteral("CREATE INDEX quotes_provider ON quotes(provider_id)"),
             QStringLiteral("CREATE TABLE quote_confirmations ("
                            " quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,"
                            " revision INTEGER NOT NULL,"
                            " side TEXT NOT NULL CHECK (side IN ('customer', 'provider')),"
                            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " confirmed_at INTEGER NOT NULL,"
                            " PRIMARY KEY (quote_id, revision, side))"),
             QStringLiteral("CREATE TABLE quote_events ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,"
                            " actor_id INTEGER REFERENCES users(id) ON DELETE SET NULL,"
                            " action TEXT NOT NULL,"
                            " revision INTEGER NOT NULL,"
                            " snapshot_json TEXT,"
                            " created_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX quote_events_quote ON quote_events(quote_id, id)"),
             // One order per quote; the agreed terms are copied so that the order keeps what
             // both sides confirmed.
             QStringLiteral("CREATE TABLE orders ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " order_no TEXT NOT NULL UNIQUE,"
                            " quote_id INTEGER NOT NULL UNIQUE REFERENCES quotes(id),"
                            " customer_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " provider_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " service_id INTEGER REFERENCES services(id) ON DELETE SET NULL,"
                            " service_title TEXT NOT NULL,"
                            " price_cents INTEGER NOT NULL,"
                            " agreed_content TEXT NOT NULL DEFAULT '',"
                            " agreed_scope TEXT NOT NULL DEFAULT '',"
                            " amount_confirmed INTEGER NOT NULL DEFAULT 1,"
                            " status TEXT NOT NULL CHECK (status IN"
                            " ('pending', 'accepted', 'processing', 'completed', 'cancelled')),"
                            // The staff member currently assigned, checked on every request.
                            " assigned_staff_id INTEGER REFERENCES users(id) ON DELETE SET NULL,"
                            " created_at INTEGER NOT NULL,"
                            " updated_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX orders_customer ON orders(customer_id, created_at)"),
             QStringLiteral("CREATE INDEX orders_provider ON orders(provider_id, created_at)"),
             QStringLiteral("CREATE INDEX orders_staff ON orders(assigned_staff_id)"),
             QStringLiteral("CREATE TABLE order_events ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,"
                            " to_status TEXT NOT NULL,"
                            " actor_id INTEGER REFERENCES users(id) ON DELETE SET NULL,"
                            " note TEXT NOT NULL DEFAULT '',"
                            " changed_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX order_events_order ON order_events(order_id, id)"),
             // Delivery and cancellation requests with their decisions. A decision names no
             // request, so at most one may be pending per order.
             QStringLiteral("CREATE TABLE order_requests ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,"
                            " kind TEXT NOT NULL CHECK (kind IN ('delivery', 'cancel')),"
                            " status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN"
                            " ('pending', 'accepted', 'rejected')),"
                            " reason TEXT NOT NULL,"
                            " actor_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " decided_by INTEGER REFERENCES users(id) ON DELETE SET NULL,"
                            " decision_note TEXT NOT NULL DEFAULT '',"
                            " created_at INTEGER NOT NULL,"
                            " decided_at INTEGER)"),
             QStringLiteral("CREATE UNIQUE INDEX order_requests_one_pending"
                            " ON order_requests(order_id) WHERE status = 'pending'"),
             // Only successful placements are remembered, per account: a refused attempt
             // leaves the key free for the retry that follows.
             QStringLiteral("CREATE TABLE order_idempotency_keys ("
                            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " idempotency_key TEXT NOT NULL,"
                            " quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,"
                            " order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,"
                            " created_at INTEGER NOT NULL,"
                            " PRIMARY KEY (user_id, idempotency_key))"),
         }},
        {4,
         {
             // Requests about personal data, handled by people; the user sees the state only.
             QStringLiteral("CREATE TABLE privacy_requests ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                            " request_type TEXT NOT NULL CHECK (request_type IN"
                            " ('access', 'correction', 'erasure', 'closure')),"
                            " note TEXT NOT NULL,"
                            " status TEXT NOT NULL DEFAULT 'requested' CHECK (status IN"
                            " ('requested', 'in_review', 'awaiting_user', 'answered',"
                            " 'declined')),"
                            " details TEXT NOT NULL DEFAULT '',"
                            " created_at INTEGER NOT NULL,"
                            " updated_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX privacy_requests_user ON privacy_requests(user_id)"),
         }},
        // The institution workbench. Qualification documents stay apart from the chat
        // attachments, so no chat route can ever hand them out.
        {5,
         {
             QStringLiteral(
                 "CREATE TABLE qualification_attachments ("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " provider_id INTEGER NOT NULL REFERENCES providers(user_id) ON DELETE CASCADE,"
                 " uploader_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                 " filename TEXT NOT NULL,"
                 " size INTEGER NOT NULL,"
                 " content BLOB NOT NULL,"
                 " created_at INTEGER NOT NULL)"),
             QStringLiteral("CREATE INDEX qualification_attachments_provider"
                            " ON qualification_attachments(provider_id)"),
         }},
        // Messages carry the id their sender's program chose, so that a send repeated after a
        // lost answer stores nothing twice.
        {6,
         {
             QStringLiteral("ALTER TABLE messages ADD COLUMN client_message_id TEXT"),
             QStringLiteral("CREATE UNIQUE INDEX messages_client_message"
                            " ON messages(sender_id, client_message_id)"
                            " WHERE client_message_id IS NOT NULL"),
         }},
    };
    // The list is a function-local static: it is built on the first call, with initialization
    // guarded by the language against concurrent first calls, and later calls return the same
    // object. The reference therefore stays valid until static objects are destroyed at program
    // exit, and callers need not copy it. It is const because the steps are shared by all callers;
    // one that needs a changed list should work on its own copy, which Qt's implicit sharing keeps
    // cheap until it is modified.
    return migrations;
}

} // namespace yvn::dev
