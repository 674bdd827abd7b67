/*
 * Holds the process-wide services and hands them out by reference or, for audio, as new objects.
 * The reference accessors go through require(), which throws when a slot is empty. A reference
 * points to an object its slot shares ownership of, so it must not be kept across reset(),
 * release() or a new registration.
 */
#include "platform/platform.h"

#include "base/request_errors.h"
#include "platform/settings_preferences.h"

namespace yvn {

namespace {

[[noreturn]] void missing(const char* what) {
    throw PlainError(QStringLiteral("本机不支持%1。").arg(QString::fromUtf8(what)));
}

template <typename T> T& require(const std::shared_ptr<T>& service, const char* what) {
    if (!service)
        missing(what);
    return *service;
}

} // namespace

Platform& Platform::instance() {
    static Platform platform = [] {
        Platform p;
        p.reset();
        return p;
    }();
    return platform;
}

void Platform::reset() {
    *this = Platform{};
    preferences = std::make_shared<SettingsPreferences>();
    clock = std::make_shared<SystemClock>();
    random = std::make_shared<SystemSecureRandom>();
    version = std::make_shared<BuiltInVersionInfo>();
}

// The built-in services go too: even prefs() throws afterwards, until reset() or a new
// registration fills the slot.
void Platform::release() {
    *this = Platform{};
}

Preferences& Platform::prefs() {
    return require(preferences, "本地设置");
}
const Clock& Platform::time() {
    return require(clock, "系统时钟");
}
SecureRandom& Platform::secureRandom() {
    return require(random, "安全随机数");
}
const VersionInfo& Platform::versionInfo() {
    return require(version, "版本信息");
}
CredentialStore& Platform::credentials() {
    return require(credentialStore, "系统凭据存储");
}
FileDialogs& Platform::dialogs() {
    return require(fileDialogs, "文件选择");
}
LocationAccess& Platform::locationAccess() {
    // The result is kept for later calls. If the factory throws or gives null, location stays
    // empty and the next call tries again.
    if (!location && locationFactory)
        location = locationFactory();
    return require(location, "定位服务");
}
UrlLauncher& Platform::launcher() {
    return require(urlLauncher, "打开网页");
}

std::unique_ptr<AudioPlayer> Platform::createAudioPlayer() {
    if (!audioPlayerFactory)
        missing("音频播放");
    // Unlike the location, the player is not kept here: each call runs the factory again.
    return audioPlayerFactory();
}

std::unique_ptr<AudioRecorder> Platform::createAudioRecorder() {
    if (!audioRecorderFactory)
        missing("录音");
    return audioRecorderFactory();
}

} // namespace yvn
