// The real Qt implementations of the platform components, as the host registers them.
#include "audio_test_main.h"
#include "base/request_errors.h"
#include "devices/media_audio_player.h"
#include "devices/system_location_access.h"
#include "devices/wav_audio_recorder.h"
#include "platform/desktop_url_launcher.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "platform/system_file_dialogs.h"
#include "platform/wav_format.h"
#include "shell/app_entry.h"
#include "wine_detection.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace yvn;

namespace {

// Receives the addresses QDesktopServices hands to a registered handler.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived. The launch test compares the whole list, so an extra,
    // missing or reordered delivery fails it.
    QList<QUrl> received;
public slots:
    // Has to stay a slot with this name and one QUrl argument: QDesktopServices looks the method
    // up by the string "handle" when it runs.
    void handle(const QUrl& url) { received.append(url); }
};

// Runs an event loop until the task ends and returns its result by value. It suits tasks expected
// to succeed; expected failures go through failureOf().
template <typename T> T awaitResult(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The text of the failure a task ends with, or a marker when it ends without one. The
// failure is caught inside a coroutine: QCoro::waitFor does not pass exceptions on.
template <typename T> QCoro::Task<QString> catchFailure(QCoro::Task<T> task) {
    try {
        // Awaiting the task here rethrows its exception inside this try block. The result is
        // dropped, so tasks with and without a value both fit.
        co_await std::move(task);
    } catch (const AppError& error) {
        co_return error.message();
    }
    co_return QStringLiteral("<no failure>");
}

// The task is moved into catchFailure(), whose by-value parameter lives in the coroutine frame and
// so stays alive while it is suspended.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    return QCoro::waitFor(catchFailure(std::move(task)));
}

// What the player says when the system cannot play a well-formed file.
const QString kSystemCannotPlay =
    QStringLiteral("系统媒体组件无法播放该音频，请确认系统已安装媒体功能。");

// Reads bytes `at` to `at + 3`, aligned or not, whatever the byte order of the machine. Nothing
// checks the range, so the caller must pass at least `at + 4` bytes.
quint32 le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 le16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Finds the dialog among the top-level widgets, which works only while initTestCase() keeps native
// dialogs off. A closed dialog that still exists is passed over because it is not visible. Null
// means "not there yet", so callers can poll with QTRY_VERIFY.
QFileDialog* openDialog(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget);
            dialog && dialog->objectName() == objectName && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What a user does in the dialog: type the name into its file name field and press Enter.
void typeFileName(QFileDialog* dialog, const QString& path) {
    // "fileNameEdit" is the object name Qt's own file dialog gives its name field, so this depends
    // on Qt's widget dialog being shown.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failed check returns from this helper only. The calling test goes on, with the failure
    // recorded.
    QVERIFY(edit);
    edit->setText(path);
    QTest::keyClick(edit, Qt::Key_Return);
}

// One second of a 440 Hz tone, as a 16 kHz mono WAV file.
void writeTone(const QString& path) {
    QByteArray samples;
    for (int i = 0; i < 16000; ++i) {
        // The peak of 8000 is about a quarter of the 16-bit range, so nothing clips. One wave
        // takes 16000 / 440, or about 36 samples.
        const auto value = qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0));
        char bytes[2];
        qToLittleEndian(value, bytes);
        samples.append(bytes, 2);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header takes the data size in bytes, not samples: 16000 samples of 2 bytes give 32000.
    // The file is closed when `file` goes out of scope, so the tone is complete on disk once this
    // returns.
    file.write(wavHeader(16000, 1, 16, quint32(samples.size())) + samples);
}

} // namespace

