#include "platform/standard_components.h"

#include "platform/desktop_url_launcher.h"
#include "platform/keychain_credential_store.h"
#include "platform/media_audio_player.h"
#include "platform/platform.h"
#include "platform/system_file_dialogs.h"
#include "platform/system_location_access.h"
#include "platform/wav_audio_recorder.h"

namespace yvn {

bool registerStandardComponent(const QString& name) {
    auto& platform = Platform::instance();
    if (name == QLatin1String("audio_player")) {
        platform.audioPlayerFactory = [] { return std::make_unique<MediaAudioPlayer>(); };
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
        platform.location = std::make_shared<SystemLocationAccess>();
        return true;
    }
    if (name == QLatin1String("audio_recorder")) {
        platform.audioRecorderFactory = [] { return std::make_unique<WavAudioRecorder>(); };
        return true;
    }
    if (name == QLatin1String("url_launcher")) {
        platform.urlLauncher = std::make_shared<DesktopUrlLauncher>();
        return true;
    }
    return false;
}

} // namespace yvn
