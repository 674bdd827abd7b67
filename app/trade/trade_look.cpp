/*
 * Creates and tints the small Qt widgets used by the dialogs. Each factory returns a new widget
 * created under the given parent, with `role` as its object name, and `textLabel` finishes through
 * `setTone`.
 */
#include "trade/trade_look.h"

#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

namespace yvn::trade {

void setTone(QWidget* widget, Tone tone) {
    // Starts from the widget's present palette so that only the two text roles change. `Normal`
    // sets a colour as well, which undoes an earlier tone.
    QPalette palette = widget->palette();
    QColor colour = theme::kText;
    if (tone == Tone::Muted)
        colour = theme::kMutedText;
    else if (tone == Tone::Error)
        colour = theme::kError;
    else if (tone == Tone::Accent)
        colour = theme::kPrimary;
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void setSemiBold(QWidget* widget) {
    QFont font = widget->font();
    font.setWeight(QFont::DemiBold);
    widget->setFont(font);
}

QLabel* textLabel(const QString& text, QWidget* parent, const QString& role, theme::TextStyle style,
                  Tone tone, bool wrap) {
    auto* label = new QLabel(parent);
    // Set before the text, so that markup such as `<b>` in it shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    if (!role.isEmpty())
        label->setObjectName(role);
    theme::setTextStyle(label, style);
    setTone(label, tone);
    return label;
}

QPushButton* button(const QString& text, const QString& role, QWidget* parent, ButtonKind kind) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(role);
    result->setAccessibleName(text);
    // `Tonal` sets neither a property nor a role, so it is the unmarked default.
    if (kind == ButtonKind::Filled)
        result->setProperty("filled", true);
    else if (kind == ButtonKind::Text)
        result->setProperty("flat", true);
    else if (kind == ButtonKind::Outlined)
        theme::setRole(result, "outline");
    return result;
}

QProgressBar* loadingBar(const QString& role, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(role);
    // An empty range makes Qt show a busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setFixedSize(96, 4);
    bar->setTextVisible(false);
    QSizePolicy kept = bar->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(kept);
    return bar;
}

} // namespace yvn::trade
