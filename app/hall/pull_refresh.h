#pragma once

#include "app_export.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QScrollArea;

namespace yvn {

// Pull-to-refresh on the desktop: scrolling up past the top of the page (wheel) or F5
// runs the refresh, at most once per second.
class YVN_APP_EXPORT PullRefresh : public QObject {
    Q_OBJECT
public:
    PullRefresh(QScrollArea* area, std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trigger();

    QScrollArea* m_area;
    std::function<void()> m_refresh;
    QElapsedTimer m_last;
};

} // namespace yvn
