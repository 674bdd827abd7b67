// Starts yorvane_client the way a user does and watches it from outside: its exit code,
// standard error, the diagnostic lines it prints under YVN_HOST_REPORT=1 and, with the
// recording application library installed in its data folder, what the application saw.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Chooses how the program gets a screen. Offscreen starts it directly with Qt's offscreen
// platform, while Xvfb wraps it in xvfb-run and uses the xcb platform, so there is a real X server
// to ask about the window.
enum class Surface { Offscreen, Xvfb };
// How the window gets closed: by the host's diagnostic timer, or by a client of the X
// server sending WM_DELETE_WINDOW as a window manager does for the close button.
enum class Closing { HostTimer, WindowSystem };
// Says what run() puts in the data folder beside the program. RealApp starts the built program
// where it stands. NoView, ThrowingApp and LacksComponent install the same library as RecordingApp
// and differ from it only in one environment variable that run() sets.
enum class Install {
    RealApp,
    RecordingApp,
    NoDataFolder,
    NotALibrary,
    NoEntries,
    NoView,
    ThrowingApp,
    LacksComponent
};

struct Outcome {
    // Stays -1 when the program has to be killed or ends by a crash, so a comparison with 0, 1 or
    // 2 fails in both cases.
    int exitCode = -1;
    QString stderrText;
    QStringList report;           // "yvn-host ..." lines without the prefix
    QList<QJsonObject> appEvents; // what the recording application wrote
};

// key=value pairs of one report line.
QMap<QString, QString> fields(const QString& line) {
    QMap<QString, QString> result;
    // A value ends at the first space and a word without an equals sign is passed over. From
    // "shown dpi=96 client=1280x720" come dpi with 96 and client with 1280x720. If a key occurs
    // twice, the later value wins.
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(\\S+)"));
    for (auto it = pair.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        result.insert(match.captured(1), match.captured(2));
    }
    return result;
}

QStringList linesStartingWith(const QStringList& report, const QString& event) {
    QStringList result;
    for (const QString& line : report) {
        // The event name has to be the whole line or be followed by a space, so that a longer name
        // that merely begins the same way is not counted.
        if (line == event || line.startsWith(event + QLatin1Char(' ')))
            result.append(line);
    }
    return result;
}

// Keeps the order in which the application wrote the events, which the tests rely on when they
// take the first one.
QList<QJsonObject> eventsNamed(const QList<QJsonObject>& events, const QString& name) {
    QList<QJsonObject> result;
    for (const QJsonObject& event : events) {
        if (event.value(QStringLiteral("event")).toString() == name)
            result.append(event);
    }
    return result;
}

} // namespace

// QTest::addColumn and QFETCH carry the values through Qt's meta-type system, which needs these
// two enums declared. The declarations have to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Surface)
Q_DECLARE_METATYPE(Install)

class HostProgramTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row it added. Column names and types there must match the QFETCH lines in the test.
    void showsTheWindowAfterTheFirstFrame_data();
    void showsTheWindowAfterTheFirstFrame();
    void scalesToTheNearestMonitor_data();
    void scalesToTheNearestMonitor();
    void reopensWhereItWasLeft_data();
    void reopensWhereItWasLeft();
    void handsOverTheArguments_data();
    void handsOverTheArguments();
    void refusesToRunWithoutTheApplication_data();
    void refusesToRunWithoutTheApplication();
    void refusesAMistypedOption_data();
    void refusesAMistypedOption();
    void asksForADisplayWhenThereIsNone();
    void endsWhenTheWindowSystemClosesIt_data();
    void endsWhenTheWindowSystemClosesIt();
    void titleBarFollowsTheDesktopScheme_data();
    void titleBarFollowsTheDesktopScheme();

private:
    // With the defaults the program closes itself by timer, so a plain call ends without outside
    // help. A test that chooses WindowSystem depends on the closer program instead.
    Outcome run(Surface display, Install install, const QStringList& arguments = {},
                const QMap<QString, QString>& extraEnvironment = {},
                Closing closing = Closing::HostTimer);
    // Lives as long as the test object. It holds the install folder of each run and the KDE
    // settings, which must still exist while the started program reads them.
    QTemporaryDir m_scratch;
};

