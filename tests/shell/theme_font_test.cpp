// The face that UI text is drawn with, as the font matcher of this system resolves it: a
// plain (sans-serif) Chinese face, never the Kai face kept for the slogans, whichever of the
// listed families the system has. Windows (and Wine) used to hand a missing family to its
// dialog face, which resolved to a Kai face.
#include "ui/theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

using namespace yvn;

class ThemeFontTest : public QObject {
    Q_OBJECT
private slots:
    void uiTextIsPlainChinese_data();
    void uiTextIsPlainChinese();
};

void ThemeFontTest::uiTextIsPlainChinese_data() {
    QTest::addColumn<theme::TextStyle>("style");
    QTest::newRow("headline") << theme::TextStyle::HeadlineLarge;
    QTest::newRow("title") << theme::TextStyle::TitleMedium;
    QTest::newRow("body") << theme::TextStyle::BodyMedium;
    QTest::newRow("small") << theme::TextStyle::BodySmall;
}

void ThemeFontTest::uiTextIsPlainChinese() {
    QFETCH(theme::TextStyle, style);
    const QFont font = theme::font(style);
    QCOMPARE(font.families().value(0), QStringLiteral("Microsoft YaHei UI"));
    const QString resolved = QFontInfo(font).family();
    for (const QString& kai : theme::kaiFontFamilies())
        QVERIFY2(resolved != kai, qPrintable(resolved));
    QVERIFY2(!resolved.contains(QLatin1String("Kai"), Qt::CaseInsensitive), qPrintable(resolved));
    // The face drawn has the Chinese characters itself, without a fallback of its own choosing.
    QVERIFY2(QFontMetrics(font).inFont(QChar(0x4E2D)), qPrintable(resolved)); // 中
}

QTEST_MAIN(ThemeFontTest)
#include "theme_font_test.moc"
