/*
 * Builds small widgets that carry an object name and a style role for the application's style
 * sheet, and switches off auto-default buttons in dialogs.
 */
#include "ui/small_widgets.h"

#include "ui/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace yvn {

QProgressBar* thinProgress(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAccessibleName(QStringLiteral("正在加载"));
    // A range from 0 to 0 puts the bar in Qt's busy mode, which runs without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

QPushButton* makeChip(const QString& text, QWidget* parent, const char* name) {
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(QString::fromLatin1(name));
    chip->setAccessibleName(text);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    theme::setRole(chip, "chip");
    return chip;
}

QWidget* mutedNote(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    theme::setTextStyle(label, theme::TextStyle::BodySmall);
    theme::setRole(label, "muted");
    return label;
}

// Only buttons that exist now are found, so call this after the dialog's contents are built; a
// button added later keeps its own setting.
void disableAutoDefault(QWidget* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

} // namespace yvn