// Lays out the installation, composes the environment, starts the program and waits for its end,
// then turns its output and the event file into an Outcome. It judges nothing itself: even a
// timeout comes back as an Outcome, with exit code -1, and the calling test decides what counts as
// success.
Outcome HostProgramTest::run(Surface display, Install install, const QStringList& arguments,
                             const QMap<QString, QString>& extraEnvironment, Closing closing) {
    Outcome outcome;
    // Each run gets a folder of its own, so no settings or events carry over from one to the next.
    // The folder is deleted when run() returns, which is why the Outcome holds the contents of the
    // event file and not its path.
    QTemporaryDir installDir(m_scratch.filePath(QStringLiteral("install-XXXXXX")));
    if (!installDir.isValid())
        qFatal("no temporary folder");
    QString program = QStringLiteral(YVN_CLIENT_PATH);
    const QString appReport = installDir.filePath(QStringLiteral("app-events.jsonl"));
    if (install != Install::RealApp) {
        // A copy of the program in a folder of its own, with the data folder each case needs.
        program = installDir.filePath(QStringLiteral("yorvane_client"));
        QFile::copy(QStringLiteral(YVN_CLIENT_PATH), program);
        QDir(installDir.path()).mkdir(QStringLiteral("data"));
        const QString library = installDir.filePath(QStringLiteral("data/libapp.so"));
        // The cases differ only in what ends up at data/libapp.so. The environment variables set
        // further down tell the cases that share the recording library apart.
        switch (install) {
        case Install::RecordingApp:
        case Install::NoView:
        case Install::ThrowingApp:
        case Install::LacksComponent:
            QFile::copy(QStringLiteral(YVN_RECORDING_APP_PATH), library);
            break;
        case Install::NoEntries:
            QFile::copy(QStringLiteral(YVN_EMPTY_LIBRARY_PATH), library);
            break;
        // The braces end the life of the QFile here, which writes out and closes the file before
        // the program is started.
        case Install::NotALibrary: {
            QFile file(library);
            if (file.open(QIODevice::WriteOnly))
                file.write("this is not a shared library\n");
            break;
        }
        case Install::NoDataFolder:
            // Takes away the folder that was created for all cases just above, so the copied
            // program has no data folder beside it.
            QDir(installDir.filePath(QStringLiteral("data"))).removeRecursively();
            break;
        case Install::RealApp:
            break;
        }
    }

    // Starts from the test's own environment, so that things such as PATH stay available to
    // xvfb-run and the shell. Each insert below replaces an inherited value of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), display == Surface::Xvfb
                                                              ? QStringLiteral("xcb")
                                                              : QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("YVN_HOST_REPORT"), QStringLiteral("1"));
    // The timer is set only for HostTimer. When the window system is to close the window, a timer
    // of 300 ms could get there first and the test would prove nothing about the closer.
    if (closing == Closing::HostTimer)
        environment.insert(QStringLiteral("YVN_HOST_CLOSE_AFTER_MS"), QStringLiteral("300"));
    environment.insert(QStringLiteral("YVN_TEST_APP_REPORT"), appReport);
    // The real application finds no backend on this closed port and stays on its own pages.
    environment.insert(QStringLiteral("YVN_LAUNCH_API_BASE_URL"),
                       QStringLiteral("http://127.0.0.1:9"));
    // Points the settings into the fresh install folder, so a window place remembered on the
    // developer's machine neither affects the run nor gets overwritten by it.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       installDir.filePath(QStringLiteral("config")));
    if (install == Install::NoView)
        environment.insert(QStringLiteral("YVN_TEST_APP_NO_VIEW"), QStringLiteral("1"));
    if (install == Install::ThrowingApp)
        environment.insert(QStringLiteral("YVN_TEST_APP_THROW"), QStringLiteral("1"));
    if (install == Install::LacksComponent)
        environment.insert(QStringLiteral("YVN_TEST_APP_LACKS"), QStringLiteral("location"));
    // Comes last so that a caller can replace any value set above. The tests for the remembered
    // window and for the KDE colours replace XDG_CONFIG_HOME this way.
    for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
        environment.insert(it.key(), it.value());

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(installDir.path());
    QByteArray errors;
    QByteArray output;
    // xvfb-run -a can lose the race for a display number to a parallel test; try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // This branch starts its own virtual display and passes no arguments on to the program.
        // Its one caller asks for Xvfb and gives an empty list.
        if (closing == Closing::WindowSystem) {
#ifdef YVN_WINDOW_CLOSER_PATH
            // The program and the closer share one virtual display; the program's exit code
            // is the result, 99 when the closer found no window.
            const QString script = QStringLiteral(
                "\"$1\" & host=$!; \"$2\" Pellarin 30000; closer=$?; wait $host; code=$?; "
                "[ $closer -eq 0 ] || exit 99; exit $code");
            // After "sh -c script" the next word becomes $0, so the second "sh" only fills that
            // place, the program is $1 and the closer $2. The program runs in the background, and
            // "wait $host" collects its exit code once the closer is done.
            process.start(QStringLiteral("xvfb-run"),
                          QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                      QStringLiteral("-screen 0 1600x1000x24"),
                                      QStringLiteral("sh"), QStringLiteral("-c"), script,
                                      QStringLiteral("sh"), program,
                                      QStringLiteral(YVN_WINDOW_CLOSER_PATH)});
