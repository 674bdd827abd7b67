#pragma once

#include "app_export.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class QToolButton;
class QVBoxLayout;

namespace yvn {

class HomePageState;

// One message as a bubble: sender, "消息管理" menu, content and the time with the delivery
// label. Reused for the same message id; `setMessage` updates it in place.
class YVN_APP_EXPORT MessageRow : public QWidget {
    Q_OBJECT
public:
    using Moderate = std::function<void(const QJsonObject& message, const QString& action)>;

    MessageRow(HomePageState& state, Moderate moderate, QWidget* parent = nullptr);
    // `now` dates the time line; a row shown yesterday reads its time again today.
    void setMessage(const QJsonObject& message, bool own, const QDateTime& now);
    // The centred day line above the bubble ("今天", "昨天", "12月14日"); empty hides it.
    void setDayLine(const QString& text);
    QString dayLine() const;
    const QJsonObject& message() const { return m_message; }
    // The local day the message was sent on, or nothing when its time is unreadable.
    std::optional<QDate> day() const { return m_day; }
    // The "消息管理" menu, made on first use.
    QMenu* menu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMenu();
    void fitBubble();
    void mouseReleaseEvent(QMouseEvent* event) override;
    // "sending" or "failed" for a bubble the server does not hold yet, else empty.
    QString pendingState() const;
    void updateFooter(const QDateTime& now);

    HomePageState& m_state;
    Moderate m_moderate;
    QJsonObject m_message;
    bool m_own = false;
    bool m_hasAttachment = false;
    bool m_filled = false;
    QDate m_shownOn;
    std::optional<QDate> m_day;
    QLabel* m_dayLine;
    QHBoxLayout* m_line;
    QFrame* m_bubble;
    QVBoxLayout* m_bubbleColumn;
    QLabel* m_sender;
    QString m_senderName;
    QToolButton* m_menuButton;
    QMenu* m_menu = nullptr;
    QAction* m_hide = nullptr;
    QAction* m_report = nullptr;
    QAction* m_retry = nullptr;
    QAction* m_delete = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_footer;
};

} // namespace yvn