// Only the registration test goes through the shared Platform object; the others construct the
// component classes directly. Tests that need sound hardware first look for a device, then skip or
// expect the failure that belongs to its absence. Components answer through coroutines, which the
// helpers above wait for, while the dialog tests leave the task running and act as the user in the
// meantime.
class PlatformComponentsTest : public QObject {
    Q_OBJECT
private slots:
    // The dialog tests type into Qt's own file dialog. On Windows the program gets the
    // system's dialog, which is no widget of ours (under Wine it appears once Media
    // Foundation has set up COM in the process).
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    // Platform::instance() is shared by the whole process, so it is reset both before and after
    // each test to keep registrations from carrying over.
    void init() { Platform::instance().reset(); }
    void cleanup() { Platform::instance().reset(); }

    void registersEachComponentByName();
    void writesTheWavHeader();
    void recognisesPcmWavHeaders_data();
    void recognisesPcmWavHeaders();
    void recordsWavOrSaysWhyNot();
    void cancelledRecordingLeavesNoFile();
    void playsAFileAndReportsTheStop();
    void refusesFilesItCannotPlay();
    void opensAndCancelsTheOpenDialog();
    void saveDialogProposesOnlyAName();
    void locationWithoutSourceSaysSo();
    void launchesOnlyWebAddresses();

private:
    // Shared by the tests, so each uses file names of its own; a leftover file would upset the
    // checks that a recording is absent. The directory is deleted with this object.
    QTemporaryDir m_dir;
};

void PlatformComponentsTest::registersEachComponentByName() {
    auto& platform = Platform::instance();
    for (const char* name : {"audio_player", "file_dialogs", "secure_credential_store", "location",
                             "audio_recorder", "url_launcher"})
        QVERIFY2(yvnRegisterComponent(name), name);
    // An unknown name has to be reported as false, which is how a caller learns that nothing
    // stands behind it.
    QVERIFY(!yvnRegisterComponent("telepathy"));
    // The casts check which class each name leads to, not just that something was registered. The
    // player and the recorder are created per call and live until the end of the statement; the
    // other four are held by the platform and returned by reference.
    QVERIFY(dynamic_cast<MediaAudioPlayer*>(platform.createAudioPlayer().get()));
    QVERIFY(dynamic_cast<SystemFileDialogs*>(&platform.dialogs()));
    QVERIFY(dynamic_cast<KeychainCredentialStore*>(&platform.credentials()));
    QVERIFY(dynamic_cast<SystemLocationAccess*>(&platform.locationAccess()));
    QVERIFY(dynamic_cast<WavAudioRecorder*>(platform.createAudioRecorder().get()));
    QVERIFY(dynamic_cast<DesktopUrlLauncher*>(&platform.launcher()));
}

