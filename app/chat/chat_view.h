#pragma once

#include "app_export.h"

#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace yvn {

class ElidedLabel;

class ComposerEdit;
class HomePageState;
class MessageListView;

// The open conversation: quotes entry, header with back and "会话管理", the messages and the
// composer. Built once; it follows the state in place.
class YVN_APP_EXPORT ChatView : public QWidget {
    Q_OBJECT
public:
    explicit ChatView(HomePageState& state, QWidget* parent = nullptr);
    MessageListView* messageList() const { return m_list; }
    QMenu* conversationMenu() const { return m_conversationMenu; }

private:
    void refresh();

    HomePageState& m_state;
    ElidedLabel* m_title;
    QMenu* m_conversationMenu;
    QLabel* m_empty;
    MessageListView* m_list;
    QList<QToolButton*> m_attachmentButtons;
    QProgressBar* m_spinner;
    ComposerEdit* m_composer;
};

} // namespace yvn
