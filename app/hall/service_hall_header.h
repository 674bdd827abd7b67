#pragma once

#include "app_export.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace yvn {

class ServiceCategoriesGrid;
class TextController;

// The head of the services page: city button, title, search box and the category grid.
// It keeps no state of its own; the owner pushes new values in with the setters.
class YVN_APP_EXPORT ServiceHallHeader : public QWidget {
    Q_OBJECT
public:
    ServiceHallHeader(QString cityText, QString selectedCategory, TextController* searchController,
                      std::function<void()> onCityTap, std::function<void()> onMoreCategories,
                      std::function<void(const QString&)> onSearch,
                      std::function<void(const QString&)> onCategorySelected,
                      QWidget* parent = nullptr);

    void setCityText(const QString& city);
    void setSelectedCategory(const QString& category);

    ServiceCategoriesGrid* grid() const { return m_grid; }
    QLineEdit* searchField() const { return m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elideCity();

    QPushButton* m_city;
    QLineEdit* m_search;
    ServiceCategoriesGrid* m_grid;
    QString m_cityText;
};

} // namespace yvn
