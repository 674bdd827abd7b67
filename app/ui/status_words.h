#pragma once

#include "app_export.h"

#include <QString>

namespace yvn {

// The state sets a server reports and a page shows; the same value can mean different things
// in different sets ("pending" is 审核中 for a review, 待接单 for an order, 待确认 for a request).
enum class StatusSet {
    Review,         // an institution's qualification, a service's listing review
    Order,          // an order's stage
    OrderRequest,   // a delivery or cancellation request on an order
    PrivacyRequest, // a personal-data request
    Report,         // a complaint and its appeal
};

// The Chinese word for a server status value; a value outside its set shows "未知状态", never
// the raw English text.
YVN_APP_EXPORT QString statusWord(StatusSet set, const QString& value);

} // namespace yvn
