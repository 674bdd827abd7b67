/*
 * Carries an order from acceptance to its end and records complaints about it. The handlers load
 * the order through one visibility check, test the caller's role and the current status, then
 * write inside a transaction and answer with the record read back. A move both sides must agree on
 * takes two calls: requestOnOrder stores a waiting request, and decideOnOrder later settles it and
 * moves the order if it is accepted. Status changes go through moveOrder, which pairs the new
 * status with an event row.
 */
#include "order_actions.h"

#include "auth.h"
#include "router.h"
#include "server_context.h"
#include "trade_records.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace yvn::dev {

namespace {

// One text for an order that does not exist and for one the caller may not see, so the answer does
// not reveal which ids are taken.
const QString kOrderMissing = QStringLiteral("订单不存在。");
// The codes a complaint may carry. They are compared exactly and stored as they are, so renaming
// one separates old rows from new ones.
const QStringList kReasonCodes = {QStringLiteral("spam"), QStringLiteral("harassment"),
                                  QStringLiteral("fraud"), QStringLiteral("privacy"),
                                  QStringLiteral("other")};

struct OrderRow {
    qint64 id = 0;
    Parties parties;
    QString status;
};

// Reads by id first and applies canSee afterwards. Both failures end in the same refusal, so a
// returned row is known to exist and to be visible to this caller, though not yet to be theirs to
// act on.
OrderRow visibleOrder(const ServerContext& context, const Caller& caller, qint64 id) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, customer_id, provider_id, assigned_staff_id, status"
                       " FROM orders WHERE id = ?"),
        {id});
    if (!query.next())
        refuse::notFound(kOrderMissing);
    OrderRow row;
    row.id = query.value(0).toLongLong();
    row.parties.customerId = query.value(1).toLongLong();
    row.parties.providerId = query.value(2).toLongLong();
    // An order may have no assigned staff member. A null column would read as 0 through
    // toLongLong, so staffId is left untouched instead of being given a false id.
    if (!query.value(3).isNull())
        row.parties.staffId = query.value(3).toLongLong();
    row.status = query.value(4).toString();
    if (!row.parties.canSee(caller))
        refuse::notFound(kOrderMissing);
    return row;
}

// The order for one of its two parties; staff members are refused, everyone else never sees it.
OrderRow actingOrder(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const OrderRow row =
        visibleOrder(context, caller, request.idParam(QStringLiteral("id"), kOrderMissing));
    // Comes after the visibility check: a staff member who cannot see the order gets the "missing"
    // answer, and only one who can see it is told that staff may not act.
    refuseStaffAction(caller);
    if (!row.parties.isCustomer(caller) && !row.parties.isOwner(caller))
        refuse::notFound(kOrderMissing);
    return row;
}

// Writes without checking who asks or whether the move is allowed, so callers must do both first.
// They also hold an open transaction, which keeps the status and its history row together.
void moveOrder(const ServerContext& context, const OrderRow& row, const QString& status,
               qint64 actorId, const QString& note) {
    // Read once so that the order's updated_at and the event's changed_at are equal.
    const qint64 now = context.now();
    context.db.run(QStringLiteral("UPDATE orders SET status = ?, updated_at = ? WHERE id = ?"),
                   {status, now, row.id});
    context.db.run(QStringLiteral("INSERT INTO order_events(order_id, to_status, actor_id, note,"
                                  " changed_at) VALUES(?, ?, ?, ?, ?)"),
                   {row.id, status, actorId, note, now});
}

// Marked noreturn because callers use it as a guard and carry on below as if the status were
// right.
[[noreturn]] void refuseMove() {
    refuse::conflict(QStringLiteral("订单当前状态不能执行该操作，请刷新后重试。"));
}

} // namespace

