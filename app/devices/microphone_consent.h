#pragma once

namespace yvn {

// True when the system's privacy settings refuse desktop programs the microphone (Windows:
// "Allow apps to access your microphone" and its desktop-app switch). Elsewhere no such
// setting exists and the answer is false.
bool microphoneRefusedBySystem();

} // namespace yvn
