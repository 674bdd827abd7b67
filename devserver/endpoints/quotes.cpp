// Quotes: GET /quotes and the institution owner's quote, revision and withdrawal, and either
// side's confirmation of the current revision.

#include "endpoints.h"

#include "auth.h"
#include "chat_store.h"
#include "listing_filters.h"
#include "router.h"
#include "server_context.h"
#include "trade_records.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <climits>

namespace yvn::dev {

namespace {

// Carries a quote from creation through revisions to withdrawal or confirmation. Owners write the
// terms, and either side confirms one numbered revision. Handlers load the quote with
// visibleQuote, check its state for a precise refusal, and then repeat the state conditions inside
// the writing statement, because the row may have changed since it was read. Each change and its
// entry in quote_events share a transaction. Answers are built by quoteRecord from what is then
// stored.
constexpr qint64 kDefaultQuotePage = 20;
constexpr qint64 kMaxQuotePage = 100;
const QString kQuoteMissing = QStringLiteral("报价不存在。");

// A copy of the row as it was when read. It serves to choose the right refusal; whether a change
// may still be written is decided by kStillOpenAt in the statement itself.
struct QuoteRow {
    qint64 id = 0;
    Parties parties;
    qint64 conversationId = 0;
    qint64 serviceId = 0;
    qint64 revision = 0;
    qint64 expiresAt = 0;
    bool withdrawn = false;
    bool ordered = false;
    QString content;
    QString scope;
    qint64 amountCents = 0;
};

// The quote when the caller may see it; 404 otherwise, so that existence does not leak.
QuoteRow visibleQuote(const ServerContext& context, const Caller& caller, qint64 id) {
    // The join brings in the staff member assigned to the conversation, which the quote does not
    // hold itself but the visibility check needs.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT q.id, q.customer_id, q.provider_id, c.assigned_staff_id,"
                       " q.conversation_id, q.service_id, q.revision, q.expires_at,"
                       " q.withdrawn_at, q.order_id, q.service_content, q.service_scope,"
                       " q.amount_cents FROM quotes q"
                       " JOIN conversations c ON c.id = q.conversation_id WHERE q.id = ?"),
        {id});
    if (!query.next())
        refuse::notFound(kQuoteMissing);
    QuoteRow row;
    row.id = query.value(0).toLongLong();
    row.parties.customerId = query.value(1).toLongLong();
    row.parties.providerId = query.value(2).toLongLong();
    // An unassigned conversation leaves staffId as Parties initializes it; toLongLong would turn
    // the NULL into the number 0.
    if (!query.value(3).isNull())
        row.parties.staffId = query.value(3).toLongLong();
    row.conversationId = query.value(4).toLongLong();
    row.serviceId = query.value(5).toLongLong();
    row.revision = query.value(6).toLongLong();
    row.expiresAt = query.value(7).toLongLong();
    // Both states are stored as nullable columns: a withdrawal time or an order id that is set
    // means it has happened.
    row.withdrawn = !query.value(8).isNull();
    row.ordered = !query.value(9).isNull();
    row.content = query.value(10).toString();
    row.scope = query.value(11).toString();
    row.amountCents = query.value(12).toLongLong();
    // Comes after the parties are filled in, and gives the same answer as a missing id.
    if (!row.parties.canSee(caller))
        refuse::notFound(kQuoteMissing);
    return row;
}

// Staff are handled by refuseStaffAction first; the 403 below then meets the remaining callers who
// do not own an institution, such as customers.
void requireOwner(const Caller& caller) {
    refuseStaffAction(caller);
    if (!caller.isInstitutionOwner())
        refuse::forbidden(QStringLiteral("只有机构负责人可以提交和修改报价。"));
}

// Makes the client name the version it was looking at. With revision 3 in the body and 4 stored
// the request ends in a 409 with the caller's message, so nobody acts on terms they have not seen.
void requireCurrentRevision(const QJsonObject& body, const QuoteRow& row, const QString& message) {
    const QJsonValue revision = body.value(QStringLiteral("revision"));
    if (jsonWholeNumber(revision) != row.revision)
        refuse::conflict(message);
}

// Terms that have passed all checks of termsOf, with the amount in whole cents and the expiry in
// seconds since the epoch.
struct QuoteTerms {
    QString content;
    QString scope;
    qint64 amountCents = 0;
    qint64 expiresAt = 0;
};

