#pragma once

#include "app_export.h"

#include <QDialog>
#include <optional>

namespace yvn {

// "全部服务分类": one chip per service category; a chip closes the dialog with its category.
class YVN_APP_EXPORT ServiceCategoriesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServiceCategoriesDialog(QWidget* parent = nullptr);
    std::optional<QString> choice() const { return m_choice; }

private:
    std::optional<QString> m_choice;
};

} // namespace yvn
