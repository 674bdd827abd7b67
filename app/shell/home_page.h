#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace yvn {

class HomePageState;
class NoticeBar;

// The only page of the application: the loading screen, the login page or the page
// frame, chosen from the state whenever it changes. Each is built once and then
// refreshes itself in place.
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
    // Shows a notice on the window the user is looking at: the topmost page or dialog over
    // this one, else this page's own bar.
    void showNotice(const QString& text, int milliseconds);

    HomePageState* m_state;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_login = nullptr;
    QWidget* m_frame = nullptr;
    NoticeBar* m_notice;
    QPointer<NoticeBar> m_lastNotice;
    int m_lastNoticeMs = 4000;
};

} // namespace yvn
