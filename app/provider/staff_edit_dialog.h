#pragma once

#include "app_export.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace yvn {

class TextController;

// "新增客服" (account name, name and temporary password) or "重置客服密码" (the temporary
// password only). "保存" asks the owner to send it; the buttons rest while that runs.
class YVN_APP_EXPORT StaffEditDialog : public QDialog {
    Q_OBJECT
public:
    StaffEditDialog(bool adding, TextController* username, TextController* displayName,
                    TextController* password, std::function<void()> onSave,
                    QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QPushButton* m_save;
    bool m_busy = false;
};

} // namespace yvn
