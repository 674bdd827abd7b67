#pragma once

#include "app_export.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/credential_store.h"
#include "platform/file_dialogs.h"
#include "platform/location_access.h"
#include "platform/preferences.h"
#include "platform/secure_random.h"
#include "platform/system_clock.h"
#include "platform/url_launcher.h"
#include "platform/version_info.h"

#include <functional>
#include <memory>

namespace yvn {

// The platform services the application uses. The host registers the six native
// components at start-up; tests register controllable ones. The audio components and the
// location are registered as factories, so that what they need is loaded on first use. The four
// built-in services (preferences, clock, random source, version) default to the real
// implementations.
class YVN_APP_EXPORT Platform {
public:
    static Platform& instance();

    std::function<std::unique_ptr<AudioPlayer>()> audioPlayerFactory;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<CredentialStore> credentialStore;
    std::shared_ptr<LocationAccess> location;
    // Makes `location` on the first locationAccess() when none is set.
    std::function<std::shared_ptr<LocationAccess>()> locationFactory;
    std::function<std::unique_ptr<AudioRecorder>()> audioRecorderFactory;
    std::shared_ptr<UrlLauncher> urlLauncher;

    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<SecureRandom> random;
    std::shared_ptr<VersionInfo> version;

    // Accessors that fail with a Chinese message when a component is missing.
    Preferences& prefs();
    const Clock& time();
    SecureRandom& secureRandom();
    const VersionInfo& versionInfo();
    CredentialStore& credentials();
    FileDialogs& dialogs();
    LocationAccess& locationAccess();
    UrlLauncher& launcher();
    std::unique_ptr<AudioPlayer> createAudioPlayer();
    std::unique_ptr<AudioRecorder> createAudioRecorder();

    // Back to an empty registry with the default built-in services.
    void reset();
    // Drops every service, so that none outlives the application object (the registry itself
    // lives until the process ends).
    void release();
};

} // namespace yvn
