// The shadow under a card: it follows the card's place, size and visibility, and it darkens
// the background around the card's lower edge (where its offset throws it), fading out
// within its reach, at any pixel ratio (run again at 150 % and 200 %).
#include "ui/card_shadow.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace yvn;

namespace {

// A light page with one card on it, as the login page has.
struct Page {
    QWidget page;
    QWidget* card = new QWidget(&page);
    CardShadow* shadow = nullptr;

    Page() {
        page.resize(600, 600);
        page.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        page.setPalette(palette);
        card->setGeometry(150, 150, 300, 300);
        card->setAutoFillBackground(true);
        card->setPalette(palette);
        shadow = new CardShadow(card, {.blurRadius = 28,
                                       .offset = QPoint(0, 6),
                                       .color = QColor(0, 0, 0, 120),
                                       .inset = QMargins(0, 4, 0, 4)});
    }
    // The page as drawn on its screen (QT_SCALE_FACTOR sets the pixel ratio), scaled back to
    // logical pixels so that the checks read the same places at any ratio.
    QImage picture() {
        const qreal ratio = page.devicePixelRatioF();
        QImage image(page.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        page.render(&image);
        return image.scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
};

int darkness(const QImage& image, int x, int y) {
    return 255 - qGray(image.pixel(x, y));
}

} // namespace

class CardShadowTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheCard();
    void darkensAroundTheLowerEdgeWithinItsReach();
    void offOrHiddenCardShowsNone();
};

void CardShadowTest::followsTheCard() {
    Page page;
    page.page.show();
    QVERIFY(page.shadow->isVisible());
    // The card's background rectangle (less its insets), moved by the offset, plus the reach.
    QCOMPARE(page.shadow->geometry(), QRect(150 - 28, 154 + 6 - 28, 300 + 56, 292 + 56));
    page.card->setGeometry(100, 80, 200, 240);
    QCOMPARE(page.shadow->geometry(), QRect(100 - 28, 84 + 6 - 28, 200 + 56, 232 + 56));
    // Drawn under the card, never over it.
    const QObjectList children = page.page.children();
    QVERIFY(children.indexOf(page.shadow) < children.indexOf(page.card));
    QVERIFY(page.shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void CardShadowTest::darkensAroundTheLowerEdgeWithinItsReach() {
    Page page;
    page.page.show();
    const QImage image = page.picture();
    const int middle = 300;
    const int cardBottom = 150 + 300 - 4; // its background ends above the inset
    // Just below the card's background the shadow is clearly there, and stronger than just
    // above its top edge (the offset throws it downwards).
    const int below = darkness(image, middle, cardBottom + 4);
    const int above = darkness(image, middle, 154 - 4);
    QVERIFY2(below > 10, qPrintable(QString::number(below)));
    QVERIFY2(below > above, qPrintable(QStringLiteral("%1 %2").arg(below).arg(above)));
    // It fades with distance and is gone beyond its reach.
    QVERIFY(darkness(image, middle, cardBottom + 20) < below);
    QCOMPARE(darkness(image, middle, cardBottom + 6 + 28 + 2), 0);
    QCOMPARE(darkness(image, 150 - 28 - 2, middle), 0);
    // The card itself stays as it is.
    QCOMPARE(darkness(image, middle, middle), 0);
    // The corners are round: the shadow is weaker off the corner than beside an edge.
    QVERIFY(darkness(image, 150 - 6, 154 - 6 + 6) < darkness(image, 150 - 6, middle));
}

void CardShadowTest::offOrHiddenCardShowsNone() {
    Page page;
    page.page.show();
    page.shadow->setOn(false);
    QVERIFY(!page.shadow->isVisible());
    QCOMPARE(darkness(page.picture(), 300, 450), 0);
    page.shadow->setOn(true);
    QVERIFY(page.shadow->isVisible());
    page.card->hide();
    QVERIFY(!page.shadow->isVisible());
    page.card->show();
    QVERIFY(page.shadow->isVisible());
}

QTEST_MAIN(CardShadowTest)
#include "card_shadow_test.moc"
