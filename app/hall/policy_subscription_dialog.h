#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"

#include <QJsonObject>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace yvn {

class TextController;

// "政策提醒": switch, title keywords and region of the user's policy subscription. "保存"
// hands the form to the owner, which closes the dialog on success.
class YVN_APP_EXPORT PolicySubscriptionDialog : public BusyDialog {
    Q_OBJECT
public:
    PolicySubscriptionDialog(TextController* keywords, TextController* region, bool enabled,
                             std::function<void()> onSave, QWidget* parent = nullptr);

    bool enabledChecked() const;
    // The body to send: keywords as typed, region trimmed.
    QJsonObject payload() const;

private:
    TextController* m_keywords;
    TextController* m_region;
    QCheckBox* m_switch;
};

} // namespace yvn
