#pragma once

#include <QObject>
#include <functional>

namespace yvn::host {

// Calls back once, from the event loop, after the watched widget has painted for the
// first time; then removes itself.
class FirstFrameWatcher : public QObject {
    Q_OBJECT
public:
    FirstFrameWatcher(QWidget* widget, std::function<void()> onFirstFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onFirstFrame;
    bool m_seen = false;
};

} // namespace yvn::host
