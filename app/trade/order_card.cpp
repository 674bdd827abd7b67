/*
 * Shows one order as a card: parties, amount, progress, foldable details, actions and open
 * requests. The constructor builds the lasting widgets once and connects them; setOrder then
 * stores the order and its context, fills in the texts and decides which buttons are visible.
 * Detail lines and request blocks vary in number, so they are thrown away and built anew from the
 * stored order. Clicks do no work of their own but call back through the context, and the card
 * changes only when setOrder brings a new order or view.
 */
#include "trade/order_card.h"

#include "trade/trade_look.h"
#include "trade/trade_rules.h"
#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/people_time.h"
#include "ui/status_words.h"
#include "ui/wrapping_row_layout.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

namespace {

// Lets a price or number arrive as text or as a JSON number: "99.50" stays as it is, 120 becomes
// "120", and null or missing gives an empty string.
QString textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// Empties a column so that it can be filled again. The layout gives up each item through takeAt,
// so the item has to be deleted here, separately from its widget.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Hidden now: until it is deleted it would still be drawn where it was.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deleted later rather than now, because the rebuild may have been started by a click
            // on a button inside this very widget, whose signal is still being delivered.
            widget->deleteLater();
        }
        delete item;
    }
}

// Adds a freshly built widget to a card's column and shows it now. Added to a shown layout,
// it would show itself only on a later turn of the event loop: the card would grow once more
// after its new buttons already existed, moving them from where they were first placed.
void showIn(QVBoxLayout* layout, QWidget* widget) {
    layout->addWidget(widget);
    widget->show();
}

// One step of the progress bar, painted by itself: a palette colour would be replaced by
// the application's style sheet when the card is polished, and every step looked alike.
class StepBar : public QWidget {
public:
    // The fixed height leaves only the width to the layout, so the steps share the row evenly.
    explicit StepBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("orderProgressStep"));
        setFixedHeight(4);
    }
    void setReached(bool reached) {
        // Spares a repaint on refreshes that leave this step as it was.
        if (reached == m_reached)
            return;
        m_reached = reached;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_reached ? theme::kPrimary : theme::kFieldBorder);
        // A radius of 2 on a height of 4 makes the ends fully round.
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    bool m_reached = false;
};

} // namespace

