#pragma once

#include "app_export.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/location_access.h"

#include <memory>

// The real audio player, audio recorder and location access live in a module of their own
// (devices/), beside this library: Qt Multimedia and Qt Positioning are loaded with it the
// first time one of them is made, not at start-up. Its entries, each giving an object the
// caller owns:
extern "C" {
using YvnCreateAudioPlayer = yvn::AudioPlayer* (*)();
using YvnCreateAudioRecorder = yvn::AudioRecorder* (*)();
using YvnCreateLocationAccess = yvn::LocationAccess* (*)();
}

namespace yvn {

// Each loads the module on its first call; throws the "not supported" message when the module
// is missing or lacks the entry.
YVN_APP_EXPORT std::unique_ptr<AudioPlayer> createDeviceAudioPlayer();
YVN_APP_EXPORT std::unique_ptr<AudioRecorder> createDeviceAudioRecorder();
YVN_APP_EXPORT std::shared_ptr<LocationAccess> createDeviceLocationAccess();

} // namespace yvn
