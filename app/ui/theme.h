#pragma once

#include "app_export.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace yvn::theme {

// The colour table of the whole program.
inline const QColor kSeed{0x17, 0x3B, 0x70};
inline const QColor kPrimary{0x16, 0x75, 0xEC};
inline const QColor kOnPrimary{0xFF, 0xFF, 0xFF};
inline const QColor kSecondary{0x24, 0x4C, 0x80};
inline const QColor kPrimaryContainer{0xE7, 0xEE, 0xF8};
inline const QColor kOnPrimaryContainer{0x17, 0x3B, 0x70};
inline const QColor kText{0x21, 0x44, 0x6E};
inline const QColor kRailBackground{0xCF, 0xE3, 0xFA};
inline const QColor kRailUnselected{0x44, 0x63, 0x85};
inline const QColor kRailSelected{0x24, 0x60, 0xB6};
inline const QColor kRailIndicator{0xAF, 0xCF, 0xFA};
inline const QColor kCard{0xF0, 0xF7, 0xFF};
inline const QColor kDialog{0xF0, 0xF7, 0xFF};
inline const QColor kFieldFill{0xF0, 0xF7, 0xFF};
inline const QColor kFieldBorder{0xB6, 0xC9, 0xE3};
inline const QColor kTitleBar{0x14, 0x3B, 0x70};
inline const QColor kTitleGradientStart{0x12, 0x34, 0x61};
inline const QColor kTitleGradientEnd{0x24, 0x63, 0xA0};
inline const QColor kPolicyCard{0xF5, 0xFA, 0xFF};
inline const QColor kPolicyText{0x49, 0x67, 0x89};
inline const QColor kMutedText{0x6B, 0x7A, 0x8C};
inline const QColor kError{0xBA, 0x1A, 0x1A};
// Colours of single places, kept beside the table so no page carries a colour of its own.
inline const QColor kSurface{0xFF, 0xFF, 0xFF};
inline const QColor kSuccess{0x00, 0x80, 0x80};
inline const QColor kBanner{0xE3, 0xEF, 0xFF};
inline const QColor kSlogan{0x28, 0x64, 0xB7};
inline const QColor kRule{0xD5, 0xE1, 0xF0};
inline const QColor kNoticeBar{0x32, 0x3A, 0x45};
inline const QColor kDemoChip{0xFF, 0xF3, 0xE4};
inline const QColor kOnDemoChip{0xBD, 0x7A, 0x21};
inline const QColor kChipChecked{0xDC, 0xEB, 0xFF};
inline const QColor kChipCheckedBorder{0x9C, 0xC0, 0xEE};
inline const QColor kOnChipChecked{0x1A, 0x4F, 0x97};
inline const QColor kOnTitleBar{0xFF, 0xFF, 0xFF};
inline const QColor kTitleButtonHover{0xFF, 0xFF, 0xFF, 36};
inline const QColor kTitleButtonPressed{0xFF, 0xFF, 0xFF, 64};
inline const QColor kFilledDisabled{0x9F, 0xBB, 0xE0};
inline const QColor kOnFilledDisabled{0xEE, 0xF4, 0xFB};
inline const QColor kDisabledText{0x8A, 0x9B, 0xB0};
inline const QColor kModulesMenu{0xE4, 0xF0, 0xFC};
inline const QColor kBadge{0xD9, 0x30, 0x25};
// The seed, faint: what a card's shadow is tinted with.
inline const QColor kCardShadow{0x17, 0x3B, 0x70, 40};
inline const QColor kPolicyRule{0xE3, 0xEB, 0xF5};
inline const QColor kPolicyLock{0x9A, 0xA8, 0xB8};
inline const QColor kTileLabel{0x44, 0x4B, 0x55};
// Muted text of a printed document (the order evidence), darker than on screen.
inline const QColor kPrintMutedText{0x55, 0x5B, 0x66};

// The accents of the home grid's category tiles and the tints behind their icons.
inline const QColor kAccentBlue{0x24, 0x68, 0xE8};
inline const QColor kAccentBlueTint{0xED, 0xF3, 0xFF};
inline const QColor kAccentGreen{0x26, 0x86, 0x6A};
inline const QColor kAccentGreenTint{0xEA, 0xF7, 0xF0};
inline const QColor kAccentAmber = kOnDemoChip;
inline const QColor kAccentAmberTint = kDemoChip;

// The page background while no tint has been chosen or restored (none of the tints), and the
// tints the user can choose.
inline const QColor kDefaultBackground{0xDC, 0xEB, 0xFC};
inline const QColor kBackgroundGray{0xF4, 0xF6, 0xF9};
inline const QColor kBackgroundBlue{0xEE, 0xF4, 0xFC};
inline const QColor kBackgroundCream{0xFA, 0xF7, 0xEF};
inline const QColor kBackgroundGreen{0xEF, 0xF7, 0xF1};
inline const QColor kBackgroundPink{0xFB, 0xF1, 0xF4};

// The brand: the mark's plate (a gradient), its second letter and that letter's counter, and
// the slogan's two runs on the title bar and on light pages.
inline const QColor kBrandPlateTop{0x29, 0x9A, 0xFF};
inline const QColor kBrandPlateBottom{0x07, 0x4B, 0xE3};
inline const QColor kBrandOrange{0xFF, 0xA3, 0x17};
inline const QColor kBrandCounter{0x09, 0x60, 0xEF};
inline const QColor kBrandLetter = kOnPrimary;
inline const QColor kSloganFirstOnDark{0xED, 0xF5, 0xFF};
inline const QColor kSloganSecondOnDark{0xFF, 0xBB, 0x59};
inline const QColor kSloganFirst{0x15, 0x65, 0xCE};
inline const QColor kSloganSecond{0xE5, 0x8A, 0x10};

// Text styles in points.
enum class TextStyle {
    HeadlineLarge,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    BodyLarge,
    BodyMedium,
    BodySmall
};

// "Microsoft YaHei UI" and "Microsoft YaHei" first, then plain CJK faces of other systems.
YVN_APP_EXPORT QStringList uiFontFamilies();
// The Kai face for slogans, with its fallbacks.
YVN_APP_EXPORT QStringList kaiFontFamilies();
YVN_APP_EXPORT QFont font(TextStyle style);
// Applies font(style) to the widget.
YVN_APP_EXPORT void setTextStyle(QWidget* widget, TextStyle style);

// Gives the widget a role ("muted", "error", "chip", "outline", ...) that the application
// style sheet styles; a widget already on screen takes the new role's look at once.
YVN_APP_EXPORT void setRole(QWidget* widget, const char* role);

// The application-wide style sheet for the given page background.
YVN_APP_EXPORT QString styleSheet(const QColor& pageBackground);
// Installs fonts, palette and style sheet on the application.
YVN_APP_EXPORT void applyToApplication(const QColor& pageBackground);

} // namespace yvn::theme
