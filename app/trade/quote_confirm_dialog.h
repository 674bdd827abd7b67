#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace yvn {

// "确认服务内容和金额": one side confirms the current revision of a quote. "确认" is enabled
// only once the check box is ticked and no confirmation runs.
class YVN_APP_EXPORT QuoteConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit QuoteConfirmDialog(const QJsonObject& quote, QWidget* parent = nullptr);
    void setSaving(bool saving);
    void setError(const std::optional<QString>& error);

signals:
    void confirmRequested();

private:
    void refreshButtons();

    bool m_saving = false;
    QCheckBox* m_agree;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace yvn
