#include "ui/category_grid_rules.h"

#include <QApplication>
#include <QFont>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace yvn {

CategoryGridLayout categoryGridLayout(double width, double textScale) {
    CategoryGridLayout layout;
    layout.rowHeight = 86 * textScale;
    if (textScale > 1.3) {
        const int columns = static_cast<int>(std::floor(width / (76 * textScale)));
        layout.columns = std::clamp(columns, 2, 10);
        layout.labelLines = 2;
        return layout;
    }
    layout.labelLines = 1;
    if (width >= 850)
        layout.columns = 10;
    else if (width >= 320)
        layout.columns = 5;
    else
        layout.columns = 4;
    return layout;
}

double systemTextScale() {
    double scale = 1.0;
#ifdef Q_OS_WIN
    // "Make text bigger" in the Windows accessibility settings, in percent.
    const QSettings accessibility(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
        QSettings::NativeFormat);
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor"), 100).toInt();
    if (percent >= 100 && percent <= 225)
        scale = percent / 100.0;
#endif
    const double points = QApplication::font().pointSizeF();
    // A smaller face than the default is the toolkit's, not the user's choice.
    if (points > 13.0)
        scale *= points / 13.0;
    return scale;
}

} // namespace yvn
