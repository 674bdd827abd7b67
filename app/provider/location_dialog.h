#pragma once

#include "app_export.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace yvn {

class TextController;

// "城市与服务范围": the institution's city and the cities it serves, typed by hand.
class YVN_APP_EXPORT LocationDialog : public QDialog {
    Q_OBJECT
public:
    LocationDialog(TextController* city, TextController* regions, std::function<void()> onSave,
                   QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QPushButton* m_save;
    bool m_busy = false;
};

} // namespace yvn
