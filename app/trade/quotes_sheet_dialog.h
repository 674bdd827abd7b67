#pragma once

#include "app_export.h"
#include "trade/transactions_view.h"

#include <QDialog>

namespace yvn {

// "报价与确认": the quote panel of the open conversation in a dialog of its own.
class YVN_APP_EXPORT QuotesSheetDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the panel as its scrolling body.
    explicit QuotesSheetDialog(const TransactionsView::PanelMaker& panel,
                               QWidget* parent = nullptr);
};

} // namespace yvn
