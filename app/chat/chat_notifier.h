#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QWidget;

namespace yvn {

class HomePageState;

// The tray icon with the unread count, and the desktop notice for a peer's new message
// while the window is not focused (with a taskbar flash). Where the desktop has no tray,
// the notice is skipped and only the flash remains.
class YVN_APP_EXPORT ChatNotifier : public QObject {
    Q_OBJECT
public:
    ChatNotifier(HomePageState& state, QWidget* page);
    QSystemTrayIcon* tray() const { return m_tray; }
    QString toolTip() const { return m_toolTip; }
    // What clicking the notice does: raise the window on that conversation.
    void openNotified();

signals:
    // A notice was raised (title = peer name, text = the first line of the message).
    void notified(const QString& title, const QString& text, qint64 conversationId);

private:
    void refresh();
    void onPeerMessage(const QJsonObject& message);

    HomePageState& m_state;
    QPointer<QWidget> m_page;
    QSystemTrayIcon* m_tray = nullptr;
    QString m_toolTip;
};

} // namespace yvn
