/*
 * Decides whether a caller takes part in one loaded record, and expresses participation as an SQL
 * condition for lists. Both forms must change together.
 */
#include "participants.h"

#include "auth.h"

namespace yvn::dev {

bool Parties::isCustomer(const Caller& caller) const {
    return caller.userId == customerId;
}

bool Parties::isOwner(const Caller& caller) const {
    return caller.isInstitutionOwner() && caller.userId == providerId;
}

bool Parties::canSee(const Caller& caller) const {
    if (isCustomer(caller) || isOwner(caller))
        return true;
    // The staff test comes before the owner id is dereferenced. A record without an assigned staff
    // member stays closed to staff.
    return caller.isStaff() && *caller.institutionOwnerId == providerId && staffId &&
           *staffId == caller.userId;
}

// The ids are bound in placeholder order, but prefix and column name enter the SQL text unchanged,
// so pass only names fixed in code.
std::optional<CallerScope> callerScope(const Caller& caller, const QString& prefix,
                                       const QString& staffColumn) {
    if (caller.isCustomer())
        return CallerScope{prefix + QStringLiteral("customer_id = ?"), {caller.userId}};
    if (caller.isInstitutionOwner())
        return CallerScope{prefix + QStringLiteral("provider_id = ?"), {caller.userId}};
    // Staff see only what is assigned to them right now.
    if (caller.isStaff())
        return CallerScope{prefix + QStringLiteral("provider_id = ? AND ") + staffColumn +
                               QStringLiteral(" = ?"),
                           {*caller.institutionOwnerId, caller.userId}};
    return std::nullopt;
}

} // namespace yvn::dev
