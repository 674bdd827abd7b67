#pragma once

// The evidence of one order as a PDF: what a party hands to a mediator in a dispute.

#include "app_export.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace yvn {

// "订单<order_no>.pdf". The number comes from the server, so anything but letters, digits,
// '-' and '_' is left out: it must never steer where the file goes.
YVN_APP_EXPORT QString orderEvidenceFileName(const QJsonObject& order);

// Writes the order, its status history, the confirmed quote with its revisions and every
// request and decision to `path`. The PDF goes to a temporary file in the same folder that
// replaces `path` only once it is complete, so a failure never leaves half a file behind.
// Throws PlainError with a Chinese message when the file cannot be written.
YVN_APP_EXPORT void writeOrderEvidence(const QString& path, const QJsonObject& order,
                                       const std::optional<QJsonObject>& quote);

} // namespace yvn
