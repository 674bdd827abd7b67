/*
 * Turns amounts into whole cents and back, checks fields of quote and order requests, and builds
 * the JSON records of quotes and orders. Amounts are whole cents in qint64 and become text only
 * when a record is built. The record builders only read: they load the main row by id, give an
 * empty object if there is none, and then attach the history in id order. The checks either hand
 * back a usable value or refuse the request, and their code relies on a refusal not returning.
 */
#include "trade_records.h"

#include "auth.h"
#include "json_answers.h"
#include "server_context.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>

namespace yvn::dev {

namespace {

// Keeps an event that has not happened distinct from a time. Converting a null column directly
// would give 0 and show the epoch as a real date.
QJsonValue timeOrNull(const QVariant& value) {
    return value.isNull() ? QJsonValue() : QJsonValue(isoTime(value.toLongLong()));
}

// One hundred million yuan in cents, 10,000,000,000, which is beyond 32 bits; the LL suffix makes
// the multiplication 64-bit.
constexpr qint64 kMaxAmountCents = 100'000'000LL * 100;

} // namespace

// Computes with integers throughout, so no rounding can creep in. For "12.5" the whole part is 12
// and the fraction "5" is padded to "50", giving 1250. Signs, thousands separators and a third
// decimal fail the pattern and give no value, which callers must tell apart from an amount.
std::optional<qint64> parseAmountCents(const QString& text) {
    // Nine digits at most keep the arithmetic far from overflow, but still admit numbers such as
    // 999999999 that the maximum below turns away.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 yuan = match.captured(1).toLongLong();
    // Padding on the right makes "5" mean fifty cents, while "05" stays five. With no fraction the
    // capture is empty and becomes "00".
    const QString fraction = match.captured(2).leftJustified(2, QLatin1Char('0'));
    const qint64 cents = yuan * 100 + fraction.toLongLong();
    // Zero has a valid form but is refused as an amount. The maximum itself is allowed:
    // "100000000" passes and "100000000.01" does not.
    if (cents <= 0 || cents > kMaxAmountCents)
        return std::nullopt;
    return cents;
}

// The remainder is padded on the left to two digits, so 1205 becomes 12.05 and not 12.5. It
// expects an amount of zero or more, because a negative remainder would put a minus sign after the
// point.
QString formatCents(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Returns quietly for callers who are not staff, so it has to run before the action it protects.
void refuseStaffAction(const Caller& caller) {
    if (caller.isStaff())
        refuse::forbidden(QStringLiteral("客服人员只能查看，不能办理报价和订单。"));
}

// A note of blanks alone counts as missing. The caller supplies the message for that case, since
// only it knows which note was wanted. Length is checked after trimming, and the trimmed text is
// returned.
QString requiredNote(const QJsonObject& body, const QString& key, const QString& missing) {
    const QString note = textField(body, key, QStringLiteral("说明")).trimmed();
    if (note.isEmpty())
        refuse::badRequest(missing);
    if (note.size() > kMaxNoteLength)
        refuse::badRequest(QStringLiteral("说明不能超过2000字。"));
    return note;
}

// Refuses a missing field, a value jsonWholeNumber does not accept, and anything outside the
// range, all with the caller's message. The upper bound lies below 2^53, so an accepted id is
// exact even when held as a double. It does not check that the id exists.
qint64 positiveId(const QJsonObject& body, const QString& key, const QString& message) {
    const std::optional<qint64> id = jsonWholeNumber(body.value(key));
    if (!id || *id < 1 || *id > 9'000'000'000'000'000)
        refuse::badRequest(message);
    return *id;
}

// Confirmations are looked up for the quote's current revision only. If the customer confirmed
// revision 2 and the quote is now at revision 3, customer_confirmed_at is null and both_confirmed
// is false until that side confirms again.
QJsonObject quoteRecord(const ServerContext& context, qint64 quoteId) {
    // The provider profile is joined with LEFT JOIN so that a quote is still found without one,
    // and the account's display name then takes its place. The service and both user rows are
    // required.
    QSqlQuery query = context.db.run(
        QStringLiteral(
            "SELECT q.id, q.conversation_id, q.service_id, s.title, q.service_content,"
            " q.service_scope, q.amount_cents, q.revision, q.expires_at, q.withdrawn_at,"
            " q.withdrawal_reason, COALESCE(p.name, pu.display_name), cu.display_name,"
            " q.order_id, q.customer_id, q.provider_id,"
            " (SELECT confirmed_at FROM quote_confirmations c WHERE c.quote_id = q.id"
            "  AND c.revision = q.revision AND c.side = 'provider'),"
            " (SELECT confirmed_at FROM quote_confirmations c WHERE c.quote_id = q.id"
            "  AND c.revision = q.revision AND c.side = 'customer')"
            " FROM quotes q JOIN services s ON s.id = q.service_id"
            " JOIN users pu ON pu.id = q.provider_id LEFT JOIN providers p ON p.user_id = pu.id"
            " JOIN users cu ON cu.id = q.customer_id WHERE q.id = ?"),
        {quoteId});
    // An empty object tells the caller that no quote was found.
    if (!query.next())
        return {};
    const bool withdrawn = !query.value(9).isNull();
    const bool ordered = !query.value(13).isNull();
    // The expiry moment itself already counts as expired: with expires_at 500, the quote is open
    // at 499 and expired at 500. The state is worked out on each read, not stored.
    const bool expired = query.value(8).toLongLong() <= context.now();
    const QVariant providerConfirmed = query.value(16);
    const QVariant customerConfirmed = query.value(17);
    // An existing order takes precedence, so an ordered quote is not reported as unavailable once
    // its expiry time passes. Without an order, either withdrawal or expiry is enough.
    QJsonObject record{
        {QStringLiteral("id"), query.value(0).toLongLong()},
        {QStringLiteral("conversation_id"), query.value(1).toLongLong()},
        {QStringLiteral("service_id"), query.value(2).toLongLong()},
        {QStringLiteral("service_title"), query.value(3).toString()},
        {QStringLiteral("service_content"), query.value(4).toString()},
        {QStringLiteral("service_scope"), query.value(5).toString()},
        {QStringLiteral("amount"), formatCents(query.value(6).toLongLong())},
        {QStringLiteral("revision"), query.value(7).toLongLong()},
        {QStringLiteral("expires_at"), isoTime(query.value(8).toLongLong())},
        {QStringLiteral("unavailable"), !ordered && (withdrawn || expired)},
        {QStringLiteral("withdrawn_at"), timeOrNull(query.value(9))},
        {QStringLiteral("withdrawal_reason"), query.value(10).toString()},
        {QStringLiteral("provider_name"), query.value(11).toString()},
        {QStringLiteral("customer_name"), query.value(12).toString()},
        {QStringLiteral("customer_id"), query.value(14).toLongLong()},
        {QStringLiteral("provider_id"), query.value(15).toLongLong()},
        {QStringLiteral("provider_confirmed_at"), timeOrNull(providerConfirmed)},
        {QStringLiteral("customer_confirmed_at"), timeOrNull(customerConfirmed)},
        {QStringLiteral("both_confirmed"),
         !providerConfirmed.isNull() && !customerConfirmed.isNull()},
        {QStringLiteral("order_id"),
         ordered ? QJsonValue(query.value(13).toLongLong()) : QJsonValue()},
    };
    QJsonArray events;
    // LEFT JOIN keeps events whose actor has no user row; they appear with an empty name instead
    // of dropping out of the history.
    QSqlQuery history = context.db.run(
        QStringLiteral("SELECT COALESCE(u.display_name, ''), e.action, e.revision, e.created_at,"
                       " e.snapshot_json FROM quote_events e LEFT JOIN users u ON u.id = e.actor_id"
                       " WHERE e.quote_id = ? ORDER BY e.id"),
        {quoteId});
    while (history.next()) {
        QJsonObject event{{QStringLiteral("actor_name"), history.value(0).toString()},
                          {QStringLiteral("action"), history.value(1).toString()},
                          {QStringLiteral("revision"), history.value(2).toLongLong()},
                          {QStringLiteral("created_at"), isoTime(history.value(3).toLongLong())}};
        // Unlike the nullable times, an absent snapshot leaves the key out altogether. When
        // present it is passed on as a string, so the client has to parse the JSON inside it.
        if (!history.value(4).isNull())
            event.insert(QStringLiteral("snapshot_json"), history.value(4).toString());
        events.append(event);
    }
    record.insert(QStringLiteral("events"), events);
    return record;
}

// Title, price, content and scope come from the order's own row, not from the service or quote, so
// later changes to those tables do not alter what is shown here. Names are joined from the current
// accounts and do follow changes.
QJsonObject orderRecord(const ServerContext& context, qint64 orderId) {
    QSqlQuery query = context.db.run(
        QStringLiteral(
            "SELECT o.id, o.order_no, o.status, o.service_title, COALESCE(p.name,"
            " pu.display_name), pu.username, o.provider_id, cu.display_name, cu.username,"
            " o.customer_id, o.price_cents, o.amount_confirmed, o.created_at, o.agreed_content,"
            " o.agreed_scope, o.quote_id, o.assigned_staff_id"
            " FROM orders o JOIN users pu ON pu.id = o.provider_id"
            " LEFT JOIN providers p ON p.user_id = pu.id JOIN users cu ON cu.id = o.customer_id"
            " WHERE o.id = ?"),
        {orderId});
    // As with quotes, an empty object means there is no such order, and the history queries are
    // skipped.
    if (!query.next())
        return {};
    // Fields are read by position in the SELECT list, so a new column is easiest to add at its
    // end. An order without assigned staff sends null, not 0, which could be mistaken for an id.
    QJsonObject record{
        {QStringLiteral("id"), query.value(0).toLongLong()},
        {QStringLiteral("order_no"), query.value(1).toString()},
        {QStringLiteral("status"), query.value(2).toString()},
        {QStringLiteral("service"),
         QJsonObject{{QStringLiteral("title"), query.value(3).toString()},
                     {QStringLiteral("provider_name"), query.value(4).toString()},
                     {QStringLiteral("provider_username"), query.value(5).toString()},
                     {QStringLiteral("provider_id"), query.value(6).toLongLong()}}},
        {QStringLiteral("customer"),
         QJsonObject{{QStringLiteral("display_name"), query.value(7).toString()},
                     {QStringLiteral("username"), query.value(8).toString()},
                     {QStringLiteral("id"), query.value(9).toLongLong()}}},
        {QStringLiteral("price"), formatCents(query.value(10).toLongLong())},
        {QStringLiteral("amount_confirmed"), query.value(11).toInt() != 0},
        {QStringLiteral("created_at"), isoTime(query.value(12).toLongLong())},
        {QStringLiteral("agreed_content"), query.value(13).toString()},
        {QStringLiteral("agreed_scope"), query.value(14).toString()},
        {QStringLiteral("quote_id"), query.value(15).toLongLong()},
        {QStringLiteral("assigned_staff_id"),
         query.value(16).isNull() ? QJsonValue() : QJsonValue(query.value(16).toLongLong())},
    };
    QJsonArray events;
    // Sorting by event id gives a fixed order even when two status changes carry the same time.
    QSqlQuery history = context.db.run(
        QStringLiteral("SELECT e.to_status, e.changed_at, COALESCE(u.display_name, ''), e.note"
                       " FROM order_events e LEFT JOIN users u ON u.id = e.actor_id"
                       " WHERE e.order_id = ? ORDER BY e.id"),
        {orderId});
    while (history.next())
        events.append(
            QJsonObject{{QStringLiteral("to_status"), history.value(0).toString()},
                        {QStringLiteral("changed_at"), isoTime(history.value(1).toLongLong())},
                        {QStringLiteral("actor_name"), history.value(2).toString()},
                        {QStringLiteral("note"), history.value(3).toString()}});
    record.insert(QStringLiteral("events"), events);
    QJsonArray requests;
    // Requests are listed apart from status events because each carries its own status and
    // decision. decided_at is null while no decision time is stored, and the actor is given only
    // as an id, without a name.
    QSqlQuery asked = context.db.run(
        QStringLiteral("SELECT id, kind, status, reason, actor_id, decision_note, created_at,"
                       " decided_at FROM order_requests WHERE order_id = ? ORDER BY id"),
        {orderId});
    while (asked.next())
        requests.append(
            QJsonObject{{QStringLiteral("id"), asked.value(0).toLongLong()},
                        {QStringLiteral("kind"), asked.value(1).toString()},
                        {QStringLiteral("status"), asked.value(2).toString()},
                        {QStringLiteral("reason"), asked.value(3).toString()},
                        {QStringLiteral("actor_id"), asked.value(4).toLongLong()},
                        {QStringLiteral("decision_note"), asked.value(5).toString()},
                        {QStringLiteral("created_at"), isoTime(asked.value(6).toLongLong())},
                        {QStringLiteral("decided_at"), timeOrNull(asked.value(7))}});
    record.insert(QStringLiteral("requests"), requests);
    return record;
}

} // namespace yvn::dev
