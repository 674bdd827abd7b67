#pragma once

#include "app_export.h"
#include "base/request_errors.h"

namespace yvn {

// No position fix arrived within the time limit of a location lookup.
class YVN_APP_EXPORT PositionTimeout : public AppError {
public:
    PositionTimeout();
};

} // namespace yvn