// Used for new and revised quotes alike, so a revision has to send the full set of terms. Writes
// nothing, and both callers run it before opening their transaction.
QuoteTerms termsOf(const ServerContext& context, const QJsonObject& body) {
    QuoteTerms terms;
    terms.content =
        textField(body, QStringLiteral("service_content"), QStringLiteral("服务内容")).trimmed();
    terms.scope =
        textField(body, QStringLiteral("service_scope"), QStringLiteral("服务范围")).trimmed();
    // Only the content is required; the scope may stay empty.
    if (terms.content.isEmpty())
        refuse::badRequest(QStringLiteral("请填写服务内容。"));
    // The refusal names 2000 in words of its own and has to follow kMaxNoteLength.
    if (terms.content.size() > kMaxNoteLength || terms.scope.size() > kMaxNoteLength)
        refuse::badRequest(QStringLiteral("服务内容和服务范围均不能超过2000字。"));
    const auto cents =
        parseAmountCents(textField(body, QStringLiteral("amount"), QStringLiteral("报价金额")));
    if (!cents)
        refuse::badRequest(QStringLiteral("请填写大于0、最多两位小数的报价金额（元）。"));
    terms.amountCents = *cents;
    const QString expires =
        textField(body, QStringLiteral("expires_at"), QStringLiteral("报价有效期")).trimmed();
    if (expires.isEmpty())
        refuse::badRequest(QStringLiteral("请选择报价有效期。"));
    // Tries the format with milliseconds first and then the plain ISO one. An offset in the text
    // is honoured: "2030-01-01T08:00:00+08:00" becomes 1893456000, the same instant as midnight
    // UTC. Without an offset Qt takes the text as the server's local time.
    QDateTime time = QDateTime::fromString(expires, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(expires, Qt::ISODate);
    if (!time.isValid())
        refuse::badRequest(QStringLiteral("报价有效期格式无效。"));
    terms.expiresAt = time.toSecsSinceEpoch();
    // An expiry equal to the current second is refused, matching confirmQuote, where a quote
    // counts as expired from that second on.
    if (terms.expiresAt <= context.now())
        refuse::badRequest(QStringLiteral("报价有效期须晚于当前时间。"));
    return terms;
}

// The quotes row holds only the latest terms, since reviseQuote overwrites them. This copy in the
// event keeps what each earlier revision said.
QString snapshotOf(const QuoteTerms& terms) {
    const QJsonObject snapshot{{QStringLiteral("service_content"), terms.content},
                               {QStringLiteral("service_scope"), terms.scope},
                               {QStringLiteral("amount_cents"), terms.amountCents},
                               {QStringLiteral("expires_at"), isoTime(terms.expiresAt)}};
    return QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
}

// Meant to be called inside the caller's open transaction, so that a change and its event are
// stored together. The revision is the one the action applies to; for a revision of the quote that
// is the new number.
void addEvent(const ServerContext& context, qint64 quoteId, qint64 actorId, const QString& action,
              qint64 revision, const QVariant& snapshot = {}) {
    context.db.run(QStringLiteral("INSERT INTO quote_events(quote_id, actor_id, action, revision,"
                                  " snapshot_json, created_at) VALUES(?, ?, ?, ?, ?, ?)"),
                   {quoteId, actorId, action, revision,
                    snapshot.isNull() ? QVariant(QMetaType::fromType<QString>()) : snapshot,
                    context.now()});
}

Reply listQuotes(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const qint64 limit =
        request.queryCount(QStringLiteral("limit"), kDefaultQuotePage, kMaxQuotePage);
    const qint64 offset = request.queryCount(QStringLiteral("offset"), 0, INT_MAX);
    // The prefixes refer to the aliases q and c in the FROM clause built below; renaming an alias
    // there breaks this condition.
    const auto scope =
        callerScope(caller, QStringLiteral("q."), QStringLiteral("c.assigned_staff_id"));
    if (!scope) {
        // Administrators have no quotes of their own.
        return Reply(
            QJsonObject{{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("total"), 0}});
    }
    // The text and the binds grow in step, since the placeholders are filled by position. If the
    // scope binds 7 and the query asks for conversation 3 and quote 9, the list ends up as 7, 3,
    // 9.
    QString where = scope->where;
    QVariantList binds = scope->binds;
    if (request.hasQuery(QStringLiteral("conversation_id"))) {
        bool ok = false;
        const qint64 conversation =
            request.queryValue(QStringLiteral("conversation_id")).toLongLong(&ok);
        // A conversation that is malformed, unknown or not visible to the caller gives the same
        // 404, not an empty list.
        if (!ok || !visibleConversation(context, caller, conversation))
            refuse::notFound(QStringLiteral("会话不存在。"));
        where += QStringLiteral(" AND q.conversation_id = ?");
        binds << conversation;
    }
    // One quote by its id, e.g. the quote an order was placed from; still only the caller's own.
    if (request.hasQuery(QStringLiteral("quote_id"))) {
        bool ok = false;
        const qint64 quote = request.queryValue(QStringLiteral("quote_id")).toLongLong(&ok);
        if (!ok || quote <= 0)
            refuse::notFound(QStringLiteral("报价不存在。"));
        where += QStringLiteral(" AND q.id = ?");
        binds << quote;
    }
    const QString from =
        QStringLiteral(" FROM quotes q JOIN conversations c ON c.id = q.conversation_id WHERE ") +
        where;
    // Counts with the same conditions and before the page limits are added, so the client learns
    // the full number of matches.
    const qint64 total =
        context.db.scalar(QStringLiteral("SELECT COUNT(*)") + from, binds).toLongLong();
    // Newest first by creation, an order no action changes: the client pages by offset, and
    // a quote that moved up when it was confirmed, ordered or withdrawn would push an unseen one
    // back onto a page already read.
    QVariantList pageBinds = binds;
    pageBinds << limit << offset;
    // Fetches only ids; quoteRecord then builds each item the same way as in the answers to single
    // actions. The page limit also bounds how often it is called.
    QSqlQuery query = context.db.run(QStringLiteral("SELECT q.id") + from +
                                         QStringLiteral(" ORDER BY q.id DESC LIMIT ? OFFSET ?"),
                                     pageBinds);
    QJsonArray items;
    while (query.next())
        items.append(quoteRecord(context, query.value(0).toLongLong()));
    return Reply(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("total"), total}});
}

