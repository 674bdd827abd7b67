#pragma once

#include "app_export.h"
#include "ui/keyed_rows.h"

#include <QScrollArea>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace yvn {

class ConversationCard;
class HomePageState;

// "消息": the user's conversations in the server's order, keyed by id so a refresh updates
// the cards in place. Built once; it follows the state.
class YVN_APP_EXPORT ConversationsView : public QScrollArea {
    Q_OBJECT
public:
    explicit ConversationsView(HomePageState& state, QWidget* parent = nullptr);
    QList<ConversationCard*> cards() const { return m_cards.rows(); }

private:
    void refresh();

    HomePageState& m_state;
    QVBoxLayout* m_column;
    QLabel* m_assignHint;
    QToolButton* m_contact;
    QLabel* m_empty;
    KeyedRows<ConversationCard> m_cards;
};

} // namespace yvn
