/*
 * Shows one quote and decides which actions the user gets on it. The constructor creates the
 * labels and buttons without content and wires each button to a member of Actions; setQuote() then
 * supplies the quote and the actions and works out texts, visibility and enabled states from them.
 * It has to be called before the row shows anything useful, and again on each refresh. A click
 * reads m_quote and m_actions as they are at that moment, so the connections made in the
 * constructor stay valid for whatever setQuote() stored last.
 */
#include "trade/quote_row.h"

#include "trade/trade_look.h"
#include "trade/trade_rules.h"
#include "ui/elided_label.h"
#include "ui/people_time.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

namespace {

// Amounts, revisions and ids may arrive as strings or numbers. A string is kept as written, so
// "12.50" keeps its final zero; a number is converted through QVariant, since toString() would
// give an empty text for it.
QString textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// Sets text and tone together, so a reused chip can't keep the accent tone next to the waiting
// text.
void setChip(QLabel* chip, bool done, const QString& doneText, const QString& waitingText) {
    chip->setText(done ? doneText : waitingText);
    setTone(chip, done ? Tone::Accent : Tone::Muted);
}

} // namespace

QuoteRow::QuoteRow(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("quoteRow"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    m_title = textLabel({}, this, QStringLiteral("quoteTitle"), theme::TextStyle::TitleMedium);
    setSemiBold(m_title);
    m_amount = textLabel({}, this, QStringLiteral("quoteAmount"));
    m_expires = textLabel({}, this, QStringLiteral("quoteExpires"), theme::TextStyle::BodySmall);
    m_unavailable = textLabel({}, this, QStringLiteral("quoteUnavailable"),
                              theme::TextStyle::BodySmall, Tone::Error);
    // "institution → customer" on one elided line, however long the names.
    m_parties = new ElidedLabel({}, 1, this);
    m_parties->setObjectName(QStringLiteral("quoteParties"));
    theme::setTextStyle(m_parties, theme::TextStyle::BodySmall);
    m_parties->setColor(theme::kMutedText);
    // At most two lines, the second cut with an ellipsis; the tooltip holds the whole text.
    m_content = new ElidedLabel({}, 2, this);
    m_content->setObjectName(QStringLiteral("quoteContent"));
    theme::setTextStyle(m_content, theme::TextStyle::BodyMedium);
    for (QLabel* label : {m_title, m_amount, m_expires, m_unavailable})
        column->addWidget(label);
    column->addWidget(m_parties);
    column->addWidget(m_content);
    auto* chips = new QHBoxLayout;
    m_providerChip = textLabel({}, this, QStringLiteral("providerConfirmChip"),
                               theme::TextStyle::BodySmall, Tone::Muted, false);
    m_customerChip = textLabel({}, this, QStringLiteral("customerConfirmChip"),
                               theme::TextStyle::BodySmall, Tone::Muted, false);
    chips->addWidget(m_providerChip);
    chips->addWidget(m_customerChip);
    chips->addStretch(1);
    column->addLayout(chips);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    m_history = button(QStringLiteral("完整内容与记录"), QStringLiteral("quoteHistoryButton"), this,
                       ButtonKind::Text);
    m_confirm = button(QStringLiteral("确认内容和金额"), QStringLiteral("quoteConfirmButton"), this,
                       ButtonKind::Outlined);
    m_edit = button(QStringLiteral("修改报价"), QStringLiteral("quoteEditButton"), this,
                    ButtonKind::Text);
    m_order = button(QStringLiteral("双方确认后下单"), QStringLiteral("quotePlaceOrderButton"),
                     this, ButtonKind::Filled);
    m_withdraw = button(QStringLiteral("撤回报价"), QStringLiteral("quoteWithdrawButton"), this,
                        ButtonKind::Text);
    m_ordered = textLabel({}, this, QStringLiteral("quoteOrderedText"), theme::TextStyle::BodySmall,
                          Tone::Muted, false);
    // The casts give the braced list a single element type: the compiler can't deduce one from a
    // mix of QPushButton* and QLabel*.
    for (QWidget* widget : {static_cast<QWidget*>(m_history), static_cast<QWidget*>(m_confirm),
                            static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_order),
                            static_cast<QWidget*>(m_withdraw), static_cast<QWidget*>(m_ordered)})
        actions->addWidget(widget);
    actions->addStretch(1);
    column->addLayout(actions);

    // Takes a pointer to a member of Actions rather than the callback itself. The callbacks are
    // still empty when the constructor runs, and setQuote() replaces them later, so the member is
    // looked up at each click. An empty one makes the click do nothing.
    const auto wire = [this](QPushButton* pushed,
                             std::function<void(const QJsonObject&)> Actions::*callback) {
        connect(pushed, &QPushButton::clicked, this, [this, callback] {
            // A copy: the action may refresh this row while it runs.
            const QJsonObject quote = m_quote;
            if (const auto& action = m_actions.*callback)
                action(quote);
        });
    };
    wire(m_history, &Actions::onHistory);
    wire(m_confirm, &Actions::onConfirm);
    wire(m_edit, &Actions::onEdit);
    wire(m_order, &Actions::onPlaceOrder);
    wire(m_withdraw, &Actions::onWithdraw);
}