// Checks the conversation, then the customer, then the service, then the terms, and inserts only
// when all fit together.
Reply createQuote(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    requireOwner(caller);
    const QJsonObject body = request.jsonObject();
    const qint64 conversationId = positiveId(body, QStringLiteral("conversation_id"),
                                             QStringLiteral("请在咨询会话中提交报价。"));
    // requireOwner above: an owner sees exactly the conversations of the institution.
    const auto conversation = visibleConversation(context, caller, conversationId);
    if (!conversation)
        refuse::notFound(QStringLiteral("会话不存在。"));
    const qint64 customerId =
        positiveId(body, QStringLiteral("customer_id"), QStringLiteral("报价客户与会话不符。"));
    // The customer is stored with the quote, so the id from the body must be the one the
    // conversation belongs to.
    if (customerId != conversation->customerId)
        refuse::badRequest(QStringLiteral("报价客户与会话不符。"));
    const qint64 serviceId =
        positiveId(body, QStringLiteral("service_id"), QStringLiteral("请选择服务项目。"));
    // The service must be the caller's own, listed and approved. One whose text was just edited is
    // pending again and cannot be quoted until it is approved.
    const bool listed =
        context.db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM services WHERE id = ? AND provider_id = ?"
                                   " AND active = 1 AND review_status = 'approved'"),
                    {serviceId, caller.userId})
            .toLongLong() > 0;
    if (!listed)
        refuse::badRequest(QStringLiteral("该服务未上架或未通过审核，不能报价。"));
    const QuoteTerms terms = termsOf(context, body);
    const qint64 now = context.now();
    Database::Transaction transaction(context.db);
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO quotes(conversation_id, provider_id, customer_id, service_id,"
                       " service_content, service_scope, amount_cents, expires_at, revision,"
                       " created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
        {conversationId, caller.userId, customerId, serviceId, terms.content, terms.scope,
         terms.amountCents, terms.expiresAt, now, now});
    // The 1 has to match the revision in the insert above; later numbers follow from it.
    addEvent(context, id, caller.userId, QStringLiteral("quote_created"), 1, snapshotOf(terms));
    transaction.commit();
    return Reply(quoteRecord(context, id), 201);
}

// Refusals worded for the action at hand. The stale text is used twice: when the body names an old
// revision, and when the update finds the row changed in the meantime.
struct OpenQuoteTexts {
    QString ordered;
    QString withdrawn;
    QString stale;
};

// Hands the parsed body on with the row, so that reviseQuote and withdrawQuote go on reading from
// the same object.
struct OwnedQuote {
    QuoteRow row;
    QJsonObject body;
    qint64 revision = 0; // the revision the body names, equal to the stored one
};