#endif
        } else if (display == Surface::Xvfb) {
            // The screen size matters to the expected values: reopensWhereItWasLeft counts on a
            // work area of 1600 x 1000. The option -a lets xvfb-run look for a free display
            // number, since tests may run in parallel.
            process.start(QStringLiteral("xvfb-run"),
                          QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                      QStringLiteral("-screen 0 1600x1000x24"), program} +
                              arguments);
        } else {
            process.start(program, arguments);
        }
        // Also false when the program could not be started at all. The early return leaves the
        // Outcome at its defaults, apart from the warning with whatever the program had written to
        // standard error.
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            qWarning("the program did not end: %s", process.readAllStandardError().constData());
            return outcome;
        }
        errors = process.readAllStandardError();
        output = process.readAllStandardOutput();
        // Another attempt is made only when Xvfb itself did not start. Any other failure is a
        // result the test wants to see, so it ends the loop at once. If the third attempt fails
        // the same way, its output and exit code are what gets returned.
        if (display != Surface::Xvfb || process.exitCode() == 0 ||
            !errors.contains("Xvfb failed to start"))
            break;
    }
    // After a crash the exit code has no meaning, so -1 stands in for it.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.stderrText = QString::fromUtf8(errors);
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        // The prefix including its space is nine characters long, so "yvn-host shown dpi=96" is
        // kept as "shown dpi=96". Other output of the program is dropped.
        if (line.startsWith(QLatin1String("yvn-host ")))
            outcome.report.append(line.mid(9).trimmed());
    }
    QFile events(appReport);
    // The file does not exist when no recording library ran, for instance with RealApp or
    // NoDataFolder. The list of events then stays empty, which is not an error here.
    if (events.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : events.readAll().split('\n')) {
            // Each line holds one JSON object. Splitting at the line ends leaves an empty piece
            // after the last one, which is skipped.
            if (!line.trimmed().isEmpty())
                outcome.appEvents.append(QJsonDocument::fromJson(line).object());
        }
    }
    return outcome;
}

