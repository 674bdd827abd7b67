/*
 * Each read, write or remove opens its own QSettings on the same location, so no settings object
 * lives between calls. A failed operation ends in a PlainError, which reaches the caller when it
 * awaits the task.
 */
#include "platform/settings_preferences.h"

#include "base/request_errors.h"

#include <QSettings>
#include <memory>

namespace yvn {

namespace {

std::unique_ptr<QSettings> openSettings(const QString& iniPath) {
    if (iniPath.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Yorvane"), QStringLiteral("Yorvane"));
    return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

void ensureWritten(QSettings& settings) {
    // setValue() and remove() return no result, so the change is flushed here to let status()
    // report a failure before the task completes.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw PlainError(QStringLiteral("无法保存本地设置，请检查磁盘权限。"));
}

} // namespace

SettingsPreferences::SettingsPreferences(QString iniPath) : m_iniPath(std::move(iniPath)) {}

QCoro::Task<std::optional<QString>> SettingsPreferences::read(QString key) {
    auto settings = openSettings(m_iniPath);
    if (settings->status() != QSettings::NoError)
        throw PlainError(QStringLiteral("无法读取本地设置。"));
    const QVariant value = settings->value(key);
    // An invalid variant means the key is absent, which keeps a missing setting distinct from a
    // stored empty string.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> SettingsPreferences::write(QString key, QString value) {
    auto settings = openSettings(m_iniPath);
    settings->setValue(key, value);
    ensureWritten(*settings);
    co_return;
}

QCoro::Task<> SettingsPreferences::remove(QString key) {
    auto settings = openSettings(m_iniPath);
    settings->remove(key);
    ensureWritten(*settings);
    co_return;
}

} // namespace yvn
