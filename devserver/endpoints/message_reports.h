#pragma once

#include "router.h"

namespace yvn::dev {

// POST /reports for a chat message: `message_id`, `reason_code`, `description`. Order
// complaints share the route; the route's handler picks this one when the body names a
// message.
Reply messageReport(const ServerContext& context, const ApiRequest& request,
                    const QJsonObject& body);

} // namespace yvn::dev
