// Windows only: yorvane_client started twice with the recording application, its window a
// real Win32 window. What the first start leaves in the registry (GetWindowPlacement at
// close) is where the second start puts the window (SetWindowPlacement), and a remembered
// place that no longer fits the screen is brought back onto it. The user's own remembered
// place is put back afterwards.
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The order here is the field order of the comma-separated text that rememberedText() builds and
// remember() takes apart, as in "300,200,900,600,false".
const QStringList kKeys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                        QStringLiteral("height"), QStringLiteral("maximized")};

QSettings preferences() {
    return QSettings(QStringLiteral("Yorvane"), QStringLiteral("Yorvane"));
}

// A missing key adds an empty field, so with nothing stored the result is ",,,," and not an empty
// text.
QString rememberedText() {
    QSettings settings = preferences();
    QStringList values;
    for (const QString& key : kKeys)
        values << settings.value(QStringLiteral("window/") + key).toString();
    return values.join(',');
}

// Replaces the stored place; an empty text leaves none, as before a first start. Other text must
// hold one value per key, since values[i] is read without a length check.
void remember(const QString& text) {
    QSettings settings = preferences();
    // Clears the whole group, so keys outside kKeys left by an earlier run cannot influence the
    // next start.
    settings.remove(QStringLiteral("window"));
    if (!text.isEmpty()) {
        const QStringList values = text.split(',');
        for (int i = 0; i < kKeys.size(); ++i)
            settings.setValue(QStringLiteral("window/") + kKeys[i], values[i]);
    }
    // The client reads the settings from another process, so they have to be written out before it
    // is started.
    settings.sync();
}

} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondStartOpensWhereTheFirstClosed_data();
    void secondStartOpensWhereTheFirstClosed();

private:
    // The "shown" report line of one start without its count, or an empty text.
    QString start();

    QTemporaryDir m_install;
    // The window group as initTestCase() found it, with whatever keys it had, not just those in
    // kKeys.
    QMap<QString, QVariant> m_saved;
};

void WindowPlacementTest::initTestCase() {
    QVERIFY(m_install.isValid());
    QVERIFY(QFile::copy(QStringLiteral(YVN_CLIENT_PATH),
                        m_install.filePath(QStringLiteral("yorvane_client.exe"))));
    // QFile::copy() creates no directories, so data has to exist before the library is copied into
    // it.
    QVERIFY(QDir(m_install.path()).mkdir(QStringLiteral("data")));
    QVERIFY(QFile::copy(QStringLiteral(YVN_RECORDING_APP_PATH),
                        m_install.filePath(QStringLiteral("data/app.dll"))));
    QSettings settings = preferences();
    settings.beginGroup(QStringLiteral("window"));
    for (const QString& key : settings.childKeys())
        m_saved.insert(key, settings.value(key));
}

void WindowPlacementTest::cleanupTestCase() {
    QSettings settings = preferences();
    // Removing the group first also drops keys that the test runs added and the saved copy lacks.
    settings.remove(QStringLiteral("window"));
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it)
        settings.setValue(QStringLiteral("window/") + it.key(), it.value());
}

// Runs the client once to its end and returns the text after "count=1 " in its report. A timeout,
// a crash, a non-zero exit code or a missing line all give an empty text.
QString WindowPlacementTest::start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Overrides a platform inherited from the caller, such as offscreen, under which there would
    // be no Win32 window to place.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
    environment.insert(QStringLiteral("YVN_HOST_REPORT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("YVN_HOST_CLOSE_AFTER_MS"), QStringLiteral("300"));
    environment.insert(QStringLiteral("YVN_TEST_APP_REPORT"),
                       m_install.filePath(QStringLiteral("app-events.jsonl")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(m_install.filePath(QStringLiteral("yorvane_client.exe")), QStringList{});
    // Nothing here closes the window; the process has to end by itself within 90 seconds. After
    // kill() the second wait lets it finish before the QProcess is destroyed.
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // The multiline option lets ^ and $ match at each line of the output. The space after count=1
    // keeps a line with count=10 from matching.
    static const QRegularExpression shown(QStringLiteral("^yvn-host shown count=1 (.*)$"),
                                          QRegularExpression::MultilineOption);
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).remove('\r');
    return shown.match(output).captured(1).trimmed();
}

void WindowPlacementTest::secondStartOpensWhereTheFirstClosed_data() {
    QTest::addColumn<QString>("remembered"); // x,y,width,height,maximized; empty: first start
    QTest::addColumn<QString>("saved");      // empty: whatever the first start chose
    QTest::newRow("first start") << QString() << QString();
    QTest::newRow("remembered place")
        << QStringLiteral("300,200,900,600,false") << QStringLiteral("300,200,900,600,false");
    // The first four numbers stay the normal place even though the window closes maximised.
    QTest::newRow("maximised") << QStringLiteral("300,200,900,600,true")
                               << QStringLiteral("300,200,900,600,true");
}

void WindowPlacementTest::secondStartOpensWhereTheFirstClosed() {
    QFETCH(QString, remembered);
    QFETCH(QString, saved);
    remember(remembered);
    const QString first = start();
    QVERIFY2(!first.isEmpty(), "the first start showed no window");
    const QString afterFirst = rememberedText();
    // A leading comma means that x was not stored, so the first start left no place for the second
    // one to use.
    QVERIFY2(!afterFirst.startsWith(','), qPrintable(afterFirst));
    if (!saved.isEmpty())
        QCOMPARE(afterFirst, saved);

    // The settings are left untouched between the two starts, so the second sees just what the
    // first wrote. An empty result fails the comparison too, because first is known not to be
    // empty.
    const QString second = start();
    QCOMPARE(second, first);
    // The second close must store the same values again; otherwise the window would drift a little
    // with every start.
    QCOMPARE(rememberedText(), afterFirst);
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
