#pragma once

#include "app_export.h"
#include "platform/preferences.h"

namespace yvn {

// Preferences kept by QSettings in the user's native settings location.
class YVN_APP_EXPORT SettingsPreferences : public Preferences {
public:
    // An empty path uses the application's default settings; tests pass an INI file.
    explicit SettingsPreferences(QString iniPath = {});
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_iniPath;
};

} // namespace yvn