static void requireDisplay(Surface display) {
    if (display == Surface::Xvfb &&
        QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        QSKIP("xvfb-run is not installed");
}

void HostProgramTest::showsTheWindowAfterTheFirstFrame_data() {
    QTest::addColumn<Surface>("display");
    QTest::addColumn<Install>("install");
    // Both applications run on both surfaces. The real one shows that the host works with what is
    // built, the recording one adds a view from the application's side.
    QTest::newRow("offscreen, recording app") << Surface::Offscreen << Install::RecordingApp;
    QTest::newRow("xvfb, recording app") << Surface::Xvfb << Install::RecordingApp;
    QTest::newRow("offscreen, real app") << Surface::Offscreen << Install::RealApp;
    QTest::newRow("xvfb, real app") << Surface::Xvfb << Install::RealApp;
}

void HostProgramTest::showsTheWindowAfterTheFirstFrame() {
    QFETCH(Surface, display);
    QFETCH(Install, install);
    requireDisplay(display);
    const Outcome outcome = run(display, install);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    QVERIFY(!outcome.stderrText.contains(QLatin1String("Failed to create view controller.")));

    // The first frame comes while the window is still hidden; then it is shown, once.
    const QStringList frames = linesStartingWith(outcome.report, QStringLiteral("first-frame"));
    const QStringList shown = linesStartingWith(outcome.report, QStringLiteral("shown"));
    // The sizes are checked before first() is called below, because a failed QCOMPARE leaves the
    // test and first() must not be called on an empty list.
    QCOMPARE(frames.size(), 1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(fields(frames.first()).value(QStringLiteral("visible")), QStringLiteral("0"));
    QCOMPARE(fields(frames.first()).value(QStringLiteral("exposed")), QStringLiteral("0"));
    // indexOf finds the whole line, and since each of the two occurs once, their positions in the
    // report give the order of events.
    QVERIFY(outcome.report.indexOf(frames.first()) < outcome.report.indexOf(shown.first()));
    // The frame painted on screen (what the start-up benchmark times) comes after showing.
    QCOMPARE(outcome.report.count(QStringLiteral("painted")), 1);
    QVERIFY(outcome.report.indexOf(shown.first()) <
            outcome.report.indexOf(QStringLiteral("painted")));

    const auto window = fields(shown.first());
    QCOMPARE(window.value(QStringLiteral("title")), QStringLiteral("Pellarin"));
    // The origin is the outer frame's, whatever frame the surface draws.
    QCOMPARE(window.value(QStringLiteral("frame")), QStringLiteral("10,10"));
    QCOMPARE(window.value(QStringLiteral("client")), QStringLiteral("1280x720"));
    // 96 dpi is a scale of 1, so the physical rectangle has the same numbers as frame and client
    // together. The scaled cases are covered by scalesToTheNearestMonitor.
    QCOMPARE(window.value(QStringLiteral("dpi")), QStringLiteral("96"));
    QCOMPARE(window.value(QStringLiteral("physical")), QStringLiteral("10,10,1280x720"));
    if (display == Surface::Xvfb)
        QCOMPARE(window.value(QStringLiteral("native")), QStringLiteral("10,10,1280x720"));
    QVERIFY(outcome.report.contains(QStringLiteral("closed")));
    // Neither surface hands Qt a desktop theme: the palette is light, so is the title bar.
    QCOMPARE(linesStartingWith(outcome.report, QStringLiteral("theme")),
             QStringList{QStringLiteral("theme dark=0")});

    // The events come from the recording library alone, so the rows with the real application end
    // with the checks on the report.
    if (install == Install::RecordingApp) {
        QStringList registered;
        for (const QJsonObject& event : eventsNamed(outcome.appEvents, QStringLiteral("register")))
            registered.append(event.value(QStringLiteral("name")).toString());
        // Compares the whole list, so the order of registration counts as well as the names. A
        // component added to the host has to be added here, and to the count of 6 in
        // refusesToRunWithoutTheApplication.
        QCOMPARE(registered,
                 (QStringList{QStringLiteral("audio_player"), QStringLiteral("file_dialogs"),
                              QStringLiteral("secure_credential_store"), QStringLiteral("location"),
                              QStringLiteral("audio_recorder"), QStringLiteral("url_launcher")}));
        // The first paint has to happen while the window is hidden and already at the full client
        // size, which is the application's side of the first-frame line checked above.
        const auto paints = eventsNamed(outcome.appEvents, QStringLiteral("paint"));
        QVERIFY(!paints.isEmpty());
        QCOMPARE(paints.first().value(QStringLiteral("windowVisible")).toBool(), false);
        QCOMPARE(paints.first().value(QStringLiteral("width")).toInt(), 1280);
        QCOMPARE(paints.first().value(QStringLiteral("height")).toInt(), 720);
        // Closing the window shut the application down before the program ended.
        QCOMPARE(eventsNamed(outcome.appEvents, QStringLiteral("destroyed")).size(), 1);
    }
}

void HostProgramTest::scalesToTheNearestMonitor_data() {
    QTest::addColumn<Surface>("display");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<QString>("physical");
    // The expected numbers are those of the unscaled window times the factor: 96 x 1.5 = 144 dpi,
    // 10 x 1.5 = 15 for the origin and 1280 x 720 becoming 1920 x 1080. That is larger than the
    // virtual screen, so a first start is not expected to be cut to fit.
    QTest::newRow("xvfb 150 %") << Surface::Xvfb << QStringLiteral("1.5") << QStringLiteral("144")
                                << QStringLiteral("15,15,1920x1080");
    // Here the origin does not come out whole: 10 x 1.25 = 12.5, and 12 is expected. The size
    // does, at 1600 x 900.
    QTest::newRow("xvfb 125 %") << Surface::Xvfb << QStringLiteral("1.25") << QStringLiteral("120")
                                << QStringLiteral("12,12,1600x900");
    QTest::newRow("offscreen 150 %") << Surface::Offscreen << QStringLiteral("1.5")
                                     << QStringLiteral("144") << QStringLiteral("15,15,1920x1080");
}

void HostProgramTest::scalesToTheNearestMonitor() {
    QFETCH(Surface, display);
    QFETCH(QString, scale);
    QFETCH(QString, dpi);
    QFETCH(QString, physical);
    requireDisplay(display);
    // QT_SCALE_FACTOR makes Qt scale the whole program, which stands in for a monitor with a
    // higher density. The fresh settings folder from run() means the window starts from its
    // default place.
    const Outcome outcome =
        run(display, Install::RecordingApp, {}, {{QStringLiteral("QT_SCALE_FACTOR"), scale}});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    const QStringList shown = linesStartingWith(outcome.report, QStringLiteral("shown"));
    QCOMPARE(shown.size(), 1);
    const auto window = fields(shown.first());
    QCOMPARE(window.value(QStringLiteral("dpi")), dpi);
    QCOMPARE(window.value(QStringLiteral("physical")), physical);
    // On X11 the server's own geometry of the window proves the placement.
    if (display == Surface::Xvfb)
        QCOMPARE(window.value(QStringLiteral("native")), physical);
}

void HostProgramTest::reopensWhereItWasLeft_data() {
    QTest::addColumn<QString>("remembered"); // x,y,width,height,maximized; empty: first start
    QTest::addColumn<QString>("physical");
    QTest::addColumn<QString>("saved");
    // The virtual screen is 1600 x 1000 and has no bars: its work area is all of it.
    QTest::newRow("first start") << QString() << QStringLiteral("10,10,1280x720")
                                 << QStringLiteral("10,10,1280,720,false");
    // Fits into the work area, so the rectangle is expected back unchanged both on screen and in
    // the settings.
    QTest::newRow("remembered place")
        << QStringLiteral("300,200,900,600,false") << QStringLiteral("300,200,900x600")
        << QStringLiteral("300,200,900,600,false");
    // Width and height are each cut to the work area, 3000 to 1600 and 2000 to 1000, which leaves
    // 0,0 as the only origin where the window fits.
    QTest::newRow("larger than the work area")
        << QStringLiteral("50,50,3000,2000,false") << QStringLiteral("0,0,1600x1000")
        << QStringLiteral("0,0,1600,1000,false");
    // The size is kept and the window is moved back until it just fits: 1600 - 900 = 700 and 1000
    // - 600 = 400. The corrected place is also what gets saved.
    QTest::newRow("on a monitor that is gone")
        << QStringLiteral("5000,3000,900,600,false") << QStringLiteral("700,400,900x600")
        << QStringLiteral("700,400,900,600,false");
    // The rectangle reported and saved is the normal one, next to the flag, so the window has a
    // size to return to when it is no longer maximised.
    QTest::newRow("maximised") << QStringLiteral("300,200,900,600,true")
                               << QStringLiteral("300,200,900x600")
                               << QStringLiteral("300,200,900,600,true");
}

void HostProgramTest::reopensWhereItWasLeft() {
    QFETCH(QString, remembered);
    QFETCH(QString, physical);
    QFETCH(QString, saved);
    requireDisplay(Surface::Xvfb);
    // A folder held by the test itself, since the one made by run() is gone by the time the saved
    // settings are read back.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString file = config.filePath(QStringLiteral("Yorvane/Yorvane.conf"));
    // The order is that of the comma-separated columns. The same list serves to write the
    // remembered values and to read the saved ones.
    const QStringList keys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                           QStringLiteral("height"), QStringLiteral("maximized")};
    // On a first start no file is written, so the host has to fall back on its default place. In
    // the other rows the end of this block destroys the QSettings object, which writes the file
    // out before the program is started.
    if (!remembered.isEmpty()) {
        QSettings settings(file, QSettings::IniFormat);
        const QStringList values = remembered.split(',');
        for (int i = 0; i < keys.size(); ++i)
            settings.setValue(QStringLiteral("window/") + keys[i], values[i]);
        // Each row with remembered values names this same monitor, including "remembered place",
        // where the window must still open exactly where it was.
        settings.setValue(QStringLiteral("window/monitor"), QStringLiteral("HDMI-9"));
    }
    const Outcome outcome = run(Surface::Xvfb, Install::RecordingApp, {},
                                {{QStringLiteral("XDG_CONFIG_HOME"), config.path()}});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    const QStringList shown = linesStartingWith(outcome.report, QStringLiteral("shown"));
    QCOMPARE(shown.size(), 1);
    const auto window = fields(shown.first());
    QCOMPARE(window.value(QStringLiteral("physical")), physical);
    // The host's own figure and the X server's must agree, so a wrong conversion in the report
    // alone would show up.
    QCOMPARE(window.value(QStringLiteral("native")), physical);

    // Closing remembered the window for the next start.
    QSettings settings(file, QSettings::IniFormat);
    // Read as text and joined in the order of the keys, so one comparison covers all five. A key
    // that was not saved shows as a gap between two commas.
    QStringList values;
    for (const QString& key : keys)
        values << settings.value(QStringLiteral("window/") + key).toString();
    QCOMPARE(values.join(','), saved);
}

void HostProgramTest::handsOverTheArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    // The empty argument must arrive as an element of its own and "a b" as a single one, so the
    // list fails to match if anything joins and splits the arguments on the way.
    QTest::newRow("non-ascii, empty and spaced") << QStringList{
        QStringLiteral("城市"), QStringLiteral("naïve café"),    QString(),
        QStringLiteral("a b"),  QStringLiteral("--region=杭州"), QStringLiteral("😀")};
    // Qt's own options belong to the application too; the host does not consume them.
    QTest::newRow("qt-looking options")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("minimal"),
                       QStringLiteral("-style"), QStringLiteral("windows")};
}