// Builds every lasting part with empty texts; the card means nothing until setOrder has run. The
// order in which parts join the column is their order on screen.
OrderCard::OrderCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("orderCard"));
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);

    auto* partyRow = new QHBoxLayout;
    // One line: a long name is elided rather than widening the card.
    m_party = new ElidedLabel({}, 1, this);
    m_party->setObjectName(QStringLiteral("orderParty"));
    theme::setTextStyle(m_party, theme::TextStyle::BodySmall);
    m_party->setColor(theme::kMutedText);
    m_status = textLabel({}, this, QStringLiteral("orderStatusLabel"), theme::TextStyle::BodySmall,
                         Tone::Accent, false);
    setSemiBold(m_status);
    // The stretch of 1 gives the party the spare width and keeps the status at its natural size on
    // the right.
    partyRow->addWidget(m_party, 1);
    partyRow->addWidget(m_status);
    column->addLayout(partyRow);

    auto* titleRow = new QHBoxLayout;
    m_title =
        textLabel({}, this, QStringLiteral("orderServiceTitle"), theme::TextStyle::TitleMedium);
    setSemiBold(m_title);
    m_amount = textLabel({}, this, QStringLiteral("orderAmount"), theme::TextStyle::TitleMedium,
                         Tone::Normal, false);
    setSemiBold(m_amount);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_amount);
    column->addLayout(titleRow);

    m_steps = new QWidget(this);
    m_steps->setObjectName(QStringLiteral("orderProgressSteps"));
    auto* steps = new QHBoxLayout(m_steps);
    steps->setContentsMargins(0, 0, 0, 0);
    // Only the first four statuses get a bar. They are appended in status order, because setOrder
    // compares a bar's index with the order's step.
    for (const QString& status : orderStatuses().mid(0, 4)) {
        auto* step = new QVBoxLayout;
        auto* bar = new StepBar(m_steps);
        step->addWidget(bar);
        step->addWidget(textLabel(statusWord(StatusSet::Order, status), m_steps, {},
                                  theme::TextStyle::BodySmall, Tone::Muted, false),
                        0, Qt::AlignHCenter);
        steps->addLayout(step, 1);
        m_stepBars.append(bar);
    }
    column->addWidget(m_steps);

    m_fold = new QToolButton(this);
    m_fold->setObjectName(QStringLiteral("orderDetailsFold"));
    m_fold->setCheckable(true);
    m_fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fold->setArrowType(Qt::RightArrow);
    theme::setTextStyle(m_fold, theme::TextStyle::BodySmall);
    column->addWidget(m_fold);
    m_created = textLabel({}, this, QStringLiteral("orderCreated"), theme::TextStyle::BodySmall,
                          Tone::Muted, false);
    column->addWidget(m_created);
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("orderDetails"));
    m_detailLines = new QVBoxLayout(m_details);
    m_detailLines->setContentsMargins(12, 0, 0, 0);
    // Starts hidden to match the unchecked fold, as toggled is not emitted for the initial state.
    m_details->hide();
    column->addWidget(m_details);
    // The fold alone opens and closes the details. setOrder leaves it as it is, so details the
    // user has opened stay open when the card is refreshed.
    connect(m_fold, &QToolButton::toggled, this, [this](bool open) {
        m_fold->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_details->setVisible(open);
    });

    // The actions wrap onto a second line in a narrow window rather than widening the card
    // past the list.
    auto* actions = new WrappingRowLayout(nullptr, 8, 4);
    m_contact = button({}, QStringLiteral("orderContactButton"), this, ButtonKind::Text);
    m_contact->setIcon(lineIcon(LineIcon::ChatBubble, theme::kPrimary));
    m_assign = button(QStringLiteral("分派客服"), QStringLiteral("orderAssignButton"), this,
                      ButtonKind::Text);
    m_report = button(QStringLiteral("投诉订单"), QStringLiteral("orderReportButton"), this,
                      ButtonKind::Text);
    m_requestCancel = button(QStringLiteral("申请协商取消"),
                             QStringLiteral("orderRequestCancelButton"), this, ButtonKind::Text);
    m_export = button(QStringLiteral("导出凭证"), QStringLiteral("orderExportButton"), this,
                      ButtonKind::Text);
    for (QPushButton* each : {m_contact, m_assign, m_report, m_requestCancel, m_export})
        actions->addWidget(each);
    column->addLayout(actions);

    m_requests = new QWidget(this);
    m_requestLines = new QVBoxLayout(m_requests);
    m_requestLines->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_requests);

    // One button serves every next step; setOrder gives it its text and keeps the status it leads
    // to in m_mainTarget.
    m_main = button({}, QStringLiteral("orderMainAction"), this, ButtonKind::Outlined);
    column->addWidget(m_main, 0, Qt::AlignRight);

    // The name is read at the click from the same fields that setOrder uses to decide whether the
    // button is visible.
    connect(m_contact, &QPushButton::clicked, this, [this] {
        const QString user =
            m_context.providerView
                ? m_order.value(QStringLiteral("customer"))[QStringLiteral("username")].toString()
                : m_order.value(QStringLiteral("service"))[QStringLiteral("provider_username")]
                      .toString();
        if (m_context.onContact)
            m_context.onContact(user);
    });
    // Connects a button to one callback of the context, named by a pointer to member. The callback
    // is looked up at the click, so one replaced by a later setOrder is used without connecting
    // again.
    const auto wire = [this](QPushButton* pushed,
                             std::function<void(const QJsonObject&)> Context::*callback) {
        connect(pushed, &QPushButton::clicked, this, [this, callback] {
            // A copy, so the callback's argument stays the same even if the callback leads to
            // setOrder and replaces m_order.
            const QJsonObject order = m_order;
            if (const auto& action = m_context.*callback)
                action(order);
        });
    };
    wire(m_assign, &Context::onAssignStaff);
    wire(m_report, &Context::onReport);
    wire(m_export, &Context::onExport);
    wire(m_requestCancel, &Context::onRequestCancel);
    connect(m_main, &QPushButton::clicked, this, [this] {
        // Order and target are copied together, so that the callback gets a matching pair even if
        // the card is filled again meanwhile.
        const QJsonObject order = m_order;
        const QString target = m_mainTarget;
        if (!target.isEmpty() && m_context.onChangeStatus)
            m_context.onChangeStatus(order, target);
    });
}