void PlatformComponentsTest::writesTheWavHeader() {
    const QByteArray header = wavHeader(16000, 1, 16, 32000);
    QCOMPARE(header.size(), kWavHeaderBytes);
    QCOMPARE(header.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus 32000
    // of data gives 32036.
    QCOMPARE(le32(header, 4), 36u + 32000u);
    QCOMPARE(header.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le32(header, 16), 16u);
    QCOMPARE(le16(header, 20), quint16(1));
    QCOMPARE(le16(header, 22), quint16(1));
    QCOMPARE(le32(header, 24), 16000u);
    // Byte rate is 16000 samples * 1 channel * 2 bytes = 32000. It equals the data size only
    // because the header describes exactly one second.
    QCOMPARE(le32(header, 28), 32000u);
    QCOMPARE(le16(header, 32), quint16(2));
    QCOMPARE(le16(header, 34), quint16(16));
    QCOMPARE(header.mid(36, 4), QByteArray("data"));
    QCOMPARE(le32(header, 40), 32000u);
}

void PlatformComponentsTest::recognisesPcmWavHeaders_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("pcm");
    const QByteArray voice = wavHeader(16000, 1, 16, 32000);
    // One field of the voice header replaced by a little-endian value.
    const auto with = [&voice](int at, quint32 value, int bytes) {
        QByteArray out = voice;
        for (int i = 0; i < bytes; ++i)
            out[at + i] = char((value >> (8 * i)) & 0xff);
        return out;
    };
    QTest::newRow("voice, 16 kHz mono") << voice << true;
    // Bytes after the header must not matter: only the first 44 are the header.
    QTest::newRow("48 kHz stereo, with samples after it")
        << wavHeader(48000, 2, 16, 4) + QByteArray(4, '\0') << true;
    // A data size of 0 is still a well-formed header.
    QTest::newRow("8-bit") << wavHeader(8000, 1, 8, 0) << true;
    // 43 bytes, one fewer than the header needs, with every field before that correct.
    QTest::newRow("cut short") << voice.left(kWavHeaderBytes - 1) << false;
    QTest::newRow("not RIFF") << QByteArray("RIFX") + voice.mid(4) << false;
    // Eight bytes are replaced by eight, so later fields keep their offsets and only the form type
    // is wrong.
    QTest::newRow("not WAVE") << voice.left(8) + "AVI fmt " + voice.mid(16) << false;
    // An 18-byte format chunk would push the data chunk from offset 36 to 38, away from the fixed
    // layout that is recognised.
    QTest::newRow("format chunk of 18 bytes") << with(16, 18, 4) << false;
    QTest::newRow("floating point") << with(20, 3, 2) << false;
    QTest::newRow("MP3 in WAV") << with(20, 0x55, 2) << false;
    QTest::newRow("no channels") << with(22, 0, 2) << false;
    QTest::newRow("no sample rate") << with(24, 0, 4) << false;
    // 16000 is half of the 32000 that rate, channels and sample width require.
    QTest::newRow("byte rate disagrees") << with(28, 16000, 4) << false;
    // One channel of 16 bits makes a block of 2 bytes, not 4.
    QTest::newRow("block size disagrees") << with(32, 4, 2) << false;
    QTest::newRow("12-bit") << with(34, 12, 2) << false;
    QTest::newRow("another chunk where the data starts")
        << voice.left(36) + "LIST" + voice.mid(40) << false;
    // 64 bytes is longer than a header, so the row is refused for its content and not its length.
    QTest::newRow("text") << QByteArray(64, 'x') << false;
}

void PlatformComponentsTest::recognisesPcmWavHeaders() {
    QFETCH(QByteArray, head);
    QFETCH(bool, pcm);
    QCOMPARE(isPcmWavHeader(head), pcm);
}

