/*
 * Turns a named entry of the device module into an object the caller owns. The module's path is
 * built from this library's own folder, module() loads it, entry() resolves the symbol and the
 * create functions call it at once. They share the one QLibrary held in module(), so a single load
 * serves all three.
 */
#include "platform/device_module.h"

#include "base/request_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#if defined(Q_OS_WIN)
#include <iterator>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace yvn {

namespace {

Q_LOGGING_CATEGORY(lcDevices, "yvn.devices")

// The folder this library was loaded from: the module ships beside it.
QString ownFolder() {
    // Only its address matters: it lies inside this library, so the system can tell which loaded
    // file contains it.
    static const char anchor = 0;
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH * 4];
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &module))
        return {};
    const DWORD length = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    // A path that does not fit is cut and reported with the full buffer size, MAX_PATH * 4 = 1040
    // characters, so that length is refused too.
    if (length == 0 || length >= std::size(path))
        return {};
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
    Dl_info info{};
    // dladdr() returns zero on failure, unlike most C library calls.
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
}

QString modulePath() {
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("yvn_devices.dll");
#else
    const QString name = QStringLiteral("libyvn_devices.so");
#endif
    return QDir(ownFolder()).absoluteFilePath(name);
}

// The module, loaded once and kept: objects it made may live until the program ends.
QLibrary* module() {
    // The static is set once even when loading fails, so a failed load is logged once and not
    // tried again; later calls give null until the program restarts.
    static QLibrary* loaded = [] {
        auto* library = new QLibrary(modulePath());
        if (!library->load())
            qCWarning(lcDevices, "%s", qPrintable(library->errorString()));
        return library;
    }();
    return loaded->isLoaded() ? loaded : nullptr;
}

template <typename Entry> Entry entry(const char* name, const char* what) {
    QLibrary* library = module();
    auto found = library ? reinterpret_cast<Entry>(library->resolve(name)) : nullptr;
    if (!found)
        throw PlainError(QStringLiteral("本机不支持%1。").arg(QString::fromUtf8(what)));
    return found;
}

} // namespace

std::unique_ptr<AudioPlayer> createDeviceAudioPlayer() {
    return std::unique_ptr<AudioPlayer>(
        entry<YvnCreateAudioPlayer>("yvnCreateAudioPlayer", "音频播放")());
}

std::unique_ptr<AudioRecorder> createDeviceAudioRecorder() {
    return std::unique_ptr<AudioRecorder>(
        entry<YvnCreateAudioRecorder>("yvnCreateAudioRecorder", "录音")());
}

std::shared_ptr<LocationAccess> createDeviceLocationAccess() {
    return std::shared_ptr<LocationAccess>(
        entry<YvnCreateLocationAccess>("yvnCreateLocationAccess", "定位服务")());
}

} // namespace yvn
