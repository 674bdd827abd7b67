#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"

#include <functional>

namespace yvn {

class TextController;

// "新增客服" (account name, name and temporary password) or "重置客服密码" (the temporary
// password only). "保存" asks the owner to send it; the buttons rest while that runs.
class YVN_APP_EXPORT StaffEditDialog : public BusyDialog {
    Q_OBJECT
public:
    StaffEditDialog(bool adding, TextController* username, TextController* displayName,
                    TextController* password, std::function<void()> onSave,
                    QWidget* parent = nullptr);
};

} // namespace yvn
