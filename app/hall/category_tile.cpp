/*
 * Paints a button as a tinted icon box with centred, elided label lines below, and presents its
 * checked state to assistive technology as selection. Selection flows one way: the owner calls
 * setSelected(), which repaints and announces the change, while a click merely emits the button's
 * signals because nextCheckState() does nothing. The accessible class at the top reads that same
 * state back through isSelected(), and the first tile built installs the factory that creates it.
 */
#include "hall/category_tile.h"

#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace yvn {

namespace {

// A checkable button would be announced as a check box; the tile is a button whose
// selection tells which category is applied.
class CategoryTileAccessible : public QAccessibleWidget {
public:
    explicit CategoryTileAccessible(CategoryTile* tile)
        : QAccessibleWidget(tile, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tile()->isSelected();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        // Goes through click() instead of setSelected(), so a screen reader's press reaches the
        // owner by the same signal as a mouse click.
        if (actionName == pressAction() && tile()->isEnabled())
            tile()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    CategoryTile* tile() const { return static_cast<CategoryTile*>(widget()); }
};

// Qt offers the class name of the object and then those of its base classes; a null result passes
// the request on to the other factories.
QAccessibleInterface* categoryTileAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(CategoryTile::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new CategoryTileAccessible(static_cast<CategoryTile*>(object));
    return nullptr;
}

} // namespace

CategoryTile::CategoryTile(QString label, LineIcon icon, HallAccent accent, QWidget* parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_icon(icon), m_accent(accent) {
    // The static initialiser runs for the first tile only, which registers the factory once per
    // process.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(categoryTileAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setCheckable(true);
    setText(m_label);
    setAccessibleName(m_label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void CategoryTile::setSelected(bool selected) {
    if (isChecked() != selected) {
        setChecked(selected);
        update();
        QAccessible::State changed;
        // The event names which state bit changed, not its new value; the listener gets that from
        // state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void CategoryTile::setLabelLines(int lines) {
    if (lines != m_labelLines) {
        m_labelLines = lines;
        update();
    }
}

void CategoryTile::setScale(double scale) {
    if (scale != m_scale) {
        m_scale = scale;
        update();
    }
}

QSize CategoryTile::sizeHint() const {
    return QSize(76, qRound(86 * m_scale));
}

void CategoryTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor(m_accent);
    // At the hinted width of 76 the box spans x 15 to 61 and y 6 to 52, so the label starts at y
    // 58.
    const QRectF box((width() - 46) / 2.0, 6, 46, 46);
    painter.setPen(isChecked() ? QPen(accent, 1.4) : Qt::NoPen);
    painter.setBrush(accentTint(m_accent));
    painter.drawRoundedRect(box, 12, 12);
    paintLineIcon(painter, m_icon, QRectF(box.center() - QPointF(14, 14), QSizeF(28, 28)), accent);
    if (hasFocus()) {
        painter.setPen(QPen(accent, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

    QFont font = this->font();
    font.setPointSizeF(13 * m_scale);
    // The weight has to be settled before elidedLines() measures the text, since DemiBold is wider
    // and may elide earlier.
    font.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(isChecked() ? accent : theme::kTileLabel);
    const QRectF labelArea(2, box.bottom() + 6, width() - 4, height() - box.bottom() - 6);
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    qreal y = labelArea.top();
    for (const QString& line : elidedLines(m_label, font, labelArea.width(), m_labelLines)) {
        painter.drawText(QRectF(labelArea.left(), y, labelArea.width(), spacing),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        y += spacing;
    }
}

} // namespace yvn