// The moves one side can make alone: pending to accepted to processing by the owner, and pending
// to cancelled by the customer. Completion is not reachable here; it needs an accepted delivery in
// decideOnOrder.
Reply transitionOrder(const ServerContext& context, const ApiRequest& request) {
    const OrderRow row = actingOrder(context, request);
    const Caller& caller = request.user();
    const QJsonObject body = request.jsonObject();
    const QString target = textField(body, QStringLiteral("status"), QStringLiteral("订单状态"));
    const bool owner = row.parties.isOwner(caller);
    QString note;
    if (target == QLatin1String("accepted") || target == QLatin1String("processing")) {
        if (!owner)
            refuse::forbidden(QStringLiteral("只有机构负责人可以接单和开始服务。"));
        // Each target has exactly one allowed predecessor. Asking for "processing" on a pending
        // order gives from = "accepted", which does not match, so acceptance cannot be skipped.
        const QString from = target == QLatin1String("accepted") ? QStringLiteral("pending")
                                                                 : QStringLiteral("accepted");
        if (row.status != from)
            refuseMove();
        // This note is cut to the limit and not checked for being empty, whereas a cancellation
        // below goes through requiredNote.
        note = textField(body, QStringLiteral("note"), QStringLiteral("说明"))
                   .trimmed()
                   .left(kMaxNoteLength);
    } else if (target == QLatin1String("cancelled")) {
        if (!row.parties.isCustomer(caller))
            refuse::forbidden(QStringLiteral("待接单的订单只能由客户取消。"));
        // Once the provider has accepted, a cancellation needs both sides and goes through
        // requestOnOrder, hence a message of its own instead of refuseMove.
        if (row.status != QLatin1String("pending"))
            refuse::conflict(QStringLiteral("订单已接单，请申请协商取消。"));
        note = requiredNote(body, QStringLiteral("note"), QStringLiteral("请填写取消原因。"));
    } else {
        refuse::badRequest(QStringLiteral("不支持的订单状态变更。"));
    }
    Database::Transaction transaction(context.db);
    moveOrder(context, row, target, caller.userId, note);
    transaction.commit();
    return Reply(orderRecord(context, row.id));
}

// Stores a proposal and leaves the order's status alone. Only the owner can offer a delivery, and
// only while processing; either party can ask to cancel an accepted or processing order.
Reply requestOnOrder(const ServerContext& context, const ApiRequest& request) {
    const OrderRow row = actingOrder(context, request);
    const Caller& caller = request.user();
    const QJsonObject body = request.jsonObject();
    const QString kind = textField(body, QStringLiteral("kind"), QStringLiteral("申请类型"));
    if (kind == QLatin1String("delivery")) {
        if (!row.parties.isOwner(caller))
            refuse::forbidden(QStringLiteral("只有机构负责人可以提交交付。"));
        if (row.status != QLatin1String("processing"))
            refuseMove();
    } else if (kind == QLatin1String("cancel")) {
        if (row.status != QLatin1String("accepted") && row.status != QLatin1String("processing"))
            refuseMove();
    } else {
        refuse::badRequest(QStringLiteral("不支持的申请类型。"));
    }
    const QJsonValue attachments = body.value(QStringLiteral("attachment_ids"));
    if (!attachments.isUndefined() && !attachments.isNull() && !attachments.isArray())
        refuse::badRequest(QStringLiteral("附件列表格式无效。"));
    const QString note =
        requiredNote(body, QStringLiteral("note"), QStringLiteral("请填写说明与证据。"));
    // Opened before the count so that the check for a waiting request and the insert belong to one
    // transaction.
    Database::Transaction transaction(context.db);
    // A decision names no request, so there is never more than one waiting per order.
    if (context.db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM order_requests WHERE order_id = ?"
                                   " AND status = 'pending'"),
                    {row.id})
            .toLongLong() > 0)
        refuse::conflict(QStringLiteral("该订单已有待对方处理的申请，请等待处理结果。"));
    // The insert names no status. The count above and decideOnOrder both look for 'pending', so
    // the table's default has to supply that value.
    context.db.run(QStringLiteral("INSERT INTO order_requests(order_id, kind, reason, actor_id,"
                                  " created_at) VALUES(?, ?, ?, ?, ?)"),
                   {row.id, kind, note, caller.userId, context.now()});
    context.db.run(QStringLiteral("UPDATE orders SET updated_at = ? WHERE id = ?"),
                   {context.now(), row.id});
    transaction.commit();
    return Reply(orderRecord(context, row.id), 201);
}

