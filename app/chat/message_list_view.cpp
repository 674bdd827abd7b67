#include "chat/message_list_view.h"

#include "ui/people_time.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace yvn {

MessageListView::MessageListView(HomePageState& state, MessageRow::Moderate moderate,
                                 std::function<bool(const QJsonObject&)> isOwn, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_moderate(std::move(moderate)),
      m_isOwn(std::move(isOwn)) {
    setObjectName(QStringLiteral("messageList"));
    setAccessibleName(QStringLiteral("消息列表"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("messageListContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(5);
    m_column->addStretch(1);
    m_content->setStyleSheet(MessageRow::styleSheet());
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageListView::growIfNearEnd);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MessageListView::growIfNearEnd);
}

void MessageListView::sync(qint64 conversationId, const JsonList& messages, JsonList pending) {
    const qsizetype count = messages.size() + pending.size();
    if (conversationId != m_conversation) {
        for (MessageRow* row : std::as_const(m_rows))
            delete row;
        m_rows.clear();
        m_byId.clear();
        m_pendingRows.clear();
        m_conversation = conversationId;
        m_limit = kBatch;
        verticalScrollBar()->setValue(0);
    } else if (m_rows.size() == m_known && count > m_known) {
        // Everything was built: new messages at the end get their rows at once, up to one
        // batch; a whole history arriving on an empty page grows with scrolling like any other.
        m_limit = qMax(m_limit, int(qMin(count, m_rows.size() + kBatch)));
    }
    m_messages = &messages;
    m_pending = std::move(pending);
    m_known = count;
    reconcile();
}

void MessageListView::reconcile() {
    if (!m_messages)
        return;
    const int target = int(qMin(qsizetype(m_limit), total()));
    QList<MessageRow*> next;
    next.reserve(target);
    QHash<qint64, MessageRow*> byId;
    byId.reserve(target);
    QHash<QString, MessageRow*> pendingRows;
    // A day line stands above the first message of each day; read against one "now" so a
    // sync across midnight cannot name two days "今天".
    const QDateTime now = localNow();
    std::optional<QDate> previousDay;
    for (int i = 0; i < target; ++i) {
        const bool pending = i >= m_messages->size();
        const QJsonObject& message =
            pending ? m_pending.at(i - m_messages->size()) : m_messages->at(i);
        const qint64 id = message.value(QStringLiteral("id")).toInteger();
        const QString clientId = message.value(QStringLiteral("client_message_id")).toString();
        MessageRow* row = pending ? m_pendingRows.take(clientId) : m_byId.take(id);
        if (!row)
            row = new MessageRow(m_state, m_moderate, m_content);
        row->setMessage(message, m_isOwn(message), now);
        const std::optional<QDate> day = row->day();
        row->setDayLine(day && day != previousDay ? peopleDay(*day, now.date()) : QString());
        if (day)
            previousDay = day;
        next.append(row);
        if (pending)
            pendingRows.insert(clientId, row);
        else
            byId.insert(id, row);
    }
    for (MessageRow* gone : std::as_const(m_byId))
        delete gone;
    for (MessageRow* gone : std::as_const(m_pendingRows))
        delete gone;
    // Rows keep their places; only rows out of place (new ones, in practice) are moved.
    for (int i = 0; i < next.size(); ++i) {
        QLayoutItem* item = m_column->itemAt(i);
        if (item && item->widget() == next[i])
            continue;
        m_column->removeWidget(next[i]);
        m_column->insertWidget(i, next[i]);
        next[i]->show();
    }
    m_rows = next;
    m_byId = byId;
    m_pendingRows = pendingRows;
}

void MessageListView::growIfNearEnd() {
    if (!m_messages || m_rows.size() >= total())
        return;
    QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() - bar->value() > viewport()->height())
        return;
    m_limit += kBatch;
    reconcile();
}

} // namespace yvn
