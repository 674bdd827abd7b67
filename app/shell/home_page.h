#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace yvn {

class HomePageState;
class NoticeBar;
class Session;

// The only page of the application: the loading screen, the login page or the page
// frame, chosen from the state whenever it changes. Each refreshes itself in place; the
// frame with its pages belongs to one session and is built anew for the next.
class YVN_APP_EXPORT HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;
    HomePageState* state() const { return m_state; }
    NoticeBar* noticeBar() const { return m_notice; }

protected:
    // Hands a notice still showing on a dialog that closes over to this page's bar.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // The session is over: its frame and the dialogs opened over the window go.
    void endSession();
    void dropFrame();
    // Shows a notice on the window the user is looking at: the topmost page or dialog over
    // this one, else this page's own bar.
    void showNotice(const QString& text, int milliseconds);

    HomePageState* m_state;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_login = nullptr;
    QWidget* m_frame = nullptr;
    // The session the frame was built for; null once that session is gone.
    QPointer<Session> m_frameSession;
    NoticeBar* m_notice;
    QPointer<NoticeBar> m_lastNotice;
    int m_lastNoticeMs = 4000;
};

} // namespace yvn
