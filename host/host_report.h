#pragma once

#include <QObject>

namespace yvn::host {

class HostWindow;

// Diagnostics for developers and the program's own tests, off unless asked for:
// YVN_HOST_REPORT=1 prints one line per window event on standard output
// ("yvn-host <event> key=value ..."); YVN_HOST_CLOSE_AFTER_MS=<n> closes the window through
// the window system n milliseconds after it was shown, as the close button does.
class HostReport : public QObject {
    Q_OBJECT
public:
    // Null when neither variable is set.
    static HostReport* attachIfRequested(HostWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HostReport(HostWindow* window, bool print, int closeAfterMs);
    void print(const QString& line) const;
    QString windowState() const;

    HostWindow* m_window;
    bool m_print;
    int m_closeAfterMs;
    int m_shown = 0;
    bool m_painted = false;
};

} // namespace yvn::host
