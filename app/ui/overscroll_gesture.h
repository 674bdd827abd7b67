#pragma once

#include "app_export.h"

#include <QtGlobal>

namespace yvn {

// Tells a deliberate pull past the top of a list from ordinary scrolling. Only wheel-up
// that keeps pushing after the list has rested at the top counts: the tail of a fast
// scroll that reaches the top, touchpad momentum, or one stray notch on a page too short
// to scroll never does.
class YVN_APP_EXPORT OverscrollGesture {
public:
    // The list must have been still at the top this long before a push starts.
    static constexpr qint64 kRestMs = 400;
    // A pause this long between notches ends the push.
    static constexpr qint64 kGapMs = 600;
    // How far the push must go: three notches of an ordinary wheel.
    static constexpr int kPushDistance = 360;

    struct Step {
        qint64 timeMs; // the event's own time stamp
        int deltaUp;   // angle delta, positive towards the top
        bool momentum; // the system's coasting after the fingers left the touchpad
        bool atTop;    // the list was at its top when the event arrived
    };

    // True when this step completes a deliberate pull; the gesture then starts afresh.
    bool feed(const Step& step);

private:
    bool m_seen = false;
    qint64 m_lastMs = 0;
    bool m_pushing = false;
    int m_pushed = 0;
};

} // namespace yvn
