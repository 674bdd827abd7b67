#pragma once

// What the quote, order, complaint and assignment routes share: who may see a conversation,
// quote or order, the amount format, and the records they answer with.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace yvn::dev {

struct Caller;
struct ServerContext;

struct ConversationRow {
    qint64 id = 0;
    qint64 customerId = 0;
    qint64 providerId = 0;
    std::optional<qint64> staffId;
};

// Who takes part in a quote or an order: its customer and its institution (the owner's id),
// with the staff member currently assigned to it.
struct Parties {
    qint64 customerId = 0;
    qint64 providerId = 0;
    std::optional<qint64> staffId;

    bool isCustomer(const Caller& caller) const;
    bool isOwner(const Caller& caller) const;
    // Customer, owner, or the staff member of that institution currently assigned.
    bool canSee(const Caller& caller) const;
};

std::optional<ConversationRow> conversationRow(const ServerContext& context, qint64 id);
Parties partiesOf(const ConversationRow& row);

// "1234.5" or "1234.50" as fen; none for anything that is not a positive amount with at most
// two decimals (and at most a hundred million yuan).
std::optional<qint64> parseAmountCents(const QString& text);
QString formatCents(qint64 cents);

// Staff members follow up; they act on nothing.
void refuseStaffAction(const Caller& caller);

constexpr int kMaxNoteLength = 2000;
// A required note: trimmed, not empty, at most 2000 characters.
QString requiredNote(const QJsonObject& body, const QString& key, const QString& missing);

// A positive whole number from the body; 400 with `message` otherwise.
qint64 positiveId(const QJsonObject& body, const QString& key, const QString& message);

QJsonObject quoteRecord(const ServerContext& context, qint64 quoteId);
QJsonObject orderRecord(const ServerContext& context, qint64 orderId);

} // namespace yvn::dev
