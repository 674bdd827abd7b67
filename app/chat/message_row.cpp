#include "chat/message_row.h"

#include "chat/chat_attachment_view.h"
#include "chat/chat_rules.h"
#include "ui/line_icon.h"
#include "ui/people_time.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// A bubble takes up to two thirds of the list's width: narrower, long messages become tall
// thin columns; wider, the eye loses the line.
constexpr int kBubbleShareNumerator = 2;
constexpr int kBubbleShareDenominator = 3;
constexpr int kBubblePadding = 11;

QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

QLabel* plainLabel(const QString& role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MessageRow::MessageRow(HomePageState& state, Moderate moderate, QWidget* parent)
    : QWidget(parent), m_state(state), m_moderate(std::move(moderate)) {
    setObjectName(QStringLiteral("messageRow"));
    // The row takes the list's width whatever its bubble asked for at a wider width; the
    // bubble then fits itself to the row (fitBubble), so the list never scrolls sideways.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_dayLine = plainLabel(QStringLiteral("messageDayLine"), this);
    m_dayLine->setAlignment(Qt::AlignCenter);
    m_dayLine->hide();
    column->addWidget(m_dayLine);
    m_line = new QHBoxLayout;
    column->addLayout(m_line);

    m_bubble = new QFrame(this);
    m_bubble->setObjectName(QStringLiteral("messageBubble"));
    m_bubbleColumn = new QVBoxLayout(m_bubble);
    m_bubbleColumn->setContentsMargins(kBubblePadding, kBubblePadding, kBubblePadding,
                                       kBubblePadding);
    m_bubbleColumn->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    // Colours and type sizes come from the list's one style sheet (messageListStyle):
    // a style sheet per bubble would cost more than the rest of the row.
    m_sender = plainLabel(QStringLiteral("messageSender"), m_bubble);
    m_menuButton = new QToolButton(m_bubble);
    m_menuButton->setObjectName(QStringLiteral("messageMenuButton"));
    m_menuButton->setIcon(lineIcon(LineIcon::DotsHorizontal, theme::kMutedText));
    m_menuButton->setIconSize(QSize(18, 18));
    m_menuButton->setToolTip(QStringLiteral("消息管理"));
    m_menuButton->setAccessibleName(QStringLiteral("消息管理"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_menuButton, &QToolButton::clicked, this, &MessageRow::showMenu);
    top->addWidget(m_sender, 1);
    top->addWidget(m_menuButton, 0, Qt::AlignRight);
    m_bubbleColumn->addLayout(top);

    m_footer = plainLabel(QStringLiteral("messageFooter"), m_bubble);
    m_bubbleColumn->addWidget(m_footer);
}

QMenu* MessageRow::menu() {
    // Made on first use: most messages are never moderated.
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("messageMenu"));
        const auto add = [this](const QString& text, const char* role, const char* action) {
            QAction* entry = m_menu->addAction(text);
            entry->setObjectName(QString::fromLatin1(role));
            connect(entry, &QAction::triggered, this,
                    [this, action] { m_moderate(m_message, QString::fromLatin1(action)); });
            return entry;
        };
        m_hide = add(QStringLiteral("仅从本设备隐藏"), "hideMessageAction", "hide");
        m_report = add(QStringLiteral("举报消息"), "reportMessageAction", "report");
        m_retry = add(QStringLiteral("重试"), "retryMessageAction", "retry");
        m_delete = add(QStringLiteral("删除"), "deletePendingMessageAction", "delete");
    }
    // A text the server does not hold yet can only be sent again (once it failed) or deleted;
    // only others' stored messages can be reported.
    const QString pending = pendingState();
    m_hide->setVisible(pending.isEmpty());
    m_report->setVisible(pending.isEmpty() && !m_own);
    m_retry->setVisible(pending == QLatin1String("failed"));
    m_delete->setVisible(pending == QLatin1String("failed"));
    return m_menu;
}