// Sets each text and state anew, also the hidden ones, because the row is reused and would
// otherwise keep what an earlier revision of the quote left behind.
void QuoteRow::setQuote(const QJsonObject& quote, Actions actions) {
    m_quote = quote;
    m_actions = std::move(actions);
    const QString title = quote.value(QStringLiteral("service_title")).toString();
    m_title->setText(title.isEmpty() ? QStringLiteral("服务报价") : title);
    // An amount of 1200 in revision 2 reads "报价 ¥1200 · 第2版".
    m_amount->setText(QStringLiteral("报价 ¥") + textOf(quote.value(QStringLiteral("amount"))) +
                      QStringLiteral(" · 第") + textOf(quote.value(QStringLiteral("revision"))) +
                      QStringLiteral("版"));
    m_expires->setText(QStringLiteral("有效至：") +
                       (hasValue(quote, QStringLiteral("expires_at"))
                            ? peopleTime(quote.value(QStringLiteral("expires_at")))
                            : QStringLiteral("待填写")));
    // The reason line shows when its text isn't empty. The buttons below go by the quote's
    // "unavailable" flag instead, so the two are decided separately.
    const QString unavailable = quoteUnavailableLine(quote);
    m_unavailable->setText(unavailable);
    m_unavailable->setVisible(!unavailable.isEmpty());
    m_parties->setText(quote.value(QStringLiteral("provider_name")).toString() +
                       QStringLiteral(" → ") +
                       quote.value(QStringLiteral("customer_name")).toString());
    const QString content = quote.value(QStringLiteral("service_content")).toString();
    m_content->setText(content);
    // The label may cut the text after its second line, so the tooltip gets the uncut content.
    m_content->setToolTip(content);

    const bool providerConfirmed = hasValue(quote, QStringLiteral("provider_confirmed_at"));
    const bool customerConfirmed = hasValue(quote, QStringLiteral("customer_confirmed_at"));
    setChip(m_providerChip, providerConfirmed, QStringLiteral("机构已确认"),
            QStringLiteral("机构待确认"));
    setChip(m_customerChip, customerConfirmed, QStringLiteral("客户已确认"),
            QStringLiteral("客户待确认"));

    const bool ordered = hasValue(quote, QStringLiteral("order_id"));
    const bool withdrawn = hasValue(quote, QStringLiteral("withdrawn_at"));
    const bool unavailableNow = quote.value(QStringLiteral("unavailable")).toBool();
    // Each side confirms for itself. With just customer_confirmed_at set, the customer's confirm
    // button is disabled while the institution owner's stays enabled. A user who counts as both is
    // treated as the customer.
    const bool ownSideConfirmed = m_actions.isCustomer ? customerConfirmed : providerConfirmed;
    // An order ends all choices: once order_id is present, confirm, edit, order and withdraw are
    // hidden and the order number is shown. History stays. Confirm is hidden from a user who is
    // neither customer nor owner, and stays visible but disabled when that side has confirmed or
    // the quote is unavailable.
    m_confirm->setVisible(!ordered && (m_actions.isCustomer || m_actions.isOwner));
    m_confirm->setEnabled(!unavailableNow && !ownSideConfirmed);
    // Needs the callback as well as the role, since the host leaves onEdit empty when no
    // conversation is open. A withdrawn quote offers neither edit nor withdraw.
    m_edit->setVisible(!ordered && m_actions.isOwner && !withdrawn && bool(m_actions.onEdit));
    m_order->setVisible(!ordered && m_actions.isCustomer);
    // Goes by the quote's own "both_confirmed" flag, not by the two dates read above. A missing
    // flag reads as false and keeps the button disabled.
    m_order->setEnabled(quote.value(QStringLiteral("both_confirmed")).toBool() && !unavailableNow);
    m_withdraw->setVisible(!ordered && !withdrawn && m_actions.canWithdraw);
    m_ordered->setVisible(ordered);
    m_ordered->setText(QStringLiteral("已生成订单 #") +
                       textOf(quote.value(QStringLiteral("order_id"))));
}

} // namespace yvn
