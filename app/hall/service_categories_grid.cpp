/*
 * Shows the hall categories as a grid of tiles, with "all" first and "more" last, and reports
 * clicks through callbacks. A click doesn't move the highlight; the owner does that through
 * setSelectedCategory(). Tiles are placed by hand instead of by a Qt layout: each resize or scale
 * change computes the columns and row height again and fixes the widget's height to fit. Size
 * hints and placement share one height formula, so they agree.
 */
#include "hall/service_categories_grid.h"

#include "hall/category_tile.h"
#include "hall/hall_vocabulary.h"

#include <QResizeEvent>
#include <cmath>

namespace yvn {

namespace {
// Must equal the hall categories plus the two outer tiles, here 8 + 2. The height is computed from
// this constant but the tiles are placed from the list, so a changed category list needs a new
// value.
constexpr int kTileCount = 10;
constexpr int kPadding = 8;

int gridHeight(const CategoryGridLayout& layout) {
    // Rounds up: 10 tiles in 4 columns give (10 + 3) / 4 = 3 rows, and in 5 columns 14 / 5 = 2.
    // The column count must be at least 1.
    const int rows = (kTileCount + layout.columns - 1) / layout.columns;
    return static_cast<int>(std::ceil(rows * layout.rowHeight)) + (rows - 1) * kCategoryGridRowGap +
           2 * kPadding;
}
} // namespace

ServiceCategoriesGrid::ServiceCategoriesGrid(QString selectedCategory,
                                             std::function<void(const QString&)> onCategorySelected,
                                             std::function<void()> onMoreCategories,
                                             QWidget* parent)
    : QFrame(parent), m_selected(std::move(selectedCategory)),
      m_onCategorySelected(std::move(onCategorySelected)),
      m_onMoreCategories(std::move(onMoreCategories)) {
    setObjectName(QStringLiteral("serviceCategoriesGrid"));
    setAccessibleName(QStringLiteral("服务类别"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto addTile = [this](const QString& label, LineIcon icon, HallAccent accent,
                          std::function<void()> tap) {
        auto* tile = new CategoryTile(label, icon, accent, this);
        tile->setObjectName(QStringLiteral("categoryTile"));
        connect(tile, &CategoryTile::clicked, this, [tap = std::move(tap)] { tap(); });
        m_tiles.append(tile);
    };
    // Reports an empty category, the same value that setSelectedCategory() takes to mean this
    // tile.
    addTile(QStringLiteral("全部服务"), LineIcon::Apps, HallAccent::Blue, [this] {
        if (m_onCategorySelected)
            m_onCategorySelected(QString());
    });
    for (const HallCategory& category : hallCategories()) {
        // The name is copied into each handler, as the loop's reference doesn't last until a
        // click.
        addTile(category.name, category.icon, category.accent, [this, name = category.name] {
            if (m_onCategorySelected)
                m_onCategorySelected(name);
        });
    }
    addTile(QStringLiteral("更多服务"), LineIcon::Grid, HallAccent::Amber, [this] {
        if (m_onMoreCategories)
            m_onMoreCategories();
    });
    // These two replace the shared object name, so the outer tiles can be told apart from the
    // categories.
    m_tiles.first()->setObjectName(QStringLiteral("categoryTileAll"));
    m_tiles.last()->setObjectName(QStringLiteral("categoryTileMore"));
    setSelectedCategory(m_selected);
    // Gives placeTiles() a layout to compare with on its first run; the tiles themselves get their
    // places on the first resize.
    m_layout = categoryGridLayout(width(), textScale());
}

// Only changes the highlight and calls no callback. The last tile is never selected, and a
// category without a tile of its own leaves the whole grid unselected.
void ServiceCategoriesGrid::setSelectedCategory(const QString& category) {
    m_selected = category;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const bool last = i == m_tiles.size() - 1;
        const bool selected =
            !last && (i == 0 ? category.isEmpty() : m_tiles[i]->label() == category);
        m_tiles[i]->setSelected(selected);
    }
}

// An empty value goes back to the system's scale.
void ServiceCategoriesGrid::setTextScale(std::optional<double> scale) {
    m_scaleOverride = scale;
    placeTiles();
    updateGeometry();
}

double ServiceCategoriesGrid::textScale() const {
    return m_scaleOverride ? *m_scaleOverride : systemTextScale();
}

int ServiceCategoriesGrid::heightForWidth(int width) const {
    return gridHeight(categoryGridLayout(width, textScale()));
}

QSize ServiceCategoriesGrid::sizeHint() const {
    // A width of zero gives no usable column count, so 600 stands in for it.
    const int w = width() > 0 ? width() : 600;
    return QSize(w, heightForWidth(w));
}

QSize ServiceCategoriesGrid::minimumSizeHint() const {
    return QSize(160, heightForWidth(width() > 0 ? width() : 600));
}

void ServiceCategoriesGrid::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeTiles();
}

void ServiceCategoriesGrid::placeTiles() {
    const double scale = textScale();
    const CategoryGridLayout layout = categoryGridLayout(width(), scale);
    // Compared before m_layout is overwritten. Only a different height concerns the parent layout,
    // so a mere change of cell width doesn't trigger a new pass.
    const bool heightChanged = gridHeight(layout) != gridHeight(m_layout);
    m_layout = layout;
    const double inner = width() - 2 * kPadding;
    const double cellWidth =
        (inner - (layout.columns - 1) * kCategoryGridColumnGap) / layout.columns;
    for (int i = 0; i < m_tiles.size(); ++i) {
        // Tiles fill row by row: with 4 columns, index 7 goes to row 1, column 3.
        const int row = i / layout.columns;
        const int column = i % layout.columns;
        const double x = kPadding + column * (cellWidth + kCategoryGridColumnGap);
        const double y = kPadding + row * (layout.rowHeight + kCategoryGridRowGap);
        // Positions are rounded from exact values for each tile, so rounding errors don't add up
        // along a row. In a very narrow widget the cell width can fall below zero, and the minimum
        // of 1 keeps the geometry valid.
        m_tiles[i]->setGeometry(qRound(x), qRound(y), qMax(1, qRound(cellWidth)),
                                qRound(layout.rowHeight));
        m_tiles[i]->setLabelLines(layout.labelLines);
        m_tiles[i]->setScale(scale);
    }
    // Fixing the height can cause another resize and so a nested call; the test ends that, since
    // the height then matches.
    if (height() != gridHeight(layout))
        setFixedHeight(gridHeight(layout));
    if (heightChanged)
        updateGeometry();
}

} // namespace yvn
