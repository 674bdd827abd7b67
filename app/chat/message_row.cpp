#include "chat/message_row.h"

#include "chat/chat_attachment_view.h"
#include "chat/chat_rules.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

constexpr int kMaxBubbleWidth = 520;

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
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(0, 0, 0, 0);

    m_bubble = new QFrame(this);
    m_bubble->setObjectName(QStringLiteral("messageBubble"));
    m_bubble->setMaximumWidth(kMaxBubbleWidth);
    m_bubbleColumn = new QVBoxLayout(m_bubble);
    m_bubbleColumn->setContentsMargins(11, 11, 11, 11);
    m_bubbleColumn->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_sender = plainLabel(QStringLiteral("messageSender"), m_bubble);
    m_sender->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11pt;").arg(theme::kMutedText.name()));
    m_menuButton = new QToolButton(m_bubble);
    m_menuButton->setObjectName(QStringLiteral("messageMenuButton"));
    m_menuButton->setText(QStringLiteral("⋯"));
    m_menuButton->setToolTip(QStringLiteral("消息管理"));
    m_menuButton->setAccessibleName(QStringLiteral("消息管理"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFixedSize(22, 22);
    connect(m_menuButton, &QToolButton::clicked, this, &MessageRow::showMenu);
    top->addWidget(m_sender, 1);
    top->addWidget(m_menuButton);
    m_bubbleColumn->addLayout(top);

    m_footer = plainLabel(QStringLiteral("messageFooter"), m_bubble);
    m_footer->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10pt;").arg(theme::kMutedText.name()));
    m_bubbleColumn->addWidget(m_footer);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("messageMenu"));
}

void MessageRow::setMessage(const QJsonObject& message, bool own) {
    if (m_filled && own == m_own && message == m_message)
        return;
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
        m_bubble->setStyleSheet(
            QStringLiteral("#messageBubble { background: %1; border-radius: 12px; }")
                .arg(own ? theme::kPrimaryContainer.name() : QStringLiteral("#FFFFFF")));
        m_menu->clear();
        QAction* hide = m_menu->addAction(QStringLiteral("仅从本设备隐藏"));
        hide->setObjectName(QStringLiteral("hideMessageAction"));
        connect(hide, &QAction::triggered, this, [this] { m_moderate(m_message, "hide"); });
        if (!own) {
            QAction* report = m_menu->addAction(QStringLiteral("举报消息"));
            report->setObjectName(QStringLiteral("reportMessageAction"));
            connect(report, &QAction::triggered, this, [this] { m_moderate(m_message, "report"); });
        }
    }
    m_sender->setVisible(!own);
    m_sender->setText(own ? QString() : textOf(message.value(QStringLiteral("sender_name"))));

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

    QString footer = textOf(message.value(QStringLiteral("created_at")));
    if (own)
        footer +=
            QLatin1Char(' ') + deliveryLabel(message.value(QStringLiteral("delivery_status")));
    m_footer->setText(footer);
}

void MessageRow::showMenu() {
    // popup(), not exec(): no nested event loop.
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

} // namespace yvn
