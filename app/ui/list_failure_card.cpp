/*
 * Shows a list's load error with a retry button and, on request, a line saying that the results
 * below are older. Lists normally go through syncListFailure, which creates the card on the first
 * error, then updates, hides and shows that same card. The caller holds the card pointer between
 * calls and must start it at null.
 */
#include "ui/list_failure_card.h"

#include "ui/theme.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

ListFailureCard::ListFailureCard(const QString& message, std::function<void()> retry, bool stale,
                                 bool policy, QWidget* parent)
    : QFrame(parent), m_message(new QLabel(this)), m_retryButton(new QPushButton(this)),
      m_staleLine(new QLabel(staleText(), this)), m_retry(std::move(retry)), m_policy(policy) {
    setObjectName(QStringLiteral("listFailureCard"));
    setProperty("card", true);
    if (policy) {
        // The policy lists keep their own pale blue look, also for failures.
        theme::setRole(this, "policyFailure");
    }

    m_message->setObjectName(QStringLiteral("listFailureMessage"));
    m_message->setTextFormat(Qt::PlainText); // the server's error text
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setTextStyle(m_message, theme::TextStyle::BodyMedium);

    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->setText(QStringLiteral("重试"));
    m_retryButton->setAccessibleName(QStringLiteral("重试"));
    m_retryButton->setProperty("flat", true);
    m_retryButton->setCursor(Qt::PointingHandCursor);
    theme::setRole(m_retryButton, "retry");
    // The callback is looked up at the click, so setRetry takes effect without a new connection;
    // an empty one does nothing.
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        if (m_retry)
            m_retry();
    });

    m_staleLine->setObjectName(QStringLiteral("listFailureStale"));
    m_staleLine->setWordWrap(true);
    theme::setTextStyle(m_staleLine, theme::TextStyle::BodySmall);
    theme::setRole(m_staleLine, "muted");

    // The message wraps within the row; "重试" stays at its end.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_message, 1);
    row->addWidget(m_retryButton, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 12, 10);
    column->setSpacing(4);
    column->addLayout(row);
    column->addWidget(m_staleLine);

    setMessage(message);
    setStale(stale);
}

void ListFailureCard::setMessage(const QString& message) {
    m_message->setText(message);
    // Keeps screen readers in step with the visible text.
    setAccessibleName(message);
}

void ListFailureCard::setStale(bool stale) {
    m_stale = stale;
    m_staleLine->setVisible(stale);
}

QString ListFailureCard::message() const {
    return m_message->text();
}

QString ListFailureCard::staleText() {
    return QStringLiteral("以下为上次成功结果，当前筛选尚未刷新。");
}

void syncListFailure(ListFailureCard*& card, QBoxLayout* column, QWidget* anchor,
                     const std::optional<QString>& error, bool stale, std::function<void()> retry,
                     bool policy) {
    // The hidden card stays in the layout for the next error.
    if (!error) {
        if (card)
            card->hide();
        return;
    }
    if (!card) {
        // `retry` and `policy` are used only here; later calls change just the message and the
        // stale line.
        card = new ListFailureCard(*error, std::move(retry), stale, policy);
        // The layout gives the card its parent. For an anchor not in the column indexOf returns
        // -1, so the card goes to the top.
        column->insertWidget(column->indexOf(anchor) + 1, card);
    }
    card->setFailure(*error, stale);
    card->show();
}

} // namespace yvn
