#pragma once

#include <QtGlobal>

namespace yvn {

// Wall-clock time in microseconds since the Unix epoch; tests substitute their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMicros() const = 0;
};

class SystemClock : public Clock {
public:
    qint64 nowMicros() const override;
};

} // namespace yvn