void HostProgramTest::handsOverTheArguments() {
    QFETCH(QStringList, arguments);
    const Outcome outcome = run(Surface::Offscreen, Install::RecordingApp, arguments);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    const auto created = eventsNamed(outcome.appEvents, QStringLiteral("create"));
    // The application has to be created exactly once, and first() below needs that one event.
    QCOMPARE(created.size(), 1);
    QStringList received;
    for (const QJsonValue& value : created.first().value(QStringLiteral("arguments")).toArray())
        received.append(value.toString());
    // The expected list is exactly what was given to QProcess, so the program's own name must not
    // be among the arguments handed over.
    QCOMPARE(received, arguments);
}

void HostProgramTest::refusesToRunWithoutTheApplication_data() {
    QTest::addColumn<Surface>("display");
    QTest::addColumn<Install>("install");
    // The first three rows fail before any code of the recording library can run. The next three
    // get that library loaded and fail at a later stage, and the last repeats one failure with the
    // xcb platform.
    QTest::newRow("no data folder") << Surface::Offscreen << Install::NoDataFolder;
    QTest::newRow("not a library") << Surface::Offscreen << Install::NotALibrary;
    QTest::newRow("library without the entries") << Surface::Offscreen << Install::NoEntries;
    QTest::newRow("application builds no view") << Surface::Offscreen << Install::NoView;
    QTest::newRow("application fails while building") << Surface::Offscreen << Install::ThrowingApp;
    QTest::newRow("application lacks a component") << Surface::Offscreen << Install::LacksComponent;
    QTest::newRow("xvfb, not a library") << Surface::Xvfb << Install::NotALibrary;
}

