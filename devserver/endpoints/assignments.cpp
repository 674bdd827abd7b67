// POST /provider/assignments: the institution owner hands an order or a conversation to one
// of its active staff members, or takes it back (staff_id 0). Access is checked against the
// assignment on every request, so a revocation takes effect at once.

#include "endpoints.h"

#include "auth.h"
#include "router.h"
#include "server_context.h"
#include "trade_records.h"

namespace yvn::dev {

namespace {

// Lets an institution owner set or clear the staff member in charge of an order or a conversation.
// The handler first settles who is asking, then which table the object lives in and whether it
// belongs to the caller, then whether the chosen staff member is an active one of the same owner.
// The single UPDATE comes last and repeats none of these conditions, so the checks have to stay
// ahead of it.
Reply assign(const ServerContext& context, const ApiRequest& request) {
    const Caller& caller = request.user();
    refuseStaffAction(caller);
    if (!caller.isInstitutionOwner())
        refuse::forbidden(QStringLiteral("只有机构负责人可以分派客服。"));
    const QJsonObject body = request.jsonObject();
    const QString kind = textField(body, QStringLiteral("kind"), QStringLiteral("分派对象"));
    // SQL placeholders stand for values, not table names, so the kind is mapped to a name here and
    // put into the statement with arg.
    QString table;
    if (kind == QLatin1String("order"))
        table = QStringLiteral("orders");
    else if (kind == QLatin1String("conversation"))
        table = QStringLiteral("conversations");
    else
        refuse::badRequest(QStringLiteral("分派对象只能是订单或会话。"));
    // The id is looked up together with the owner, so another institution's object gets the same
    // "not found" as an id that does not exist.
    const qint64 objectId =
        positiveId(body, QStringLiteral("object_id"), QStringLiteral("分派对象不存在。"));
    // `table` is one of two fixed names, never request text.
    const bool own = context.db
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?"
                                                " AND provider_id = ?")
                                     .arg(table),
                                 {objectId, caller.userId})
                         .toLongLong() > 0;
    if (!own)
        refuse::notFound(kind == QLatin1String("order") ? QStringLiteral("订单不存在。")
                                                        : QStringLiteral("会话不存在。"));
    const QJsonValue staffValue = body.value(QStringLiteral("staff_id"));
    // An empty result is refused and not read as 0, since 0 is the command to withdraw an
    // assignment.
    const std::optional<qint64> staffValueId = jsonWholeNumber(staffValue);
    if (!staffValueId || *staffValueId < 0)
        refuse::badRequest(QStringLiteral("请选择客服。"));
    const qint64 staffId = *staffValueId;
    // Only a real id needs the lookup. It has to match the owner as well as the active flag, so
    // staff of another institution are refused with the same text as disabled ones.
    if (staffId != 0) {
        const bool activeStaff =
            context.db
                .scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE id = ?"
                                       " AND institution_owner_id = ? AND active = 1"),
                        {staffId, caller.userId})
                .toLongLong() > 0;
        if (!activeStaff)
            refuse::badRequest(QStringLiteral("所选客服不存在或已停用。"));
    }
    // Zero is stored as a typed NULL, which equals no staff id in later comparisons. Setting
    // updated_at also moves a conversation to the top of lists sorted by that column.
    context.db.run(QStringLiteral("UPDATE %1 SET assigned_staff_id = ?, updated_at = ?"
                                  " WHERE id = ?")
                       .arg(table),
                   {staffId == 0 ? QVariant(QMetaType::fromType<qint64>()) : QVariant(staffId),
                    context.now(), objectId});
    return okReply();
}

} // namespace

void registerAssignmentRoutes(Router& router, ServerContext&) {
    router.post(QStringLiteral("/provider/assignments"), RouteOptions::loggedIn(), assign);
}

} // namespace yvn::dev
