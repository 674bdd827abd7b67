/*
 * Builds the card of background tints and keeps its check marks in step with the process-wide
 * appearance. A tap on a chip calls select there; that emits changed, and refresh then sets the
 * chips from the current key, so the card holds no choice of its own.
 */
#include "look/background_settings.h"

#include "look/appearance.h"
#include "ui/theme.h"
#include "ui/wrapping_row_layout.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace yvn {

namespace {
constexpr int kChipHeight = 34;
constexpr int kSwatch = 16;
} // namespace

BackgroundChip::BackgroundChip(const QString& key, const QString& label, const QColor& color,
                               QWidget* parent)
    : QAbstractButton(parent), m_key(key), m_color(color) {
    setObjectName(QStringLiteral("backgroundChip_%1").arg(key));
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::font(theme::TextStyle::BodyMedium));
}

// The check mark's room is counted even when unselected, so a chip keeps its width when chosen. A
// label 28 wide gives 12 + 16 + 8 + 28 + 6 + 16 + 10 = 96. These numbers must match the offsets in
// paintEvent.
QSize BackgroundChip::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // padding, swatch, gap, label, gap, check mark, padding
    return {12 + kSwatch + 8 + textWidth + 6 + 16 + 10, kChipHeight};
}

void BackgroundChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // Half a pixel inward, the 1-pixel border covers whole pixels and is not cut off at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(selected ? theme::kPrimary : theme::kFieldBorder, 1));
    painter.setBrush(selected ? theme::kPrimaryContainer : theme::kSurface);
    painter.drawRoundedRect(box, 8, 8);

    const QRectF swatch(12, (height() - kSwatch) / 2.0, kSwatch, kSwatch);
    painter.setPen(QPen(theme::kFieldBorder, 1));
    painter.setBrush(m_color);
    painter.drawEllipse(swatch);

    painter.setPen(theme::kText);
    const int textLeft = 12 + kSwatch + 8;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    painter.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignVCenter, text());

    if (selected) {
        // With a label 28 wide, x is 36 + 28 + 6 = 70; at height 34 the mark runs from (72, 17)
        // through (76, 21) to (83, 13), inside the 16 reserved for it.
        const qreal x = textLeft + textWidth + 6;
        const qreal y = height() / 2.0;
        QPainterPath check;
        check.moveTo(x + 2, y);
        check.lineTo(x + 6, y + 4);
        check.lineTo(x + 13, y - 4);
        painter.setPen(QPen(theme::kPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }
}

BackgroundSettings::BackgroundSettings(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("backgroundSettings"));
    setProperty("card", true);
    auto* heading = new QLabel(QStringLiteral("外观 · 背景颜色"), this);
    heading->setObjectName(QStringLiteral("backgroundSettingsTitle"));
    theme::setTextStyle(heading, theme::TextStyle::TitleMedium);

    auto* chipsHolder = new QWidget(this);
    auto* flow = new WrappingRowLayout(chipsHolder, 8, 8);
    AppearanceController* appearance = &appAppearance();
    for (const BackgroundChoice& choice : backgroundChoices()) {
        auto* chip = new BackgroundChip(choice.key, choice.label, choice.color, chipsHolder);
        // clicked comes after a checkable button has toggled, so tapping the current tint would
        // leave it unchecked. setChecked emits no clicked, so neither this handler nor refresh
        // starts another selection.
        connect(chip, &QAbstractButton::clicked, this, [appearance, chip, key = choice.key] {
            // The appearance decides what is checked; undo the chip's own toggle first.
            chip->setChecked(appearance->value() == key);
            appearance->select(key);
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(heading);
    column->addWidget(chipsHolder);

    connect(appearance, &AppearanceController::changed, this, &BackgroundSettings::refresh);
    // The signal reports only later changes; the first check mark is set here, once the chips
    // exist.
    refresh();
}

// Before a first choice the value is "gray", so that chip is checked although the default tint is
// in force.
void BackgroundSettings::refresh() {
    const QString current = appAppearance().value();
    for (BackgroundChip* chip : m_chips)
        chip->setChecked(chip->key() == current);
}

} // namespace yvn