void HostProgramTest::refusesToRunWithoutTheApplication() {
    QFETCH(Surface, display);
    QFETCH(Install, install);
    requireDisplay(display);
    const Outcome outcome = run(display, install);
    // All causes share exit code 1 and the same message, and none may get as far as a frame or a
    // window. A usage error has code 2 instead, see refusesAMistypedOption.
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.stderrText.contains(QLatin1String("Failed to create view controller.\n")),
             qPrintable(outcome.stderrText));
    QVERIFY(linesStartingWith(outcome.report, QStringLiteral("shown")).isEmpty());
    QVERIFY(linesStartingWith(outcome.report, QStringLiteral("first-frame")).isEmpty());
    QVERIFY(eventsNamed(outcome.appEvents, QStringLiteral("paint")).isEmpty());
    // One create event proves that the library was loaded and asked for its view, so the refusal
    // comes from the failed building and not from an earlier step.
    if (install == Install::NoView || install == Install::ThrowingApp)
        QCOMPARE(eventsNamed(outcome.appEvents, QStringLiteral("create")).size(), 1);
    if (install == Install::LacksComponent) {
        // Every component is offered, and the application is never started.
        QCOMPARE(eventsNamed(outcome.appEvents, QStringLiteral("register")).size(), 6);
        // Finding out that a component is missing must stop the host before it creates the
        // application. The message has to name the component, here the one run() put in
        // YVN_TEST_APP_LACKS.
        QVERIFY(eventsNamed(outcome.appEvents, QStringLiteral("create")).isEmpty());
        QVERIFY2(outcome.stderrText.contains(QLatin1String("cannot register location")),
                 qPrintable(outcome.stderrText));
    }
}

