#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"

#include <functional>

namespace yvn {

class TextController;

// "新增服务" / "编辑服务": name, description and category of one service. "保存" asks the
// owner to save; while that runs the buttons are off, so a second press cannot send a
// second service.
class YVN_APP_EXPORT ServiceEditDialog : public BusyDialog {
    Q_OBJECT
public:
    ServiceEditDialog(bool adding, TextController* title, TextController* description,
                      TextController* category, std::function<void()> onSave,
                      QWidget* parent = nullptr);
};

} // namespace yvn
