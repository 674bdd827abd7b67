/*
 * Lays out one quote's JSON as plain text labels, all in the constructor: first a fixed block of
 * terms and confirmations, then a heading and an optional snapshot text for each entry of
 * "events". The labels sit in a scroll area, so a long history scrolls while the close button
 * below stays in reach. No part of the quote is kept as a member, so an open dialog doesn't follow
 * later refreshes of the panel. Snapshots are turned into text by QuotePanel::_snapshot().
 */
#include "trade/quote_history_dialog.h"

#include "trade/quote_panel.h"
#include "trade/trade_look.h"
#include "trade/trade_rules.h"
#include "ui/people_time.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

using namespace trade;

namespace {

// toString() on a JSON number gives an empty string, so other types go through QVariant: the
// number 3 becomes "3", and null or a missing key becomes empty text.
QString textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

QString confirmedAt(const QJsonObject& quote, const QString& key) {
    return hasValue(quote, key) ? peopleTime(quote.value(key)) : QStringLiteral("待确认");
}

} // namespace

QuoteHistoryDialog::QuoteHistoryDialog(const QJsonObject& quote, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("quoteHistoryDialog"));
    setWindowTitle(QStringLiteral("报价与确认记录"));
    setModal(true);
    resize(520, 560);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(6);
    const QStringList lines{
        QStringLiteral("服务：") + quote.value(QStringLiteral("service_title")).toString(),
        QStringLiteral("内容：") + quote.value(QStringLiteral("service_content")).toString(),
        QStringLiteral("范围：") + quote.value(QStringLiteral("service_scope")).toString(),
        QStringLiteral("最终金额：¥") + textOf(quote.value(QStringLiteral("amount"))),
        QStringLiteral("机构确认：") + confirmedAt(quote, QStringLiteral("provider_confirmed_at")),
        QStringLiteral("客户确认：") + confirmedAt(quote, QStringLiteral("customer_confirmed_at")),
    };
    for (const QString& line : lines)
        column->addWidget(textLabel(line, body, QStringLiteral("quoteHistoryLine")));
    // A missing or non-array "events" reads as an empty array, which leaves just the block of
    // terms.
    for (const QJsonValue entry : quote.value(QStringLiteral("events")).toArray()) {
        const QJsonObject event = entry.toObject();
        auto* heading = textLabel(
            event.value(QStringLiteral("actor_name")).toString() + QStringLiteral(" · ") +
                quoteActionLabel(event.value(QStringLiteral("action")).toString()) +
                QStringLiteral(" · 第") + textOf(event.value(QStringLiteral("revision"))) +
                QStringLiteral("版 · ") + peopleTime(event.value(QStringLiteral("created_at"))),
            body, QStringLiteral("quoteEventLine"));
        setSemiBold(heading);
        column->addWidget(heading);
        // Tests for the key, not its value: an entry whose snapshot is null still gets a label,
        // with whatever text _snapshot() makes of null.
        if (event.contains(QStringLiteral("snapshot_json")))
            column->addWidget(textLabel(
                QuotePanel::_snapshot(event.value(QStringLiteral("snapshot_json"))), body,
                QStringLiteral("quoteSnapshotText"), theme::TextStyle::BodySmall, Tone::Muted));
    }
    // Takes up the spare height, so a short history stays packed at the top.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* close = button(QStringLiteral("关闭"), QStringLiteral("quoteHistoryCloseButton"), this,
                         ButtonKind::Text);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(close, 0, Qt::AlignRight);
}

} // namespace yvn