// Fills the card for an order and a view of it. Callbacks cannot be compared with each other, so
// for the optional buttons only the presence of a callback is compared: that is what decides their
// visibility. A new field of the context that affects what is shown must join this comparison, or
// the card will keep its old look.
void OrderCard::setOrder(const QJsonObject& order, Context context) {
    // Every refresh of the panel passes every card; one whose order and view are unchanged
    // only takes the fresh callbacks.
    const bool unchanged =
        m_filled && m_order == order && m_context.providerView == context.providerView &&
        m_context.canAct == context.canAct && m_context.currentUserId == context.currentUserId &&
        bool(m_context.onAssignStaff) == bool(context.onAssignStaff) &&
        bool(m_context.onReport) == bool(context.onReport) &&
        bool(m_context.onExport) == bool(context.onExport);
    // Must follow the comparison, which needs the old context. The parameter is moved from here
    // on, so the code below reads m_context.
    m_context = std::move(context);
    if (unchanged)
        return;
    // Without this flag a first call with an empty order and a default context would look
    // unchanged and leave the texts blank.
    m_filled = true;
    // Stored before the rebuild methods run, as they read m_order and not the parameter.
    m_order = order;
    const QJsonObject service = order.value(QStringLiteral("service")).toObject();
    const QJsonObject customer = order.value(QStringLiteral("customer")).toObject();
    const QString status = order.value(QStringLiteral("status")).toString();
    const bool providerView = m_context.providerView;

    m_party->setText(providerView ? customer.value(QStringLiteral("display_name")).toString()
                                  : service.value(QStringLiteral("provider_name")).toString());
    m_status->setText(statusWord(StatusSet::Order, status));
    m_title->setText(service.value(QStringLiteral("title")).toString());
    // Only an explicit false hides the price behind the notice; when the field is missing the
    // price is shown as usual.
    const bool unconfirmed = order.value(QStringLiteral("amount_confirmed")) == QJsonValue(false);
    m_amount->setText(unconfirmed
                          ? QStringLiteral("金额确认依据未记录")
                          : QStringLiteral("¥") + textOf(order.value(QStringLiteral("price"))));

    // The number of steps reached. At 2 the bars with index 0 and 1 are lit and the others stay
    // grey; at 0 or below the whole row is hidden, as the status has no place on the line.
    const int step = orderStatusStep(status);
    m_steps->setVisible(step > 0);
    // The bars differ only in colour, so the progress is also given in words for screen readers.
    m_steps->setAccessibleName(QStringLiteral("当前交易进度：") +
                               statusWord(StatusSet::Order, status));
    // The cast holds because the constructor appends nothing but StepBars to this list.
    for (int i = 0; i < m_stepBars.size(); ++i)
        static_cast<StepBar*>(m_stepBars[i])->setReached(i < step);

    m_fold->setText(QStringLiteral("订单号 ") + textOf(order.value(QStringLiteral("order_no"))));
    m_fold->setAccessibleName(m_fold->text());
    m_created->setText(QStringLiteral("创建 ") +
                       peopleTime(order.value(QStringLiteral("created_at"))));
    rebuildDetails();

    const QString contactUser = providerView
                                    ? customer.value(QStringLiteral("username")).toString()
                                    : service.value(QStringLiteral("provider_username")).toString();
    m_contact->setText(providerView ? QStringLiteral("联系客户") : QStringLiteral("联系机构"));
    m_contact->setAccessibleName(m_contact->text());
    // With no user name there is nobody to open a conversation with.
    m_contact->setVisible(!contactUser.isEmpty());
    m_assign->setVisible(bool(m_context.onAssignStaff));
    m_report->setVisible(bool(m_context.onReport));
    m_export->setVisible(bool(m_context.onExport));
    // Either side may ask to cancel once work is agreed. A pending order is left out: the customer
    // cancels it directly with the main button.
    m_requestCancel->setVisible(m_context.canAct && (status == QStringLiteral("accepted") ||
                                                     status == QStringLiteral("processing")));
    rebuildRequests();

    // Only the institution moves an order on; the customer may cancel it while it waits.
    const QString next = providerView && m_context.canAct ? nextOrderStatus(status) : QString();
    // Cleared first, so that an order with no further step does not keep the target of its former
    // status.
    m_mainTarget.clear();
    if (m_context.canAct && !next.isEmpty()) {
        m_mainTarget = next;
        // Any next status other than "accepted" or "processing" gets the delivery label.
        m_main->setText(next == QStringLiteral("accepted")     ? QStringLiteral("接单")
                        : next == QStringLiteral("processing") ? QStringLiteral("开始服务")
                                                               : QStringLiteral("提交交付"));
    } else if (m_context.canAct && !providerView && status == QStringLiteral("pending")) {
        // The customer's only main action. On a pending order this status cancels at once instead
        // of raising a request.
        m_mainTarget = QStringLiteral("cancelled");
        m_main->setText(QStringLiteral("取消订单"));
    }
    m_main->setAccessibleName(m_main->text());
    // An empty target both hides the button and makes its click handler do nothing.
    m_main->setVisible(!m_mainTarget.isEmpty());
}

