#include "devices/microphone_consent.h"

#include <QSettings>
#include <QStringList>

namespace yvn {

bool microphoneRefusedBySystem() {
#if defined(Q_OS_WIN)
    // Windows keeps the switches in the capability consent store, per user and per machine;
    // a refusal opens the device all the same but delivers nothing.
    const QString store = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                                         "CapabilityAccessManager\\ConsentStore\\microphone");
    for (const QString& root :
         {QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY_CURRENT_USER")}) {
        for (const QString& key : {store, store + QStringLiteral("\\NonPackaged")}) {
            const QSettings settings(root + key, QSettings::NativeFormat);
            if (settings.value(QStringLiteral("Value")).toString() == QLatin1String("Deny"))
                return true;
        }
    }
#endif
    return false;
}

} // namespace yvn