// The quote an institution owner changes: its own, neither ordered nor withdrawn, at the
// revision the request names.
OwnedQuote ownedOpenQuote(const ServerContext& context, const ApiRequest& request,
                          const OpenQuoteTexts& texts) {
    const Caller& caller = request.user();
    requireOwner(caller);
    OwnedQuote quote;
    quote.row = visibleQuote(context, caller, request.idParam(QStringLiteral("id"), kQuoteMissing));
    // Seeing a quote is not enough to change it; the caller must be the owner on its provider
    // side.
    if (!quote.row.parties.isOwner(caller))
        refuse::notFound(kQuoteMissing);
    quote.body = request.jsonObject();
    // The final states come before the revision check. Someone with an outdated copy of an ordered
    // quote is told about the order and not asked to refresh and try again.
    if (quote.row.ordered)
        refuse::conflict(texts.ordered);
    if (quote.row.withdrawn)
        refuse::conflict(texts.withdrawn);
    requireCurrentRevision(quote.body, quote.row, texts.stale);
    quote.revision = quote.row.revision;
    return quote;
}

// The condition every change of an open quote carries in its own statement, so that a change
// made meanwhile (a revision, a withdrawal, an order) is never overwritten. Binds: id, revision.
const QString kStillOpenAt =
    QStringLiteral(" WHERE id = ? AND revision = ? AND order_id IS NULL AND withdrawn_at IS NULL");

// Overwrites the terms and raises the revision by one. Confirmations are stored per revision, so
// those given for the old terms do not count for the new ones and both sides have to confirm
// again.
Reply reviseQuote(const ServerContext& context, const ApiRequest& request) {
    const OpenQuoteTexts texts{QStringLiteral("该报价已生成订单，不能再修改。"),
                               QStringLiteral("该报价已撤回，不能再修改。"),
                               QStringLiteral("报价已被更新，请刷新后在最新版本上修改。")};
    const OwnedQuote quote = ownedOpenQuote(context, request, texts);
    const QuoteRow& row = quote.row;
    const QJsonObject& body = quote.body;
    // The service may be left out, but if it is sent it has to be the stored one.
    if (body.contains(QStringLiteral("service_id")) &&
        positiveId(body, QStringLiteral("service_id"), QStringLiteral("服务项目无效。")) !=
            row.serviceId)
        refuse::badRequest(QStringLiteral("修改报价不能更换服务项目，请重新报价。"));
    const QuoteTerms terms = termsOf(context, body);
    // Equals what the database computes: the update succeeds only while the stored revision is
    // still quote.revision. From 3, both arrive at 4.
    const qint64 revision = quote.revision + 1;
    Database::Transaction transaction(context.db);
    const bool changed =
        context.db
            .run(QStringLiteral("UPDATE quotes SET service_content = ?, service_scope = ?,"
                                " amount_cents = ?, expires_at = ?, revision = revision + 1,"
                                " updated_at = ?") +
                     kStillOpenAt,
                 {terms.content, terms.scope, terms.amountCents, terms.expiresAt, context.now(),
                  row.id, quote.revision})
            .numRowsAffected() > 0;
    // No affected row means that the quote was revised, withdrawn or ordered after it was read.
    // The request ends before the event is written and without a commit.
    if (!changed)
        refuse::conflict(texts.stale);
    addEvent(context, row.id, request.user().userId, QStringLiteral("quote_revised"), revision,
             snapshotOf(terms));
    transaction.commit();
    return Reply(quoteRecord(context, row.id));
}

// Marks the quote and keeps the row with its terms and the reason. The revision stays the same, so
// the event names the version that was withdrawn.
Reply withdrawQuote(const ServerContext& context, const ApiRequest& request) {
    const OpenQuoteTexts texts{QStringLiteral("该报价已生成订单，不能撤回。"),
                               QStringLiteral("该报价已经撤回。"),
                               QStringLiteral("报价已被更新，请刷新后重试。")};
    const OwnedQuote quote = ownedOpenQuote(context, request, texts);
    // Read after the state checks, so a quote that can no longer be withdrawn is reported as such
    // even when the reason is missing.
    const QString reason =
        requiredNote(quote.body, QStringLiteral("reason"), QStringLiteral("请填写撤回原因。"));
    Database::Transaction transaction(context.db);
    const bool changed =
        context.db
            .run(QStringLiteral("UPDATE quotes SET withdrawn_at = ?, withdrawal_reason = ?,"
                                " updated_at = ?") +
                     kStillOpenAt,
                 {context.now(), reason, context.now(), quote.row.id, quote.revision})
            .numRowsAffected() > 0;
    if (!changed)
        refuse::conflict(texts.stale);
    addEvent(context, quote.row.id, request.user().userId, QStringLiteral("quote_withdrawn"),
             quote.revision);
    transaction.commit();
    return Reply(quoteRecord(context, quote.row.id));
}

