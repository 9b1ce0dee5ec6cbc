// Event sounds: short sound files of the program folder ("sounds/attn.wav" for questions,
// "sounds/shutdown.wav" for the shutdown countdown, "sounds/reqdone.wav", "sounds/reqerr.wav" and
// "sounds/reqerrs.wav" for finished requests), played without waiting. UI "Sounds" = 0 silences
// them all; the same sound does not start again within a second of its last start, while a
// different one starts at once. A missing file plays nothing.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace tarvex {

inline constexpr std::string_view kSoundAttention = "sounds/attn.wav";
inline constexpr std::string_view kSoundShutdown = "sounds/shutdown.wav";
inline constexpr std::string_view kSoundReqDone = "sounds/reqdone.wav";
inline constexpr std::string_view kSoundReqError = "sounds/reqerr.wav";
inline constexpr std::string_view kSoundReqErrors = "sounds/reqerrs.wav";

// Plays the sound of the program folder by its name (see above).
void PlayAppSound(std::string_view name);

// Replaces what plays a file (tests); null restores the player of the desktop: paplay or aplay
// when installed, else the system beep.
using SoundPlayer = std::function<void(const QString& path)>;
void SetSoundPlayer(SoundPlayer player);
// Forgets the last sound (tests).
void ResetSoundThrottle();

}  // namespace tarvex
