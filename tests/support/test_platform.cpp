/*
 * Puts controllable services into the process-wide Platform for the length of one test.
 * TestPlatform and Platform share ownership of each service, so a test sets failure flags, moves
 * the clock or reads opened addresses through its own pointers while the program uses the same
 * objects. Preferences are the exception: they go through a real INI file in a temporary folder,
 * which presetPreference also writes directly.
 */
#include "test_platform.h"

#include "base/request_errors.h"
#include "platform/settings_preferences.h"

#include <QSettings>
#include <qcoro/qcorotimer.h>

namespace yvn::test {

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key) {
    if (failReads)
        throw PlainError(QStringLiteral("无法访问系统凭据存储"));
    if (!entries.contains(key))
        co_return std::nullopt;
    co_return entries.value(key);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString secret) {
    if (failWrites)
        throw PlainError(QStringLiteral("无法访问系统凭据存储"));
    entries.insert(key, secret);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key) {
    if (failRemoves)
        throw PlainError(QStringLiteral("无法访问系统凭据存储"));
    // The entry stays readable while the delay runs; with the default of 0 the removal completes
    // without suspending.
    if (removeDelayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(removeDelayMs));
    entries.remove(key);
    co_return;
}

QCoro::Task<bool> RecordingUrlLauncher::open(QUrl url) {
    opened << url;
    co_return accept;
}

TestPlatform::TestPlatform()
    : credentials(std::make_shared<MemoryCredentialStore>()),
      clock(std::make_shared<ManualClock>()), launcher(std::make_shared<RecordingUrlLauncher>()) {
    auto& platform = Platform::instance();
    // Has to come before the assignments, which it would otherwise undo.
    platform.reset();
    platform.credentialStore = credentials;
    platform.clock = clock;
    platform.urlLauncher = launcher;
    platform.preferences = std::make_shared<SettingsPreferences>(settingsPath());
}

TestPlatform::~TestPlatform() {
    Platform::instance().reset();
}

QString TestPlatform::settingsPath() const {
    return dir.filePath(QStringLiteral("settings.ini"));
}

void TestPlatform::presetPreference(const QString& key, const QString& value) {
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

LaunchAddress::LaunchAddress(const QString& base) {
    qputenv("YVN_LAUNCH_API_BASE_URL", base.toUtf8());
}

LaunchAddress::~LaunchAddress() {
    qunsetenv("YVN_LAUNCH_API_BASE_URL");
}

} // namespace yvn::test
