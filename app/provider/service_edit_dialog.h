#pragma once

#include "app_export.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace yvn {

class TextController;

// "新增服务" / "编辑服务": name, description and category of one service. "保存" asks the
// owner to save; while that runs the buttons are off, so a second press cannot send a
// second service.
class YVN_APP_EXPORT ServiceEditDialog : public QDialog {
    Q_OBJECT
public:
    ServiceEditDialog(bool adding, TextController* title, TextController* description,
                      TextController* category, std::function<void()> onSave,
                      QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QPushButton* m_cancel;
    QPushButton* m_save;
    bool m_busy = false;
};

} // namespace yvn