void PlatformComponentsTest::recordsWavOrSaysWhyNot() {
    WavAudioRecorder recorder;
    const QString path = m_dir.filePath(QStringLiteral("recording-1.wav"));
    if (QMediaDevices::defaultAudioInput().isNull()) {
        // Without a sound server there is no microphone: not permitted, and a start anyway
        // fails with the recorder's message and leaves no file.
        QVERIFY(!awaitResult(recorder.hasPermission()));
        QCOMPARE(failureOf(recorder.start(path)), QStringLiteral("录音失败，请检查麦克风后重试"));
        QVERIFY(!recorder.isRecording());
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY(awaitResult(recorder.hasPermission()));
    QCoro::waitFor(recorder.start(path));
    QVERIFY(recorder.isRecording());
    // 3200 bytes are a tenth of a second at 32000 bytes per second, so the file must pass 3244
    // bytes while recording still runs. The QFileInfo is built anew on every try; a kept one could
    // go on reporting a cached size.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > kWavHeaderBytes + 3200, 10000);
    const std::optional<QString> recorded = awaitResult(recorder.stop());
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorded, std::optional<QString>(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    // Both size fields must match the finished file, though its length was unknown at the start. A
    // file of 32044 bytes has to carry 32036 here and 32000 at offset 40.
    QCOMPARE(le32(bytes, 4), quint32(bytes.size() - 8));
    QCOMPARE(le32(bytes, 40), quint32(bytes.size() - kWavHeaderBytes));
    // The voice format whatever the device gave.
    QCOMPARE(le16(bytes, 22), quint16(1));
    QCOMPARE(le32(bytes, 24), 16000u);
    QCOMPARE(le16(bytes, 34), quint16(16));
    QCOMPARE(le32(bytes, 28), 32000u);
}

void PlatformComponentsTest::cancelledRecordingLeavesNoFile() {
    if (QMediaDevices::defaultAudioInput().isNull())
        QSKIP("no audio input device (no sound server)");
    WavAudioRecorder recorder;
    const QString path = m_dir.filePath(QStringLiteral("recording-2.wav"));
    QCoro::waitFor(recorder.start(path));
    // The file must exist at this point, or its absence after cancel() would prove nothing.
    QVERIFY(QFile::exists(path));
    QCoro::waitFor(recorder.cancel());
    QVERIFY(!recorder.isRecording());
    QVERIFY(!QFile::exists(path));
    // Stopping after a cancel is no failure: it answers with an empty optional, not the path of
    // the removed file.
    QCOMPARE(awaitResult(recorder.stop()), std::optional<QString>());
}

void PlatformComponentsTest::playsAFileAndReportsTheStop() {
    if (QMediaDevices::defaultAudioOutput().isNull())
        QSKIP("no audio output device (no sound server)");
    const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
    writeTone(path);
    MediaAudioPlayer player;
    int stops = 0;
    // The counter runs on through both plays, so 1 is expected after stop() and 2 after the second
    // play reaches its end.
    player.setOnStopped([&stops] { ++stops; });
    if (test::runsUnderWine()) {
        // Wine's media session cannot resolve the tee node Qt's player puts behind every
        // audio stream (MF_E_TOPO_CODEC_NOT_FOUND), while Windows plays the file: the player
        // names the system, not the file, and nothing plays.
        QCOMPARE(failureOf(player.play(path)), kSystemCannotPlay);
        QVERIFY(!player.isPlaying());
        return;
    }
    QCOMPARE(failureOf(player.play(path)), QStringLiteral("<no failure>"));
    QVERIFY(player.isPlaying());
    player.stop();
    QVERIFY(!player.isPlaying());
    // Polled because the callback may arrive only after stop() has returned and the event loop
    // runs.
    QTRY_COMPARE(stops, 1);
    // Played to its end, the file stops by itself.
    QCOMPARE(failureOf(player.play(path)), QStringLiteral("<no failure>"));
    QTRY_COMPARE_WITH_TIMEOUT(stops, 2, 10000);
    QVERIFY(!player.isPlaying());
}

void PlatformComponentsTest::refusesFilesItCannotPlay() {
    MediaAudioPlayer player;
    // The same message is expected with or without an output device, so a missing file has to be
    // noticed ahead of a missing device.
    QCOMPARE(failureOf(player.play(m_dir.filePath(QStringLiteral("missing.wav")))),
             QStringLiteral("无法播放该音频文件。"));
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.wav"));
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closing writes out the buffered bytes before the player opens the file.
    file.close();
    // Without an output device the device is named as the cause, not the file.
    QCOMPARE(failureOf(player.play(garbage)),
             QMediaDevices::defaultAudioOutput().isNull()
                 ? QStringLiteral("未找到可用的音频输出设备，无法播放。")
                 : QStringLiteral("无法播放该音频文件。"));
    QVERIFY(!player.isPlaying());
}

void PlatformComponentsTest::opensAndCancelsTheOpenDialog() {
    const QString picture = m_dir.filePath(QStringLiteral("照片.png"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    SystemFileDialogs dialogs;
    // The marker separates three outcomes: still "<pending>", a chosen path, or an empty optional
    // after a cancel.
    std::optional<QString> chosen = QStringLiteral("<pending>");
    const QStringList filters{QStringLiteral("图片 (*.png *.jpg)")};
    // The coroutine reaches its captures through the lambda object, so `pick` must be a named
    // local that outlives every task it starts. Calling a temporary lambda would leave dangling
    // captures after the first suspension.
    auto pick = [&]() -> QCoro::Task<> {
        chosen = co_await dialogs.openFile(QStringLiteral("选择图片"), filters);
    };
    // The task starts at the call and is left suspended in openFile(). Waiting for it here would
    // keep the test from ever answering the dialog.
    auto first = pick();
    QFileDialog* dialog = nullptr;
    // The assignment inside the check is intended: each try searches again, and `dialog` holds the
    // match once one is visible.
    QTRY_VERIFY((dialog = openDialog(QStringLiteral("openFileDialog"))));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择图片"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("图片 (*.png *.jpg)")});
    dialog->setDirectory(m_dir.path());
    typeFileName(dialog, picture);
    QTRY_VERIFY(chosen != std::optional<QString>(QStringLiteral("<pending>")));
    // The answer uses the platform's separators, so on Windows the expected path has backslashes.
    QCOMPARE(chosen, std::optional<QString>(QDir::toNativeSeparators(picture)));
    QVERIFY(!openDialog(QStringLiteral("openFileDialog")));

    chosen = QStringLiteral("<pending>");
    auto second = pick();
    QTRY_VERIFY((dialog = openDialog(QStringLiteral("openFileDialog"))));
    dialog->reject();
    QTRY_VERIFY(!chosen.has_value());
}

void PlatformComponentsTest::saveDialogProposesOnlyAName() {
    SystemFileDialogs dialogs;
    std::optional<QString> chosen = QStringLiteral("<pending>");
    auto save = [&]() -> QCoro::Task<> {
        // The proposed name carries directories on purpose; only its last part may reach the
        // dialog.
        chosen = co_await dialogs.saveFile(QStringLiteral("保存文件"),
                                           QStringLiteral("../../etc/报告.pdf"));
    };
    auto running = save();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog(QStringLiteral("saveFileDialog"))));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->setDirectory(m_dir.path());
    const QStringList proposed = dialog->selectedFiles();
    QCOMPARE(proposed.size(), 1);
    // Only the file name is compared, since selectedFiles() returns full paths inside the
    // directory set above.
    QCOMPARE(QFileInfo(proposed.first()).fileName(), QStringLiteral("报告.pdf"));
    // No test creates this file, so the dialog has no reason to ask about overwriting.
    typeFileName(dialog, m_dir.filePath(QStringLiteral("报告.pdf")));
    QTRY_VERIFY(chosen != std::optional<QString>(QStringLiteral("<pending>")));
    QCOMPARE(chosen, std::optional<QString>(
                         QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("报告.pdf")))));
}

