#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace yvn::theme {

QStringList uiFontFamilies() {
    // A Chinese Windows has "Microsoft YaHei UI" (the same face with the spacing meant for
    // controls) and "Microsoft YaHei"; then the plain faces of other systems. Every one is a
    // sans-serif face: a family that is missing must never leave the text to a Kai
    // (calligraphic) face that the system happens to list first.
    return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans SC"),       QStringLiteral("sans-serif")};
}

QStringList kaiFontFamilies() {
    // KaiTi on Windows, STKaiti on macOS, the AR PL face on Linux desktops.
    return {QStringLiteral("KaiTi"), QStringLiteral("STKaiti"), QStringLiteral("AR PL UKai CN"),
            QStringLiteral("serif")};
}

QFont font(TextStyle style) {
    QFont f;
    f.setFamilies(uiFontFamilies());
    // When none of the families is installed, the font matcher picks by this hint rather than
    // falling back to the system's dialog face (which Wine, for one, maps to a Kai face).
    f.setStyleHint(QFont::SansSerif);
    switch (style) {
    case TextStyle::HeadlineLarge:
        f.setPointSizeF(22);
        f.setWeight(QFont::DemiBold);
        break;
    case TextStyle::HeadlineSmall:
        f.setPointSizeF(20);
        f.setWeight(QFont::DemiBold);
        break;
    case TextStyle::TitleLarge:
        f.setPointSizeF(18);
        f.setWeight(QFont::DemiBold);
        break;
    case TextStyle::TitleMedium:
        f.setPointSizeF(14);
        f.setWeight(QFont::DemiBold);
        break;
    case TextStyle::BodyLarge:
        f.setPointSizeF(14);
        break;
    case TextStyle::BodyMedium:
        f.setPointSizeF(13);
        break;
    case TextStyle::BodySmall:
        f.setPointSizeF(11);
        break;
    }
    return f;
}

void setTextStyle(QWidget* widget, TextStyle style) {
    widget->setFont(font(style));
}

namespace {
QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}
} // namespace

QString styleSheet(const QColor& pageBackground) {
    return QStringLiteral(R"(
QWidget#pageBackground { background: %1; }
QWidget { color: %2; }
QDialog { background: %3; }
QFrame[card="true"] { background: %4; border: none; border-radius: 12px; margin-top: 4px; margin-bottom: 4px; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background: %5; border: 1px solid %6; border-radius: 14px; padding: 12px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 1px solid %7; }
yvn--ChevronComboBox::drop-down { border: none; background: transparent; width: 28px; }
yvn--ChevronComboBox::down-arrow { image: none; }
QPushButton { border-radius: 18px; padding: 8px 18px; background: %8; color: %9; border: none; }
QPushButton:hover { background: %10; }
QPushButton[filled="true"] { background: %7; color: #ffffff; }
QPushButton[filled="true"]:disabled { background: #9fbbe0; color: #eef4fb; }
QPushButton[flat="true"], QToolButton { background: transparent; border: none; }
QPushButton:disabled { color: #8a9bb0; }
QWidget#navigationRail { background: %11; }
QToolButton[navItem="true"] { color: %12; border-radius: 16px; padding: 6px; }
QToolButton[navItem="true"]:checked { color: %13; background: %14; }
QListView, QScrollArea { background: transparent; border: none; }
QPushButton:focus { border: 2px solid %7; padding: 6px 16px; }
QPushButton[filled="true"]:focus { border: 2px solid %2; }
QPushButton[flat="true"]:focus, QToolButton:focus { border: 2px solid %7; border-radius: 8px; }
QWidget#accountModulesMenu, QWidget#accountModulesHeader { background: #e4f0fc; }
QFrame#accountModulesDivider { background: %6; }
QPushButton[moduleMenuEntry="true"] { background: transparent; color: #21446e; border-radius: 12px; padding: 10px 12px; text-align: left; }
QPushButton[moduleMenuEntry="true"]:checked { background: #afcffa; color: #2460b6; }
QPushButton[moduleSegment="true"] { background: transparent; color: #21446e; border: 1px solid %6; border-radius: 0px; padding: 8px 12px; }
QPushButton[moduleSegment="true"][segmentPosition="first"] { border-top-left-radius: 18px; border-bottom-left-radius: 18px; }
QPushButton[moduleSegment="true"][segmentPosition="last"] { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }
QPushButton[moduleSegment="true"][segmentPosition="only"] { border-radius: 18px; }
QPushButton[moduleChip="true"] { background: transparent; color: #21446e; border: 1px solid %6; border-radius: 8px; padding: 6px 12px; }
QPushButton[moduleSegment="true"]:checked, QPushButton[moduleChip="true"]:checked { background: #afcffa; color: #2460b6; }
QPushButton[outlined="true"] { background: transparent; border: 1px solid %6; color: %7; }
QFrame#settingsDivider { background: %6; }
)")
        .arg(hex(pageBackground), hex(kText), hex(kDialog), hex(kCard), hex(kFieldFill),
             hex(kFieldBorder), hex(kPrimary), hex(kPrimaryContainer), hex(kOnPrimaryContainer))
        .arg(hex(kRailIndicator), hex(kRailBackground), hex(kRailUnselected), hex(kRailSelected),
             hex(kRailIndicator));
}

void applyToApplication(const QColor& pageBackground) {
    QFont base = font(TextStyle::BodyMedium);
    QApplication::setFont(base);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Base, kFieldFill);
    palette.setColor(QPalette::Button, kPrimaryContainer);
    palette.setColor(QPalette::ButtonText, kOnPrimaryContainer);
    palette.setColor(QPalette::Highlight, kPrimary);
    palette.setColor(QPalette::HighlightedText, kOnPrimary);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(styleSheet(pageBackground));
}

} // namespace yvn::theme