void HostProgramTest::refusesAMistypedOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row breaks one option and expects the message for that option. The size and destination
    // rows give --screenshot a valid file name, so that the later option is the one at fault.
    QTest::newRow("screenshot without a file")
        << QStringList{QStringLiteral("--screenshot")}
        << QStringLiteral("--screenshot expects the PNG file to write");
    QTest::newRow("size not a size")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("a.png"),
                       QStringLiteral("--size"), QStringLiteral("abc")}
        << QStringLiteral("--size expects WIDTHxHEIGHT, such as 1280x720");
    QTest::newRow("destination out of range")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("a.png"),
                       QStringLiteral("--nav"), QStringLiteral("9")}
        << QStringLiteral("--nav expects a destination index from 0 to 4");
}

// A mistyped option is a usage error (2) with the option named and the usage printed, not
// the failure of a broken installation (1).
void HostProgramTest::refusesAMistypedOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // RealApp runs the built program with its own data folder, so a broken installation cannot be
    // the reason for the refusal.
    const Outcome outcome = run(Surface::Offscreen, Install::RealApp, arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.stderrText.contains(message), qPrintable(outcome.stderrText));
    QVERIFY2(outcome.stderrText.contains(QLatin1String("Usage: yorvane_client")),
             qPrintable(outcome.stderrText));
    QVERIFY(!outcome.stderrText.contains(QLatin1String("Failed to create view controller")));
    QVERIFY(linesStartingWith(outcome.report, QStringLiteral("shown")).isEmpty());
}

// Builds its environment by hand, because run() sets QT_QPA_PLATFORM and would thereby give the
// program a platform to work with.
void HostProgramTest::asksForADisplayWhenThereIsNone() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three have to go: either display variable could lead Qt to a running desktop, and the
    // third could name a platform that needs none.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("YVN_HOST_REPORT"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(YVN_CLIENT_PATH), QStringList{});
    // No closing timer is set here, so a program that opened a window after all would keep running
    // and fail this line after 30 seconds.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // The exit code is the same 1 as for a missing application, so only the message tells the two
    // apart.
    QVERIFY2(errors.contains(QLatin1String("needs a graphical desktop")), qPrintable(errors));
    QVERIFY(!process.readAllStandardOutput().contains("shown"));
}

void HostProgramTest::endsWhenTheWindowSystemClosesIt_data() {
    QTest::addColumn<bool>("dialogOpen");
    QTest::newRow("nothing over the window") << false;
    // The close button of the main window ends the program even while one of the
    // application's window-modal prompts is open over it.
    QTest::newRow("modal prompt open") << true;
}

