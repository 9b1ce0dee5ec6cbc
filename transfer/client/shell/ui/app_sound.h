// Event sounds: "sounds/attn.wav" for questions, "sounds/shutdown.wav" for the shutdown
// countdown, "sounds/reqdone.wav", "sounds/reqerr.wav" and "sounds/reqerrs.wav" for finished
// requests, played without waiting. A sound is the user's own file of that name in the user data
// folder, else a file of that name in the program folder, else the desktop's sound for the event
// (the freedesktop sound theme through libcanberra: "window-question", "service-logout",
// "complete", "dialog-warning", "dialog-error"). UI "Sounds" = 0 silences them all; the same
// sound does not start again within a second of its last start, while a different one starts at
// once. A sound that cannot be played (no sound device, no theme) is silent and reported nowhere;
// where the desktop has nowhere to play one, the sound library is not even started, since its
// ALSA back end prints its failure to open the default device on the terminal for every sound.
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

// What is to be played: the theme's event and a file that stands in for it (empty: none).
struct AppSound {
    QString event_id;
    QString description;
    QString file;
};

// The desktop's event of a sound name (empty for a name of no event).
[[nodiscard]] AppSound AppSoundEvent(std::string_view name);

// Plays the sound by its name (see above).
void PlayAppSound(std::string_view name);

// Where a desktop plays sounds: its ALSA device folder, the user's runtime folder (which holds
// the sockets of PulseAudio and PipeWire) and a named PulseAudio server (PULSE_SERVER).
struct SoundPlaces {
    QString device_folder;
    QString runtime_folder;
    QString pulse_server;
};
// The places of this desktop: /dev/snd, $XDG_RUNTIME_DIR and $PULSE_SERVER.
[[nodiscard]] SoundPlaces DesktopSoundPlaces();
// Whether a sound can be heard: a sound server named or listening in the runtime folder, or an
// ALSA playback device ("pcmC0D0p").
[[nodiscard]] bool SoundOutputPresent(const SoundPlaces& places);

// Replaces what plays a sound (tests); null restores the desktop's player (libcanberra).
using SoundPlayer = std::function<void(const AppSound& sound)>;
void SetSoundPlayer(SoundPlayer player);
// Forgets the last sound (tests).
void ResetSoundThrottle();

}  // namespace tarvex
