#pragma once

#include "app_export.h"
#include "chat/message_row.h"
#include "ui/keyed_rows.h"

#include <QList>
#include <QScrollArea>
#include <functional>
#include <utility>

class QVBoxLayout;

namespace yvn {

using JsonList = QList<QJsonObject>;

// The messages of the open conversation, oldest at the top. Rows are keyed by message id
// and reused: an appended message adds one row, a hidden one removes its row, nothing else
// is rebuilt. Rows are built lazily in batches as the user scrolls towards the end, so a
// long history opens at the cost of its first screenfuls.
class YVN_APP_EXPORT MessageListView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kBatch = 16;

    MessageListView(HomePageState& state, MessageRow::Moderate moderate,
                    std::function<bool(const QJsonObject&)> isOwn, QWidget* parent = nullptr);
    // Follows `messages` of conversation `conversationId`, then the `pending` bubbles (texts the
    // server has not stored yet, keyed by their client id); another conversation starts over.
    // The list is read in place (a copy would make every append copy it again), so it must
    // outlive the view or the next sync.
    void sync(qint64 conversationId, const JsonList& messages, JsonList pending = {});
    QList<MessageRow*> rows() const { return m_rows.rows(); }

private:
    // A stored message by its id, a pending one by its client id (and id 0).
    using RowKey = std::pair<qint64, QString>;

    void reconcile();
    qsizetype total() const { return m_messages ? m_messages->size() + m_pending.size() : 0; }
    void growIfNearEnd();

    HomePageState& m_state;
    MessageRow::Moderate m_moderate;
    std::function<bool(const QJsonObject&)> m_isOwn;
    QWidget* m_content;
    QVBoxLayout* m_column;
    qint64 m_conversation = -1;
    const JsonList* m_messages = nullptr;
    JsonList m_pending;
    qsizetype m_known = 0; // the list's size at the last sync
    int m_limit = kBatch;
    KeyedRows<MessageRow, RowKey> m_rows;
};

} // namespace yvn