void HostProgramTest::endsWhenTheWindowSystemClosesIt() {
#ifndef YVN_WINDOW_CLOSER_PATH
    // The build defines YVN_WINDOW_CLOSER_PATH when the closer is available. Without it the branch
    // in run() that uses the closer is not compiled either, so the test must not get that far.
    QSKIP("built without the X11 window closer");
#else
    QFETCH(bool, dialogOpen);
    requireDisplay(Surface::Xvfb);
    QMap<QString, QString> environment;
    // Asks the recording application to open its prompt, which it then reports as a "dialog"
    // event.
    if (dialogOpen)
        environment.insert(QStringLiteral("YVN_TEST_APP_DIALOG"), QStringLiteral("1"));
    const Outcome outcome =
        run(Surface::Xvfb, Install::RecordingApp, {}, environment, Closing::WindowSystem);
    // An exit code of 99 here means that the closer found no window, not that the program failed.
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    QCOMPARE(linesStartingWith(outcome.report, QStringLiteral("shown")).size(), 1);
    QVERIFY(outcome.report.contains(QStringLiteral("closed")));
    // The application must be shut down properly, once, whether or not the prompt was still open.
    QCOMPARE(eventsNamed(outcome.appEvents, QStringLiteral("destroyed")).size(), 1);
    const auto dialogs = eventsNamed(outcome.appEvents, QStringLiteral("dialog"));
    // The row without a prompt expects no such event. In the other row the prompt must also report
    // that it blocks the window, otherwise the close request would not have been put to the test.
    QCOMPARE(dialogs.size(), dialogOpen ? 1 : 0);
    if (dialogOpen)
        QVERIFY(dialogs.first().value(QStringLiteral("blocksWindow")).toBool());
#endif
}

void HostProgramTest::titleBarFollowsTheDesktopScheme_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("expected");
    // An empty scheme stands for a session without KDE settings, and the test then adds nothing to
    // the environment.
    QTest::newRow("no desktop theme") << QString() << QStringLiteral("theme dark=0");
    // Qt reads a KDE session's colours from kdeglobals: a dark window background.
    QTest::newRow("dark KDE colours")
        << QStringLiteral("[Colors:Window]\nBackgroundNormal=35,38,41\n"
                          "ForegroundNormal=239,240,241\nForegroundInactive=161,169,177\n"
                          "[Colors:View]\nBackgroundNormal=27,30,32\n"
                          "ForegroundNormal=239,240,241\nForegroundInactive=161,169,177\n"
                          "ForegroundLink=41,128,185\nForegroundVisited=127,140,141\n"
                          "BackgroundAlternate=35,38,41\n"
                          "[Colors:Button]\nBackgroundNormal=49,54,59\n"
                          "ForegroundNormal=239,240,241\n"
                          "[Colors:Selection]\nBackgroundNormal=61,174,233\n"
                          "ForegroundNormal=239,240,241\n"
                          "[Colors:Tooltip]\nBackgroundNormal=49,54,59\n"
                          "ForegroundNormal=239,240,241\n")
        << QStringLiteral("theme dark=1");
}

void HostProgramTest::titleBarFollowsTheDesktopScheme() {
    QFETCH(QString, scheme);
    QFETCH(QString, expected);
    requireDisplay(Surface::Xvfb);
    QMap<QString, QString> environment;
    // A KDE session takes both the colour file and the variables that announce the desktop, so
    // they are prepared together. The file goes into m_scratch because it has to be there before
    // run() creates its own folder.
    if (!scheme.isEmpty()) {
        const QString config = m_scratch.filePath(QStringLiteral("kde-config"));
        QDir().mkpath(config);
        QFile file(config + QStringLiteral("/kdeglobals"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scheme.toUtf8());
        // Closing writes the buffered text to disk, which must happen before the program starts
        // and reads it.
        file.close();
        // XDG_CONFIG_HOME replaces the folder chosen by run(), since kdeglobals is looked up
        // there.
        environment = {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE")},
                       {QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5")},
                       {QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true")},
                       {QStringLiteral("XDG_CONFIG_HOME"), config}};
    }
    const Outcome outcome = run(Surface::Xvfb, Install::RecordingApp, {}, environment);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    // Compares the full list, so the theme must be reported exactly once and with the expected
    // value.
    QCOMPARE(linesStartingWith(outcome.report, QStringLiteral("theme")), QStringList{expected});
}

// The test process opens no window itself and needs only a core application, so it can start on a
// machine without a display. The windows belong to the programs it launches.
QTEST_GUILESS_MAIN(HostProgramTest)
#include "host_program_test.moc"
