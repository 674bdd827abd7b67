#include "look/brand_mark.h"
#include "look/brand_slogan.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace yvn;

namespace {

// Fails the test on any warning the drawing prints.
QStringList g_messages;
void collectMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << text;
}

QImage paintMark(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    YVPainter().paint(painter, size);
    painter.end();
    return image;
}

// The pixel under a point of the 100 × 100 design space.
QColor at(const QImage& image, qreal x, qreal y) {
    return image.pixelColor(int(x * image.width() / 100.0), int(y * image.height() / 100.0));
}

bool near(const QColor& a, const QColor& b, int tolerance = 24) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

class BrandMarkTest : public QObject {
    Q_OBJECT
private slots:
    void paintsLayersAtAnySize_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("88 x 88") << QSize(88, 88);
        QTest::newRow("176 x 88") << QSize(176, 88);
        QTest::newRow("44 x 44") << QSize(44, 44);
    }

    void paintsLayersAtAnySize() {
        QFETCH(QSize, size);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        const QImage image = paintMark(size);
        qInstallMessageHandler(previous);
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));

        // Rounded plate: the very corner stays clear, the edges carry the gradient.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QVERIFY(near(at(image, 50, 1), QColor(0x29, 0x9A, 0xFF), 30));
        QVERIFY(near(at(image, 50, 99), QColor(0x07, 0x4B, 0xE3), 30));
        // The second letter is orange, its counter the darker blue, the first letter white.
        QVERIFY(near(at(image, 84, 26), QColor(0xFF, 0xA3, 0x17)));
        QVERIFY(near(at(image, 70, 34), QColor(0x09, 0x60, 0xEF)));
        QVERIFY(near(at(image, 27, 72), Qt::white));
        // The first letter lies over the second letter's slanted left edge (a sliver that
        // needs a few pixels per unit to show).
        if (size.width() >= 88)
            QVERIFY(near(at(image, 60, 28), Qt::white));
        // The swoosh passes under the letters on its way up the right side.
        QVERIFY(near(at(image, 88.2, 62), Qt::white, 60));
    }

    void stretchedMarkHasEllipticalCorners() {
        const QImage square = paintMark(QSize(88, 88));
        const QImage wide = paintMark(QSize(176, 88));
        // A pixel 10 px in from the left at the top edge is still in the clear corner of the
        // wide mark (radius 38.7 × 19.4 px), but inside the square mark's plate column.
        QCOMPARE(wide.pixelColor(10, 1).alpha(), 0);
        QVERIFY(square.pixelColor(20, 1).alpha() > 200);
        QCOMPARE(wide.pixelColor(20, 1).alpha(), 0);
    }

    void swooshIsThreeDesignUnitsWide() {
        // At 88 × 88 one design unit is 0.88 px: the stroke of width 3 covers 2.64 px. Count
        // the white run across the swoosh where it runs level (x 32.4, y 83.7), below the
        // first letter's foot.
        const QImage image = paintMark(QSize(880, 880)); // 8.8 px per design unit
        int white = 0;
        for (int y = 690; y < 790; ++y) {
            if (near(image.pixelColor(285, y), Qt::white, 40))
                ++white;
        }
        // At 8.8 px per unit: about 26.4 px of stroke.
        QVERIFY2(white >= 24 && white <= 30, qPrintable(QString::number(white)));
    }

    void brandMarkWidgetIs88Square() {
        BrandMark mark;
        QCOMPARE(mark.size(), QSize(88, 88));
        mark.show();
        const QImage shot = mark.grab().toImage();
        QVERIFY(near(shot.pixelColor(75, 23), QColor(0xFF, 0xA3, 0x17)));
    }

    void sloganRunsAndColours_data() {
        QTest::addColumn<bool>("onDark");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::newRow("dark") << true << QColor(0xED, 0xF5, 0xFF) << QColor(0xFF, 0xBB, 0x59);
        QTest::newRow("light") << false << QColor(0x15, 0x65, 0xCE) << QColor(0xE5, 0x8A, 0x10);
    }

    void sloganRunsAndColours() {
        QFETCH(bool, onDark);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        BrandSlogan slogan(onDark);
        QCOMPARE(slogan.firstColor(), first);
        QCOMPARE(slogan.secondColor(), second);
        const QFont font = BrandSlogan::sloganFont();
        QCOMPARE(font.families().mid(0, 2), (QStringList{"KaiTi", "STKaiti"}));
        QCOMPARE(font.families().last(), QStringLiteral("serif"));
        // Other Kai text of the program uses the same faces in the same order.
        QCOMPARE(theme::kaiFontFamilies(), font.families());
        QCOMPARE(font.pixelSize(), 24);
        QCOMPARE(font.weight(), QFont::DemiBold);
        QVERIFY(font.italic());
        // Unhinted: hinting a Kai face first measures dozens of its glyphs (theme::kaiFont).
        QCOMPARE(font.hintingPreference(), QFont::PreferNoHinting);
    }

    void sloganShrinksButNeverGrows() {
        QWidget holder;
        auto* row = new QHBoxLayout(&holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto* slogan = new BrandSlogan(true);
        slogan->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        row->addWidget(slogan);
        row->addStretch(1);
        const QSize natural = slogan->naturalSize();
        holder.resize(natural.width() * 3, natural.height());
        holder.show();
        QTRY_COMPARE(slogan->width(), natural.width());
        QCOMPARE(slogan->scaleFactor(), 1.0);
        holder.resize(natural.width() / 2, natural.height());
        QTRY_VERIFY(slogan->width() <= natural.width() / 2);
        QVERIFY(slogan->scaleFactor() < 0.55);
        QVERIFY(slogan->scaleFactor() > 0.3);
        // Still drawn: some pixels carry the run colours.
        const QImage shot = slogan->grab().toImage();
        bool inked = false;
        for (int x = 0; x < shot.width() && !inked; ++x)
            for (int y = 0; y < shot.height() && !inked; ++y)
                inked = near(shot.pixelColor(x, y), QColor(0xFF, 0xBB, 0x59), 40);
        QVERIFY(inked);
    }

    void sloganIsOneAccessibleLabel() {
        BrandSlogan slogan(false);
        slogan.show();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&slogan);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Yorvane助你飞黄腾达"));
        QCOMPARE(face->childCount(), 0);
    }
};

QTEST_MAIN(BrandMarkTest)
#include "brand_mark_test.moc"
