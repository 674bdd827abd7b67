// What the application finds in the devices module (see platform/device_module.h). The
// caller owns every object returned.
#include "devices/media_audio_player.h"
#include "devices/system_location_access.h"
#include "devices/wav_audio_recorder.h"
#include "platform/device_module.h"

#include <type_traits>

extern "C" {

YVN_DEVICES_EXPORT yvn::AudioPlayer* yvnCreateAudioPlayer() {
    return new yvn::MediaAudioPlayer;
}

YVN_DEVICES_EXPORT yvn::AudioRecorder* yvnCreateAudioRecorder() {
    return new yvn::WavAudioRecorder;
}

YVN_DEVICES_EXPORT yvn::LocationAccess* yvnCreateLocationAccess() {
    return new yvn::SystemLocationAccess;
}
}

// The loader casts the entries to these types.
static_assert(std::is_same_v<decltype(&yvnCreateAudioPlayer), YvnCreateAudioPlayer>);
static_assert(std::is_same_v<decltype(&yvnCreateAudioRecorder), YvnCreateAudioRecorder>);
static_assert(std::is_same_v<decltype(&yvnCreateLocationAccess), YvnCreateLocationAccess>);
