/*
 * Defines the look of the whole application: the fonts of the text styles, the palette and one
 * style sheet. The sheet is written with colour names in braces; styleSheet fills in the page
 * background, appends the rules for roles and named widgets, and withColours replaces the
 * remaining names from one table. applyToApplication installs the result together with the base
 * font and the palette. Single widgets then choose their look through setTextStyle, or through
 * setRole, which sets the property that the role rules select by.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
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

// font() uses the list above; a caller that wants a Kai face has to apply this one itself.
QStringList kaiFontFamilies() {
    // KaiTi on Windows, STKaiti on macOS, the AR PL face on Linux desktops.
    return {QStringLiteral("KaiTi"), QStringLiteral("STKaiti"), QStringLiteral("AR PL UKai CN"),
            QStringLiteral("serif")};
}

QFont font(TextStyle style) {
    QFont f;
    // The families are tried in order, and a character missing from one is looked for in the next.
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
        // The body styles leave the weight at its normal default, so BodyLarge and TitleMedium
        // share 14 points and differ only in boldness.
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

// A font-size in a matching style sheet rule wins over the font set here, as for
// QLabel#messageSender with its 11pt.
void setTextStyle(QWidget* widget, TextStyle style) {
    widget->setFont(font(style));
}

namespace {
// Writes #rrggbb and drops the alpha, so a translucent colour has to go through css instead.
QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// An opaque colour becomes #rrggbb. Any other keeps its alpha as a number from 0 to 255: black at
// half strength is written rgba(0, 0, 0, 128).
QString css(const QColor& c) {
    if (c.alpha() == 255)
        return hex(c);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// The looks of roles and of single named widgets. They come after the general rules so that,
// at equal weight, they win as a widget's own style sheet did.
QString roleStyleSheet() {
    // Where a focus rule adds a 2px border, its padding shrinks by the same 2px so the widget does
    // not change size: the title button goes from 6px 10px to 4px 8px, and the search field from
    // 10px 96px 10px 8px to 8px 94px 8px 6px. Change such pairs together. The account card's
    // avatar gets its 22px radius because a selector with an object name outweighs the plain role
    // selector, wherever it stands.
    return QStringLiteral(R"(
*[role="muted"] { color: {muted}; }
*[role="error"] { color: {error}; }
*[role="success"] { color: {success}; }
*[role="secondary"] { color: {secondary}; }
QFrame[role="rule"] { color: {rule}; }
QLabel[role="avatar"] { background: {primaryContainer}; border-radius: 20px; }
QFrame#accountCard QLabel[role="avatar"] { border-radius: 22px; }
QPushButton[role="chip"] { background: {surface}; border: 1px solid {fieldBorder}; border-radius: 14px; padding: 4px 12px; color: {text}; font-weight: 400; }
QPushButton[role="chip"]:checked { background: {chipChecked}; border-color: {chipCheckedBorder}; color: {onChipChecked}; font-weight: 500; }
QPushButton[role="outline"] { background: transparent; border: 1px solid {fieldBorder}; }
QPushButton[role="retry"] { color: {primary}; font-weight: 600; }
QToolButton[role="titleButton"] { color: {onTitleBar}; background: transparent; border: none; border-radius: 18px; padding: 6px 10px; }
QToolButton[role="titleButton"]:hover { background: {titleHover}; }
QToolButton[role="titleButton"]:pressed { background: {titlePressed}; }
QToolButton[role="titleButton"]:focus { border: 2px solid {onTitleBar}; padding: 4px 8px; }
QFrame#listFailureCard[role="policyFailure"] { background: {policyCard}; }
QFrame#listFailureCard[role="policyFailure"] QLabel#listFailureMessage { color: {policyText}; }
QFrame#noticeBar { background: {noticeBar}; border-radius: 6px; }
QFrame#noticeBar QLabel { color: {onTitleBar}; padding: 10px 16px; }
QFrame#homeBanner, QFrame#hallHeaderPanel { background: {banner}; border-radius: 16px; }
QLabel#homeSlogan { color: {slogan}; }
QPushButton#hallCityButton, QPushButton#attachmentFile { text-align: left; }
QLineEdit#hallSearchField { background: {surface}; border: none; border-radius: 22px; padding: 10px 96px 10px 8px; }
QLineEdit#hallSearchField:focus { border: 2px solid {primary}; padding: 8px 94px 8px 6px; }
QPushButton#hallSearchButton { padding-top: 7px; padding-bottom: 7px; }
QPushButton#hallSearchButton:focus { padding-top: 5px; padding-bottom: 5px; }
QLabel#demoChip { background: {demoChip}; color: {onDemoChip}; border-radius: 8px; padding: 1px 8px; }
QFrame#institutionProfile QLabel#demoChip { padding: 2px 8px; }
QPushButton#relatedInstitution { background: {card}; border-radius: 12px; text-align: left; padding: 8px; }
QPushButton#reminderRow { background: {surface}; border-radius: 8px; text-align: left; padding: 6px; }
#conversationCard { background: {card}; border-radius: 12px; }
QLabel#unreadBadge { background: {error}; color: {onTitleBar}; border-radius: 10px; padding: 1px 6px; }
QToolButton#sendButton { background: {primary}; border-radius: 18px; }
QFrame#quoteRow { border: 1px solid {fieldBorder}; border-radius: 10px; }
#messageBubble { background: {surface}; border-radius: 12px; }
#messageBubble[own="true"] { background: {primaryContainer}; }
QLabel#messageSender { color: {muted}; font-size: 11pt; }
QLabel#messageFooter { color: {muted}; font-size: 10pt; }
QLabel#messageDayLine { color: {muted}; font-size: 10pt; padding: 6px; }
)");
}

// The style sheets name their colours as {name}; each name stands for an entry of the table.
QString withColours(QString sheet) {
    // Every {name} used in either sheet needs an entry here. A name without one stays in the sheet
    // as it is, which Qt cannot read as a colour.
    const std::pair<const char*, QColor> colours[] = {
        {"muted", kMutedText},
        {"error", kError},
        {"success", kSuccess},
        {"secondary", kSecondary},
        {"rule", kRule},
        {"primaryContainer", kPrimaryContainer},
        {"onPrimaryContainer", kOnPrimaryContainer},
        {"primary", kPrimary},
        {"onPrimary", kOnPrimary},
        {"surface", kSurface},
        {"dialog", kDialog},
        {"fieldFill", kFieldFill},
        {"fieldBorder", kFieldBorder},
        {"text", kText},
        {"disabledText", kDisabledText},
        {"filledDisabled", kFilledDisabled},
        {"onFilledDisabled", kOnFilledDisabled},
        {"railBackground", kRailBackground},
        {"railIndicator", kRailIndicator},
        {"railSelected", kRailSelected},
        {"railUnselected", kRailUnselected},
        {"modulesMenu", kModulesMenu},
        {"chipCheckedBorder", kChipCheckedBorder},
        {"chipChecked", kChipChecked},
        {"onChipChecked", kOnChipChecked},
        {"onTitleBar", kOnTitleBar},
        {"titleHover", kTitleButtonHover},
        {"titlePressed", kTitleButtonPressed},
        {"policyCard", kPolicyCard},
        {"policyText", kPolicyText},
        {"noticeBar", kNoticeBar},
        {"banner", kBanner},
        {"slogan", kSlogan},
        {"demoChip", kDemoChip},
        {"onDemoChip", kOnDemoChip},
        {"card", kCard},
    };
    // The braces are part of the searched text, so {primary} does not match inside
    // {primaryContainer} and the order of the table does not matter. A rule's own opening brace is
    // followed by a space or a line break, so it is never taken for a name.
    for (const auto& [name, colour] : colours)
        sheet.replace(u'{' + QLatin1String(name) + u'}', css(colour));
    return sheet;
}
} // namespace

// Gives the widget the role that selectors such as QPushButton[role="chip"] look for, and may be
// called again later to change it, for example from "muted" to "error".
void setRole(QWidget* widget, const char* role) {
    const QString value = QString::fromLatin1(role);
    // An unchanged role skips the restyling below, so repeated calls during updates cost little.
    if (widget->property("role").toString() == value)
        return;
    // Property selectors are matched when the style polishes a widget, so the new value must be in
    // place before the calls below. A widget not yet polished needs no more than this; it is
    // polished before it is first shown.
    widget->setProperty("role", value);
    // A polished widget keeps its old look until the style looks at it again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

// Returns the complete sheet for one page background, with the names already replaced by colours.
// It changes no widget and no application state.
QString styleSheet(const QColor& pageBackground) {
    // Qt writes a namespace in a type selector with two dashes, so yvn--ChevronComboBox means
    // yvn::ChevronComboBox. A focused plain button trades 2px of padding for its 2px border, 8px
    // 18px against 6px 16px, and keeps its size. Module segments start with square corners, and
    // only those marked first, last or only get an 18px radius at their outer ends, so the ones
    // between join without a gap in the outline.
    QString sheet = QStringLiteral(R"(
QWidget#pageBackground { background: {page}; }
QWidget { color: {text}; }
QDialog { background: {dialog}; }
QFrame[card="true"] { background: {card}; border: none; border-radius: 12px; margin-top: 4px; margin-bottom: 4px; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background: {fieldFill}; border: 1px solid {fieldBorder}; border-radius: 14px; padding: 12px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 1px solid {primary}; }
yvn--ChevronComboBox::drop-down { border: none; background: transparent; width: 28px; }
yvn--ChevronComboBox::down-arrow { image: none; }
QPushButton { border-radius: 18px; padding: 8px 18px; background: {primaryContainer}; color: {onPrimaryContainer}; border: none; }
QPushButton:hover { background: {railIndicator}; }
QPushButton[filled="true"] { background: {primary}; color: {onPrimary}; }
QPushButton[filled="true"]:disabled { background: {filledDisabled}; color: {onFilledDisabled}; }
QPushButton[flat="true"], QToolButton { background: transparent; border: none; }
QPushButton:disabled { color: {disabledText}; }
QWidget#navigationRail { background: {railBackground}; }
QToolButton[navItem="true"] { color: {railUnselected}; border-radius: 16px; padding: 6px; }
QToolButton[navItem="true"]:checked { color: {railSelected}; background: {railIndicator}; }
QListView, QScrollArea { background: transparent; border: none; }
QPushButton:focus { border: 2px solid {primary}; padding: 6px 16px; }
QPushButton[filled="true"]:focus { border: 2px solid {text}; }
QPushButton[flat="true"]:focus, QToolButton:focus { border: 2px solid {primary}; border-radius: 8px; }
QWidget#accountModulesMenu, QWidget#accountModulesHeader { background: {modulesMenu}; }
QFrame#accountModulesDivider { background: {fieldBorder}; }
QPushButton[moduleMenuEntry="true"] { background: transparent; color: {text}; border-radius: 12px; padding: 10px 12px; text-align: left; }
QPushButton[moduleMenuEntry="true"]:checked { background: {railIndicator}; color: {railSelected}; }
QPushButton[moduleSegment="true"] { background: transparent; color: {text}; border: 1px solid {fieldBorder}; border-radius: 0px; padding: 8px 12px; }
QPushButton[moduleSegment="true"][segmentPosition="first"] { border-top-left-radius: 18px; border-bottom-left-radius: 18px; }
QPushButton[moduleSegment="true"][segmentPosition="last"] { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }
QPushButton[moduleSegment="true"][segmentPosition="only"] { border-radius: 18px; }
QPushButton[moduleChip="true"] { background: transparent; color: {text}; border: 1px solid {fieldBorder}; border-radius: 8px; padding: 6px 12px; }
QPushButton[moduleSegment="true"]:checked, QPushButton[moduleChip="true"]:checked { background: {railIndicator}; color: {railSelected}; }
QPushButton[outlined="true"] { background: transparent; border: 1px solid {fieldBorder}; color: {primary}; }
QFrame#settingsDivider { background: {fieldBorder}; }
)");
    // The page background is the user's; it is not in the table.
    sheet.replace(QStringLiteral("{page}"), hex(pageBackground));
    // The role rules must come last, because between selectors of equal weight the later one wins:
    // a button with both flat="true" and role="chip" gets the chip's border. Joining the two parts
    // first lets one pass replace the names in both.
    return withColours(sheet + roleStyleSheet());
}

// Needs an existing QApplication. It can be called again with another background, since the font,
// the palette and the sheet are each replaced as a whole.
void applyToApplication(const QColor& pageBackground) {
    QFont base = font(TextStyle::BodyMedium);
    // This is the 13 point default for widgets that are not given a text style of their own.
    QApplication::setFont(base);
    // Starting from the current palette keeps the colour roles that are not set below.
    QPalette palette = QApplication::palette();
    // The same colour fills {page} in the sheet, so areas painted from the palette match the page
    // background.
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Base, kFieldFill);
    palette.setColor(QPalette::Button, kPrimaryContainer);
    palette.setColor(QPalette::ButtonText, kOnPrimaryContainer);
    palette.setColor(QPalette::Highlight, kPrimary);
    palette.setColor(QPalette::HighlightedText, kOnPrimary);
    QApplication::setPalette(palette);
    // Qt restyles every existing widget when the application's sheet changes, so this is the
    // costly step and belongs to a change of theme, not to routine updates.
    qApp->setStyleSheet(styleSheet(pageBackground));
}

} // namespace yvn::theme
