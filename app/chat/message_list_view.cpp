#include "chat/message_list_view.h"

#include "ui/people_time.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The stored messages and then the pending ones, read in place as one list.
struct ShownMessages {
    const JsonList& stored;
    const JsonList& pending;

    struct Iterator {
        const ShownMessages* list;
        qsizetype at;
        const QJsonObject& operator*() const {
            return at < list->stored.size() ? list->stored.at(at)
                                            : list->pending.at(at - list->stored.size());
        }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, stored.size() + pending.size()}; }
};

} // namespace

MessageListView::MessageListView(HomePageState& state, MessageRow::Moderate moderate,
                                 std::function<bool(const QJsonObject&)> isOwn, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_moderate(std::move(moderate)),
      m_isOwn(std::move(isOwn)), m_content(new QWidget), m_column(new QVBoxLayout(m_content)),
      m_rows(m_column) {
    setObjectName(QStringLiteral("messageList"));
    setAccessibleName(QStringLiteral("消息列表"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_content->setObjectName(QStringLiteral("messageListContent"));
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(5);
    m_column->addStretch(1);
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageListView::growIfNearEnd);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MessageListView::growIfNearEnd);
}

void MessageListView::sync(qint64 conversationId, const JsonList& messages, JsonList pending) {
    const qsizetype count = messages.size() + pending.size();
    if (conversationId != m_conversation) {
        m_rows.clear();
        m_conversation = conversationId;
        m_limit = kBatch;
        verticalScrollBar()->setValue(0);
    } else if (m_rows.read() == m_known && count > m_known) {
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
    // A day line stands above the first message of each day; read against one "now" so a
    // sync across midnight cannot name two days "今天".
    const QDateTime now = localNow();
    std::optional<QDate> previousDay;
    m_rows.sync(
        ShownMessages{*m_messages, m_pending},
        [this](const QJsonObject&) { return new MessageRow(m_state, m_moderate, m_content); },
        [&](MessageRow* row, const QJsonObject& message) {
            row->setMessage(message, m_isOwn(message), now);
            const std::optional<QDate> day = row->day();
            row->setDayLine(day && day != previousDay ? peopleDay(*day, now.date()) : QString());
            if (day)
                previousDay = day;
        },
        m_limit,
        [](const QJsonObject& message) {
            // A pending text has no id yet; once stored it is a new row under its id.
            if (message.contains(QStringLiteral("pending")))
                return RowKey{0, message.value(QStringLiteral("client_message_id")).toString()};
            return RowKey{KeyedRows<MessageRow>::idOf(message), QString()};
        });
}

void MessageListView::growIfNearEnd() {
    if (!m_messages || m_rows.read() >= total())
        return;
    QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() - bar->value() > viewport()->height())
        return;
    m_limit += kBatch;
    reconcile();
}

} // namespace yvn
