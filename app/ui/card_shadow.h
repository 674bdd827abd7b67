#pragma once

#include "app_export.h"
#include "ui/theme.h"

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

namespace yvn {

// A soft shadow under a card: a sibling widget stacked just below it that follows its place
// and size. It draws one small blurred picture, made once, stretched around the card, so a
// repaint inside the card (a blinking text cursor) costs no blur, unlike a graphics effect,
// which renders and blurs the whole card off screen on every paint.
class YVN_APP_EXPORT CardShadow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int blurRadius = 28;
        QPoint offset{0, 6};
        QColor color = theme::kCardShadow;
        int cornerRadius = 12;
        // The part of the card's rectangle its background does not fill (style-sheet margins).
        QMargins inset;
    };

    // Follows `card`, which must have a parent widget.
    CardShadow(QWidget* card, Look look);

    // Shown with the card while on; hidden when off.
    void setOn(bool on);
    bool isOn() const { return m_on; }

    // The rectangle the shadow takes in the card's parent, for the card's current place.
    QRect shadowRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QPixmap tile(qreal devicePixelRatio) const;

    QWidget* m_card;
    Look m_look;
    bool m_on = true;
    mutable QPixmap m_tile;
};

} // namespace yvn
