#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>

namespace yvn {

// "报价与确认记录": the quote's terms, both confirmations and every history entry with the
// quote as it stood then.
class YVN_APP_EXPORT QuoteHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit QuoteHistoryDialog(const QJsonObject& quote, QWidget* parent = nullptr);
};

} // namespace yvn
