#pragma once

#include "app_export.h"
#include "ui/category_grid_rules.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>

namespace yvn {

class CategoryTile;

// The grid of "全部服务", the eight hall categories and "更多服务". It sizes its columns
// from its width and the user's text scale and takes the height of all its rows.
class YVN_APP_EXPORT ServiceCategoriesGrid : public QFrame {
    Q_OBJECT
public:
    ServiceCategoriesGrid(QString selectedCategory,
                          std::function<void(const QString&)> onCategorySelected,
                          std::function<void()> onMoreCategories, QWidget* parent = nullptr);

    void setSelectedCategory(const QString& category);
    QString selectedCategory() const { return m_selected; }
    // Tests and previews fix the scale; otherwise the system's is used.
    void setTextScale(std::optional<double> scale);
    double textScale() const;

    CategoryGridLayout currentLayout() const { return categoryGridLayout(width(), textScale()); }
    const QList<CategoryTile*>& tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTiles();

    QString m_selected;
    std::function<void(const QString&)> m_onCategorySelected;
    std::function<void()> m_onMoreCategories;
    std::optional<double> m_scaleOverride;
    QList<CategoryTile*> m_tiles;
    CategoryGridLayout m_layout;
};

} // namespace yvn