// Builds the lines under the fold from m_order. They are built even while the fold is closed, so
// opening it only has to show them.
void OrderCard::rebuildDetails() {
    clearLayout(m_detailLines);
    const auto line = [this](const QString& text, Tone tone = Tone::Normal) {
        showIn(m_detailLines, textLabel(text, m_details, QStringLiteral("orderDetailLine"),
                                        theme::TextStyle::BodySmall, tone));
    };
    // The service title is repeated here as the first line of the details.
    line(m_order.value(QStringLiteral("service"))[QStringLiteral("title")].toString());
    const QString content = m_order.value(QStringLiteral("agreed_content")).toString();
    if (!content.isEmpty())
        line(QStringLiteral("已确认内容：") + content);
    const QString scope = m_order.value(QStringLiteral("agreed_scope")).toString();
    if (!scope.isEmpty())
        line(QStringLiteral("已确认范围：") + scope);
    // The amount row shows only a notice in this case, so the recorded price is given here, marked
    // as unconfirmed.
    if (m_order.value(QStringLiteral("amount_confirmed")) == QJsonValue(false))
        line(QStringLiteral("原订单金额记录：¥") + textOf(m_order.value(QStringLiteral("price"))) +
             QStringLiteral("（未记录双方确认依据）"));
    // One muted line per status change, in the order the server lists them: new status, time, then
    // who made the change.
    for (const QJsonValue entry : m_order.value(QStringLiteral("events")).toArray()) {
        const QJsonObject event = entry.toObject();
        line(statusWord(StatusSet::Order, event.value(QStringLiteral("to_status")).toString()) +
                 QStringLiteral(" · ") + peopleTime(event.value(QStringLiteral("changed_at"))) +
                 QLatin1Char(' ') + event.value(QStringLiteral("actor_name")).toString(),
             Tone::Muted);
    }
}

// Builds a block for each request on the order, with buttons where this user may decide it. Reads
// both m_order and m_context, so setOrder must have stored them before.
void OrderCard::rebuildRequests() {
    clearLayout(m_requestLines);
    const QJsonArray requests = m_order.value(QStringLiteral("requests")).toArray();
    for (const QJsonValue entry : requests) {
        const QJsonObject request = entry.toObject();
        const QString kind = request.value(QStringLiteral("kind")).toString();
        const QString status = request.value(QStringLiteral("status")).toString();
        auto* block = new QFrame(m_requests);
        block->setObjectName(QStringLiteral("orderRequestBlock"));
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(8, 4, 8, 4);
        auto* heading = textLabel(orderRequestKindLabel(kind) + QStringLiteral(" · ") +
                                      statusWord(StatusSet::OrderRequest, status),
                                  block, QStringLiteral("orderRequestTitle"));
        setSemiBold(heading);
        column->addWidget(heading);
        column->addWidget(textLabel(request.value(QStringLiteral("reason")).toString(), block,
                                    QStringLiteral("orderRequestReason"),
                                    theme::TextStyle::BodySmall, Tone::Muted));
        // Nobody decides on their own request: with user id 7 and actor_id 7 the block shows no
        // buttons. Without a current user id the request counts as someone else's.
        const bool raisedByMe =
            m_context.currentUserId &&
            request.value(QStringLiteral("actor_id")).toInteger() == *m_context.currentUserId;
        // A delivery is accepted by the customer only; a cancellation by the other side.
        if (status == QStringLiteral("pending") && !raisedByMe && m_context.canAct &&
            (!m_context.providerView || kind == QStringLiteral("cancel"))) {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            auto* accept = button(QStringLiteral("确认"), QStringLiteral("orderDecideAcceptButton"),
                                  block, ButtonKind::Filled);
            auto* reject =
                button(QStringLiteral("不接受"), QStringLiteral("orderDecideRejectButton"), block,
                       ButtonKind::Text);
            // The stretch before the buttons pushes them to the right, with the confirming one
            // last.
            row->addWidget(reject);
            row->addWidget(accept);
            column->addLayout(row);
            // The handlers keep their own copies of order and callback, so a decision that leads
            // to setOrder, and so to the removal of this block, still has valid data to work with.
            const QJsonObject order = m_order;
            const auto decide = m_context.onDecide;
            connect(accept, &QPushButton::clicked, block, [order, decide] {
                if (decide)
                    decide(order, true);
            });
            connect(reject, &QPushButton::clicked, block, [order, decide] {
                if (decide)
                    decide(order, false);
            });
        }
        // Shown only once it is complete, so the card takes on its new height in one step.
        showIn(m_requestLines, block);
    }
    // An empty container would still take up the column's spacing, so it is hidden when there are
    // no requests.
    m_requests->setVisible(!requests.isEmpty());
}

} // namespace yvn