// Tells a repeated confirmation from one that came too late, which the insert in confirmQuote
// cannot do by itself. Looks at the revision the caller confirmed.
bool alreadyConfirmed(const ServerContext& context, const QuoteRow& row, const QString& side) {
    return context.db
        .scalar(QStringLiteral("SELECT 1 FROM quote_confirmations WHERE quote_id = ?"
                               " AND revision = ? AND side = ?"),
                {row.id, row.revision, side})
        .isValid();
}

Reply confirmQuote(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    refuseStaffAction(caller);
    const QuoteRow row =
        visibleQuote(context, caller, request.idParam(QStringLiteral("id"), kQuoteMissing));
    // The side follows from who asks: the body does not say.
    QString side;
    if (row.parties.isCustomer(caller))
        side = QStringLiteral("customer");
    else if (row.parties.isOwner(caller))
        side = QStringLiteral("provider");
    else
        refuse::notFound(kQuoteMissing);
    const QJsonObject body = request.jsonObject();
    // Consent must be stated in the body; calling the route is not enough.
    if (!boolField(body, QStringLiteral("accepted")))
        refuse::badRequest(QStringLiteral("请勾选同意本版服务内容、范围和金额后再确认。"));
    if (row.ordered)
        refuse::conflict(QStringLiteral("该报价已生成订单。"));
    // Withdrawn and expired share one answer. The insert below tests both again, as time goes on
    // and the other side may act in between.
    if (row.withdrawn || row.expiresAt <= context.now())
        refuse::conflict(QStringLiteral("报价已撤回或已过有效期，不能确认。"));
    requireCurrentRevision(body, row,
                           QStringLiteral("报价已修改为新版本，请核对最新内容和金额后再确认。"));
    Database::Transaction transaction(context.db);
    // The confirmation names the revision the quote has when it is written, never an older one.
    const bool added =
        context.db
            .run(QStringLiteral("INSERT OR IGNORE INTO quote_confirmations(quote_id, revision,"
                                " side, user_id, confirmed_at) SELECT id, revision, ?, ?, ?"
                                " FROM quotes") +
                     kStillOpenAt + QStringLiteral(" AND expires_at > ?"),
                 {side, caller.userId, context.now(), row.id, row.revision, context.now()})
            .numRowsAffected() > 0;
    // Sorts out the two reasons for a count of 0. If this side's confirmation is there, the
    // request is a repeat and succeeds; if not, the quote changed or ran out and the caller gets a
    // 409.
    if (!added && !alreadyConfirmed(context, row, side))
        refuse::conflict(QStringLiteral("报价已修改为新版本，请核对最新内容和金额后再确认。"));
    // A repeat adds no second event and leaves updated_at alone, so a double click shows up once
    // in the history.
    if (added) {
        addEvent(context, row.id, caller.userId,
                 side == QLatin1String("customer") ? QStringLiteral("customer_confirmed")
                                                   : QStringLiteral("provider_confirmed"),
                 row.revision);
        context.db.run(QStringLiteral("UPDATE quotes SET updated_at = ? WHERE id = ?"),
                       {context.now(), row.id});
    }
    transaction.commit();
    return Reply(quoteRecord(context, row.id));
}

} // namespace

void registerQuoteRoutes(Router& router, ServerContext&) {
    // Open to every logged-in role, since customers, owners and staff can all have quotes to see.
    // What each may do is decided in the handlers, so a new route needs its own checks.
    router.get(QStringLiteral("/quotes"), RouteOptions::loggedIn(), listQuotes);
    router.post(QStringLiteral("/quotes"), RouteOptions::loggedIn(), createQuote);
    router.post(QStringLiteral("/quotes/{id}/revise"), RouteOptions::loggedIn(), reviseQuote);
    router.post(QStringLiteral("/quotes/{id}/withdraw"), RouteOptions::loggedIn(), withdrawQuote);
    router.post(QStringLiteral("/quotes/{id}/confirm"), RouteOptions::loggedIn(), confirmQuote);
}

} // namespace yvn::dev
