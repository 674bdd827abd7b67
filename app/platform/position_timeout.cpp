/*
 * Fixes the user-facing message of the timeout error handed to AppError.
 */
#include "platform/position_timeout.h"

namespace yvn {

PositionTimeout::PositionTimeout() : AppError(QStringLiteral("定位超时，请重试或手动选择城市。")) {}

} // namespace yvn