void MessageRow::setMessage(const QJsonObject& message, bool own, const QDateTime& now) {
    if (m_filled && own == m_own && message == m_message) {
        if (m_shownOn != now.date())
            updateFooter(now);
        return;
    }
    const bool hasAttachment = message.value(QStringLiteral("attachment")).isObject();
    const bool rebuildContent =
        !m_filled || hasAttachment != m_hasAttachment ||
        (hasAttachment && message.value(QStringLiteral("attachment")) !=
                              m_message.value(QStringLiteral("attachment")));
    const bool ownChanged = !m_filled || own != m_own;
    m_message = message;
    m_own = own;
    m_hasAttachment = hasAttachment;
    m_filled = true;
    setProperty("messageId", message.value(QStringLiteral("id")).toInteger());
    setProperty("own", own);

    if (ownChanged) {
        // Own messages sit on the right in the light primary tint, others' on the left in white.
        while (m_line->count() > 0)
            delete m_line->takeAt(0);
        if (own)
            m_line->addStretch(1);
        m_line->addWidget(m_bubble);
        if (!own)
            m_line->addStretch(1);
        m_bubble->setProperty("own", own);
        if (m_bubble->isVisible()) {
            m_bubble->style()->unpolish(m_bubble);
            m_bubble->style()->polish(m_bubble);
        }
    }
    m_sender->setVisible(!own);
    m_senderName = own ? QString() : textOf(message.value(QStringLiteral("sender_name")));
    m_sender->setToolTip(m_senderName);

    if (rebuildContent) {
        delete m_content;
        if (hasAttachment) {
            m_content = chatAttachmentView(m_state, message, m_bubble);
        } else {
            auto* body = plainLabel(QStringLiteral("messageBody"), m_bubble);
            body->setWordWrap(true);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_content = body;
        }
        m_bubbleColumn->insertWidget(1, m_content);
    }
    if (!hasAttachment)
        static_cast<QLabel*>(m_content)->setText(textOf(message.value(QStringLiteral("body"))));
    fitBubble();

    m_day = dayOfServerTime(message.value(QStringLiteral("created_at")).toString(), now);
    updateFooter(now);
    m_menuButton->setVisible(pendingState() != QLatin1String("sending"));
}

QString MessageRow::pendingState() const {
    return m_message.value(QStringLiteral("pending")).toString();
}

void MessageRow::mouseReleaseEvent(QMouseEvent* event) {
    // "发送失败，点击重试": a click on the failed bubble sends it again.
    if (event->button() == Qt::LeftButton && pendingState() == QLatin1String("failed"))
        m_moderate(m_message, QStringLiteral("retry"));
    QWidget::mouseReleaseEvent(event);
}

void MessageRow::updateFooter(const QDateTime& now) {
    m_shownOn = now.date();
    const QString pending = pendingState();
    if (pending == QLatin1String("sending")) {
        m_footer->setText(QStringLiteral("发送中…"));
        return;
    }
    if (pending == QLatin1String("failed")) {
        m_footer->setText(QStringLiteral("发送失败，点击重试"));
        return;
    }
    QString footer = peopleTime(m_message.value(QStringLiteral("created_at")).toString(), now);
    if (m_own)
        footer +=
            QLatin1Char(' ') + deliveryLabel(m_message.value(QStringLiteral("delivery_status")));
    m_footer->setText(footer);
}

void MessageRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBubble();
}

void MessageRow::fitBubble() {
    const int widest = width() * kBubbleShareNumerator / kBubbleShareDenominator;
    m_bubble->setMaximumWidth(widest);
    // A wrapping label asks for a narrow width of its own; the text's natural width, up to
    // the bubble's, lets a bubble grow with its message before it wraps.
    if (auto* body = qobject_cast<QLabel*>(m_content)) {
        int natural = 0;
        for (const QString& line : body->text().split(QLatin1Char('\n')))
            natural = qMax(natural, body->fontMetrics().horizontalAdvance(line) + 1);
        body->setMinimumWidth(qMin(natural, qMax(0, widest - 2 * kBubblePadding)));
    }
    // The sender's name stays on its line beside the menu button, elided.
    const int nameRoom = widest - 2 * kBubblePadding - m_menuButton->sizeHint().width() - 4;
    m_sender->setText(
        m_sender->fontMetrics().elidedText(m_senderName, Qt::ElideRight, qMax(0, nameRoom)));
}

void MessageRow::setDayLine(const QString& text) {
    if (text == m_dayLine->text())
        return;
    m_dayLine->setText(text);
    m_dayLine->setVisible(!text.isEmpty());
}

QString MessageRow::dayLine() const {
    return m_dayLine->text();
}

void MessageRow::showMenu() {
    // popup(), not exec(): no nested event loop.
    menu()->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

} // namespace yvn
