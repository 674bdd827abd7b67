#include "ui/overscroll_gesture.h"

namespace yvn {

bool OverscrollGesture::feed(const Step& step) {
    const qint64 sinceLast = m_seen ? step.timeMs - m_lastMs : kRestMs;
    m_seen = true;
    m_lastMs = step.timeMs;
    if (step.momentum || step.deltaUp <= 0 || !step.atTop) {
        // Movement or coasting: whatever push there was is over, and the list is not at rest.
        m_pushing = false;
        m_pushed = 0;
        return false;
    }
    if (m_pushing && sinceLast > kGapMs) {
        m_pushing = false;
        m_pushed = 0;
    }
    if (!m_pushing) {
        // A push starts only from rest; a notch right after others is the same scroll going
        // on, and it keeps the list "moving" for the next one.
        if (sinceLast < kRestMs)
            return false;
        m_pushing = true;
        m_pushed = 0;
    }
    m_pushed += step.deltaUp;
    if (m_pushed < kPushDistance)
        return false;
    m_pushing = false;
    m_pushed = 0;
    return true;
}

} // namespace yvn
