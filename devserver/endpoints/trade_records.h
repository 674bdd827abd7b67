#pragma once

// What the quote, order, complaint and assignment routes share: who may see a conversation,
// quote or order, the amount format, and the records they answer with.

#include "participants.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace yvn::dev {

struct Caller;
struct ServerContext;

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
