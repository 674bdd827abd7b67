#pragma once

#include "app_export.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QJsonObject>
#include <functional>

class QLabel;
class QToolButton;

namespace yvn {

class ElidedLabel;

// One conversation of the "消息" list: avatar, peer, preview, unread badge and, for
// institution owners, "分派客服". A tap opens it; a long press assigns (owners).
class YVN_APP_EXPORT ConversationCard : public QFrame {
    Q_OBJECT
public:
    ConversationCard(std::function<void(const QJsonObject&)> open,
                     std::function<void(const QJsonObject&)> assign, QWidget* parent = nullptr);
    void setConversation(const QJsonObject& conversation, bool owner);
    const QJsonObject& conversation() const { return m_conversation; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(const QJsonObject&)> m_open;
    std::function<void(const QJsonObject&)> m_assign;
    QJsonObject m_conversation;
    bool m_owner = false;
    QElapsedTimer m_pressed;
    ElidedLabel* m_title;
    ElidedLabel* m_preview;
    QLabel* m_time;
    QLabel* m_badge;
    QToolButton* m_assignButton;
};

} // namespace yvn
