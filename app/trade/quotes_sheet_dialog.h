#pragma once

#include "app_export.h"

#include <QDialog>

namespace yvn {

// "报价与确认": the quote panel of the open conversation in a dialog of its own.
class YVN_APP_EXPORT QuotesSheetDialog : public QDialog {
    Q_OBJECT
public:
    // Takes `panel` as its scrolling body.
    explicit QuotesSheetDialog(QWidget* panel, QWidget* parent = nullptr);
};

} // namespace yvn
