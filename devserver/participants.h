#pragma once

// Who takes part in a conversation, quote or order, and which rows of a list are the caller's:
// one rule for every chat and trade route, so that a list never shows what a single record
// would refuse.

#include <QString>
#include <QVariantList>

#include <optional>

namespace yvn::dev {

struct Caller;

// The customer and the institution (its owner's account), with the staff member currently
// assigned.
struct Parties {
    qint64 customerId = 0;
    qint64 providerId = 0;
    std::optional<qint64> staffId;

    bool isCustomer(const Caller& caller) const;
    bool isOwner(const Caller& caller) const;
    // Customer, owner, or the staff member of that institution currently assigned.
    bool canSee(const Caller& caller) const;
};

struct ConversationRow {
    qint64 id = 0;
    qint64 customerId = 0;
    qint64 providerId = 0; // the institution's owner account
    std::optional<qint64> assignedStaffId;

    Parties parties() const { return Parties{customerId, providerId, assignedStaffId}; }
};

// A WHERE condition with its bound values.
struct CallerScope {
    QString where;
    QVariantList binds;
};

// The rows of a list that belong to the caller: `prefix` qualifies the customer_id and
// provider_id columns ("q.", "o." or empty), `staffColumn` names the assignment column. None for
// administrators, who take part in nothing.
std::optional<CallerScope> callerScope(const Caller& caller, const QString& prefix,
                                       const QString& staffColumn);

} // namespace yvn::dev
