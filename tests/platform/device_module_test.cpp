// The components on Qt Multimedia and Qt Positioning live in a module loaded on first use:
// the application starts without those libraries, and the first playback and the first
// lookup load them and work. This program does not link the module, as the host does not.
#include "audio_test_main.h"
#include "base/request_errors.h"
#include "hall/location_service.h"
#include "loaded_libraries.h"
#include "platform/platform.h"
#include "platform/wav_format.h"
#include "shell/app_entry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace yvn;
using yvn::test::libraryLoaded;

namespace {

constexpr const char* kDeviceLibraries[] = {"libyvn_devices", "libQt6Multimedia",
                                            "libQt6Positioning"};

// The six components, as the host registers them.
bool registerAll() {
    Platform::instance().reset();
    for (const char* name : {"audio_player", "file_dialogs", "secure_credential_store", "location",
                             "audio_recorder", "url_launcher"}) {
        if (!yvnRegisterComponent(name))
            return false;
    }
    return true;
}

QCoro::Task<QString> lookupAnswer() {
    try {
        Platform::instance().locationAccess();
        const GeoPoint point = co_await locateOnce(Platform::instance().location);
        co_return QStringLiteral("%1,%2").arg(point.latitude).arg(point.longitude);
    } catch (const AppError& error) {
        co_return error.message();
    }
}

} // namespace

class DeviceModuleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsWithoutTheDeviceLibraries();
    void releaseBeforeFirstUseLoadsNothing();
    void firstPlaybackLoadsThemAndPlays();
    void firstLookupAnswers();

private:
    QTemporaryDir m_dir;
};

void DeviceModuleTest::initTestCase() {
    QVERIFY(registerAll());
}

void DeviceModuleTest::startsWithoutTheDeviceLibraries() {
    const std::unique_ptr<QWidget> root(createRootView());
    root->resize(1280, 720);
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    for (const char* name : kDeviceLibraries)
        QVERIFY2(!libraryLoaded(QString::fromLatin1(name)), name);
}

void DeviceModuleTest::releaseBeforeFirstUseLoadsNothing() {
    // As the host ends: the components go with the view, and what was never made is not made
    // (nor its module loaded) only to be dropped.
    yvnReleaseComponents();
    for (const char* name : kDeviceLibraries)
        QVERIFY2(!libraryLoaded(QString::fromLatin1(name)), name);
    QVERIFY(registerAll());
}

void DeviceModuleTest::firstPlaybackLoadsThemAndPlays() {
    const QString path = m_dir.filePath(QStringLiteral("voice.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray silence(16000, '\0');
    file.write(wavHeader(16000, 1, 16, quint32(silence.size())) + silence);
    file.close();

    std::unique_ptr<AudioPlayer> player = Platform::instance().createAudioPlayer();
    QVERIFY(libraryLoaded(QStringLiteral("libyvn_devices")));
    QVERIFY(libraryLoaded(QStringLiteral("libQt6Multimedia")));
    // The test session's sound server, with its null devices; this program must not link
    // Qt Multimedia to ask for them.
    if (!QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native")))
        QSKIP("no sound server");
    QCoro::waitFor(player->play(path));
    QVERIFY(player->isPlaying());
    player->stop();
    QVERIFY(!player->isPlaying());
    QCoro::waitFor(player->shutDown());
    player.reset();
    QVERIFY(Platform::instance().createAudioRecorder());
}

void DeviceModuleTest::firstLookupAnswers() {
    // QtTest hides the positioning plugins, so this process has no position source: the
    // answer is the one the user gets on a machine without one, not "not supported".
    QCOMPARE(QCoro::waitFor(lookupAnswer()), QStringLiteral("系统定位未开启，请手动选择城市。"));
}

YVN_AUDIO_TEST_MAIN(DeviceModuleTest)
#include "device_module_test.moc"
