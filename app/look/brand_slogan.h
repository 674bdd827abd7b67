#pragma once

#include "app_export.h"

#include <QFont>
#include <QWidget>

namespace yvn {

// The slogan "Yorvane助你" + "飞黄腾达" in the Kai face. It shrinks as a whole to fit the
// space it gets and never grows; a screen reader reads it once as one label.
class YVN_APP_EXPORT BrandSlogan : public QWidget {
    Q_OBJECT
public:
    explicit BrandSlogan(bool onDark, QWidget* parent = nullptr);

    static QString firstRun() { return QStringLiteral("Yorvane助你"); }
    static QString secondRun() { return QStringLiteral("飞黄腾达"); }
    static QFont sloganFont();

    bool onDark() const { return m_onDark; }
    QColor firstColor() const;
    QColor secondColor() const;
    // The size of the line at its full size.
    QSize naturalSize() const;
    // The factor the line is drawn at in the current size: 1 or less.
    qreal scaleFactor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_onDark;
};

} // namespace yvn
