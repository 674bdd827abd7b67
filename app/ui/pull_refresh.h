#pragma once

#include "app_export.h"

#include "ui/overscroll_gesture.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QScrollArea;

namespace yvn {

// Pull-to-refresh on the desktop: a deliberate push past the top of the page (see
// OverscrollGesture) or F5 runs the refresh, at most once per second. Ordinary wheel and
// touchpad scrolling never does.
class YVN_APP_EXPORT PullRefresh : public QObject {
    Q_OBJECT
public:
    PullRefresh(QScrollArea* area, std::function<void()> refresh);
    // What F5 does (the frame sends it to the list of the page shown): the same as a pull.
    void refreshNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trigger();

    QScrollArea* m_area;
    std::function<void()> m_refresh;
    QElapsedTimer m_last;
    OverscrollGesture m_gesture;
};

} // namespace yvn
