/*
 * Matches a component name exactly and installs its implementation in the shared Platform
 * instance. Audio playback, recording and location are stored as factory functions, while the file
 * dialogs, credential store and URL launcher are created here as shared objects. Registering a
 * name again replaces the earlier entry.
 */
#include "platform/standard_components.h"

#include "platform/desktop_url_launcher.h"
#include "platform/device_module.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "platform/system_file_dialogs.h"

namespace yvn {

bool registerStandardComponent(const QString& name) {
    auto& platform = Platform::instance();
    if (name == QLatin1String("audio_player")) {
        platform.audioPlayerFactory = createDeviceAudioPlayer;
        return true;
    }
    if (name == QLatin1String("file_dialogs")) {
        platform.fileDialogs = std::make_shared<SystemFileDialogs>();
        return true;
    }
    if (name == QLatin1String("secure_credential_store")) {
        platform.credentialStore = std::make_shared<KeychainCredentialStore>();
        return true;
    }
    if (name == QLatin1String("location")) {
        platform.locationFactory = createDeviceLocationAccess;
        return true;
    }
    if (name == QLatin1String("audio_recorder")) {
        platform.audioRecorderFactory = createDeviceAudioRecorder;
        return true;
    }
    if (name == QLatin1String("url_launcher")) {
        platform.urlLauncher = std::make_shared<DesktopUrlLauncher>();
        return true;
    }
    // An unknown name leaves the platform unchanged, and false is the caller's only sign of it.
    return false;
}

} // namespace yvn