// Settles the waiting request of an order. The client sends no request id; the order alone
// identifies it, which relies on requestOnOrder admitting one at a time.
Reply decideOnOrder(const ServerContext& context, const ApiRequest& request) {
    const OrderRow row = actingOrder(context, request);
    const Caller& caller = request.user();
    const QJsonObject body = request.jsonObject();
    const QString action = textField(body, QStringLiteral("action"), QStringLiteral("处理结果"));
    if (action != QLatin1String("accept") && action != QLatin1String("reject"))
        refuse::badRequest(QStringLiteral("处理结果只能是接受或不接受。"));
    const QString note =
        requiredNote(body, QStringLiteral("note"), QStringLiteral("请填写处理说明。"));
    QSqlQuery pending = context.db.run(
        QStringLiteral("SELECT id, kind, actor_id FROM order_requests WHERE order_id = ?"
                       " AND status = 'pending'"),
        {row.id});
    if (!pending.next())
        refuse::conflict(QStringLiteral("该订单没有待处理的申请。"));
    const qint64 requestId = pending.value(0).toLongLong();
    const QString kind = pending.value(1).toString();
    // actingOrder lets only the two parties raise requests, so an actor who is not the customer is
    // the provider. If the provider raised it and the customer calls, the flags are false and true
    // and the decision goes ahead; equal flags mean the caller's own side raised it.
    const bool raisedByCustomer = pending.value(2).toLongLong() == row.parties.customerId;
    const bool callerIsCustomer = row.parties.isCustomer(caller);
    // Only the other side decides, and only the customer accepts a delivery.
    if (raisedByCustomer == callerIsCustomer)
        refuse::forbidden(QStringLiteral("自己提出的申请需由对方处理。"));
    if (kind == QLatin1String("delivery") && !callerIsCustomer)
        refuse::forbidden(QStringLiteral("交付验收只能由客户确认。"));
    const bool accept = action == QLatin1String("accept");
    Database::Transaction transaction(context.db);
    context.db.run(QStringLiteral("UPDATE order_requests SET status = ?, decided_by = ?,"
                                  " decision_note = ?, decided_at = ? WHERE id = ?"),
                   {accept ? QStringLiteral("accepted") : QStringLiteral("rejected"), caller.userId,
                    note, context.now(), requestId});
    // Acceptance ends the order: a delivery completes it, a cancellation cancels it. A rejection
    // keeps the status and only touches updated_at, and as the request is no longer pending, a new
    // one can be raised.
    if (accept)
        moveOrder(context, row,
                  kind == QLatin1String("delivery") ? QStringLiteral("completed")
                                                    : QStringLiteral("cancelled"),
                  caller.userId, note);
    else
        context.db.run(QStringLiteral("UPDATE orders SET updated_at = ? WHERE id = ?"),
                       {context.now(), row.id});
    transaction.commit();
    return Reply(orderRecord(context, row.id));
}

// The order id comes from the body, not the path, so this calls visibleOrder directly and repeats
// the party checks of actingOrder. The order's status plays no part.
Reply orderComplaint(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    const QJsonObject body = request.jsonObject();
    const qint64 orderId =
        positiveId(body, QStringLiteral("order_id"), QStringLiteral("请说明投诉的订单。"));
    const OrderRow row = visibleOrder(context, caller, orderId);
    refuseStaffAction(caller);
    const bool customer = row.parties.isCustomer(caller);
    if (!customer && !row.parties.isOwner(caller))
        refuse::notFound(kOrderMissing);
    // The client names the other party; it must be exactly that party.
    const qint64 reported = positiveId(body, QStringLiteral("reported_user_id"),
                                       QStringLiteral("被投诉方与订单不符。"));
    // With customer 7 and provider 9, a complaint by 7 must name 9 and one by 9 must name 7;
    // anything else is refused, including naming oneself.
    if (reported != (customer ? row.parties.providerId : row.parties.customerId))
        refuse::badRequest(QStringLiteral("被投诉方与订单不符。"));
    const QString reason =
        textField(body, QStringLiteral("reason_code"), QStringLiteral("投诉类型")).trimmed();
    if (!kReasonCodes.contains(reason))
        refuse::badRequest(QStringLiteral("投诉类型无效。"));
    const QString description =
        requiredNote(body, QStringLiteral("description"), QStringLiteral("请说明问题和相关证据。"));
    const qint64 now = context.now();
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO reports(reporter_id, reported_user_id, order_id, reason_code,"
                       " description, created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {caller.userId, reported, row.id, reason, description, now, now});
    // The insert sets no status, so the "open" answered here has to agree with the default of the
    // reports table.
    return Reply(
        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("status"), QStringLiteral("open")}},
        201);
}

} // namespace yvn::dev
