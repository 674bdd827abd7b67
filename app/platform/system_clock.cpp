/*
 * Scales Qt's millisecond clock to microseconds, so the resolution stays one millisecond.
 */
#include "platform/system_clock.h"

#include <QDateTime>

namespace yvn {

qint64 SystemClock::nowMicros() const {
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

} // namespace yvn