void PlatformComponentsTest::locationWithoutSourceSaysSo() {
    // QtTest hides the positioning plugins, so this process has no position source.
    SystemLocationAccess location;
    QCOMPARE(awaitResult(location.locationServiceEnabled()), false);
    QCOMPARE(awaitResult(location.permissionStatus()), LocationPermission::Unable);
    QCOMPARE(failureOf(location.currentPosition()),
             QStringLiteral("系统定位未开启，请手动选择城市。"));
}

void PlatformComponentsTest::launchesOnlyWebAddresses() {
    UrlSink sink;
    // Handlers are set for the refused schemes too. If the launcher let one through, the address
    // would land in the sink and fail the list comparison instead of opening a program on the
    // machine.
    for (const char* scheme : {"https", "http", "file", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "handle");
    DesktopUrlLauncher launcher;
    const QUrl policy(QStringLiteral("https://www.gov.cn/zhengce/1.html"));
    QVERIFY(awaitResult(launcher.open(policy)));
    QVERIFY(awaitResult(launcher.open(QUrl(QStringLiteral("http://127.0.0.1:8000/download")))));
    QVERIFY(!awaitResult(launcher.open(QUrl(QStringLiteral("file:///etc/passwd")))));
    QVERIFY(!awaitResult(launcher.open(QUrl(QStringLiteral("mailto:a@b.cn")))));
    QCOMPARE(sink.received,
             (QList<QUrl>{policy, QUrl(QStringLiteral("http://127.0.0.1:8000/download"))}));
    // The handlers are registered for the whole process and point at the local `sink`, so they are
    // removed before it goes away.
    for (const char* scheme : {"https", "http", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

YVN_AUDIO_TEST_MAIN(PlatformComponentsTest)
#include "platform_components_test.moc"
