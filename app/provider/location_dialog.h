#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"

#include <functional>

namespace yvn {

class TextController;

// "城市与服务范围": the institution's city and the cities it serves, typed by hand.
class YVN_APP_EXPORT LocationDialog : public BusyDialog {
    Q_OBJECT
public:
    LocationDialog(TextController* city, TextController* regions, std::function<void()> onSave,
                   QWidget* parent = nullptr);
};

} // namespace yvn
