// The name proposed when saving a peer's file.
#include "chat/attachment_rules.h"

#include <QTest>

using namespace yvn;

namespace {
// Each face is one character but two UTF-16 units in a QString, so emoji(60) has size() 120. A cut
// at an odd place would split a pair.
QString emoji(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8("\xF0\x9F\x98\x80");
    return text;
}
} // namespace

// Each table row gives a name as the peer sent it and the name to propose. One test body checks
// all rows for the result, the limit of 120 UTF-16 units and stability.
class AttachmentFileNameTest : public QObject {
    Q_OBJECT
private slots:
    void proposedName_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("parent folders") << "../../Windows/evil.exe"
                                        << "evil.exe";
        QTest::newRow("windows path") << "C:\\Users\\me\\报告.pdf"
                                      << "报告.pdf";
        QTest::newRow("reserved device") << "con.txt"
                                         << "_con.txt";
        QTest::newRow("trailing dots and spaces") << "name. . "
                                                  << "name";
        // Only dots remain after the last slash, and they are stripped too, so the fixed name
        // stands in for the empty one.
        QTest::newRow("nothing left") << "../.."
                                      << "附件";
        QTest::newRow("long name") << QString(300, QChar(u'长')) << QString(120, QChar(u'长'));
        // Found by fuzzing: the mark in front of a device name took the name over the limit.
        QTest::newRow("device name at the limit")
            << "CON." + QString(130, QLatin1Char('a')) << "_CON." + QString(115, QLatin1Char('a'));
        // With the mark the 120th unit is the second dot, which may not end a name, so 119 units
        // remain.
        QTest::newRow("device name cut at a dot")
            << "NUL." + QString(114, QLatin1Char('a')) + "." + QString(20, QLatin1Char('b'))
            << "_NUL." + QString(114, QLatin1Char('a'));
        // Found by fuzzing: a space behind the leading dots was left at the front.
        QTest::newRow("space behind leading dots")
            << QStringLiteral("...\u0001\u0001 .ned. .") << "ned";
        QTest::newRow("white space bared by the cut")
            << QString(119, QLatin1Char('a')) + QChar(0x2000) + "bbbb"
            << QString(119, QLatin1Char('a'));
        // The mark and "COM1.x" take 7 of 120 units. The 113 left hold 56 whole faces, and the odd
        // unit is dropped.
        QTest::newRow("device name cut inside a character")
            << "COM1.x" + emoji(60) << "_COM1.x" + emoji(56);
    }
    void proposedName() {
        QFETCH(QString, sent);
        QFETCH(QString, proposed);
        const QString name = safeAttachmentFileName(sent);
        QCOMPARE(name, proposed);
        QVERIFY(name.size() <= 120);
        // Cleaning a proposed name again must change nothing: "_con.txt" gets no second mark.
        QCOMPARE(safeAttachmentFileName(name), name);
    }
};

QTEST_GUILESS_MAIN(AttachmentFileNameTest)
#include "attachment_file_name_test.moc"
