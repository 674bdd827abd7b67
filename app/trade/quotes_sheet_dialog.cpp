/*
 * Builds a modal dialog that hosts whatever widget the given panel maker returns, in a scroll area
 * above a close button that stays in view. All the work is done in the constructor; the close
 * button simply accepts the dialog.
 */
#include "trade/quotes_sheet_dialog.h"

#include "trade/trade_look.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

QuotesSheetDialog::QuotesSheetDialog(const TransactionsView::PanelMaker& panel, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("quotesSheet"));
    setWindowTitle(QStringLiteral("报价与确认"));
    setModal(true);
    resize(600, 640);
    auto* column = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("quotesSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* inner = new QVBoxLayout(body);
    inner->addWidget(panel(body));
    // Takes up the spare height, so a short panel stays at the top instead of being stretched.
    inner->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* close = trade::button(QStringLiteral("关闭"), QStringLiteral("quotesSheetCloseButton"),
                                this, trade::ButtonKind::Text);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
}

} // namespace yvn
