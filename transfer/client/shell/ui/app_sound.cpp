/*
 * Turns a sound name into a theme event plus an optional file and hands it to a player.
 * PlayAppSound checks the user's setting, then the throttle, then looks for a file in the user
 * data folder and the program folder, and calls either the installed player or the libcanberra
 * one. The throttle and the installed player share one mutex-guarded state; the libcanberra
 * context has its own lock. The context is attempted once, on first use, and only where
 * SoundOutputPresent finds somewhere to play.
 */
#include "transfer/client/shell/ui/app_sound.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <canberra.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <string>

#include "core/kt_file.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace app_sound {

// The lock guards all the other fields; hold it for each read or write of them.
struct Throttle {
    std::mutex lock;
    std::string last;
    std::chrono::steady_clock::time_point next_start{};
    SoundPlayer player;
};

// A function-local static, so it is constructed on first use and that construction is thread-safe.
Throttle& State() {
    static Throttle state;
    return state;
}

struct EventOf {
    std::string_view name;
    const char* event_id;
    const char* description;
};

constexpr std::array<EventOf, 5> kEvents{{
    {kSoundAttention, "window-question", "Question"},
    {kSoundShutdown, "service-logout", "The system is going to shut down"},
    {kSoundReqDone, "complete", "Request finished"},
    {kSoundReqError, "dialog-warning", "Request finished with an error"},
    {kSoundReqErrors, "dialog-error", "Request finished with errors"},
}};

// The desktop's player: one libcanberra context for the program, made on first use where the
// desktop can play a sound at all. Playing never waits for the sound.
class Canberra {
public:
    void Play(const AppSound& sound) {
        // Held through the whole call, so the context is created once and used by one thread at a
        // time.
        std::lock_guard guard(lock_);
        if (!tried_) {
            // Set before the attempt, so a failure is not retried: later calls find a null context
            // and return without a sound.
            tried_ = true;
            if (!SoundOutputPresent(DesktopSoundPlaces()) ||
                ca_context_create(&context_) != CA_SUCCESS) {
                context_ = nullptr;
            } else {
                (void)ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Tarvex",
                                              CA_PROP_APPLICATION_ID, "tarvex", nullptr);
            }
        }
        if (!context_) return;
        // The property calls take bare char pointers, so these arrays keep the UTF-8 bytes alive
        // until they return.
        const QByteArray id = sound.event_id.toUtf8();
        const QByteArray text = sound.description.toUtf8();
        const QByteArray file = sound.file.toUtf8();
        // The file property is passed only when there is a file; otherwise the theme's event
        // decides the sound. Each property list must end with a null pointer.
        if (file.isEmpty()) {
            (void)ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.constData(),
                                  CA_PROP_EVENT_DESCRIPTION, text.constData(), nullptr);
        } else {
            (void)ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.constData(),
                                  CA_PROP_EVENT_DESCRIPTION, text.constData(),
                                  CA_PROP_MEDIA_FILENAME, file.constData(), nullptr);
        }
    }
    ~Canberra() {
        if (context_) (void)ca_context_destroy(context_);
    }

private:
    std::mutex lock_;
    bool tried_ = false;
    ca_context* context_ = nullptr;
};

void DesktopPlayer(const AppSound& sound) {
    static Canberra canberra;
    canberra.Play(sound);
}

// A file of the sound's name in `folder`, or empty.
QString FileIn(KT_PATH_TYPE folder, std::string_view name) {
    // The name is appended directly, so the folder path has to end with a separator. The name
    // brings its own subfolder, as in "sounds/attn.wav".
    const QString path = ToQString(KT_File::path(folder, true)) +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace app_sound

// The file is left empty here; PlayAppSound fills it in.
AppSound AppSoundEvent(std::string_view name) {
    for (const app_sound::EventOf& e : app_sound::kEvents)
        if (e.name == name)
            return {QString::fromLatin1(e.event_id), QString::fromLatin1(e.description), {}};
    return {};
}

void PlayAppSound(std::string_view name) {
    if (UiNumber("Sounds", 1) == 0) return;
    app_sound::Throttle& state = app_sound::State();
    SoundPlayer player;
    {
        // The lock covers only the throttle check and the copy of the player. Calling the player
        // under it would deadlock if the player called SetSoundPlayer or ResetSoundThrottle.
        std::lock_guard guard(state.lock);
        const auto now = std::chrono::steady_clock::now();
        // After a start at 0.0 s, the same name at 0.4 s is dropped and at 1.0 s plays again. A
        // dropped call doesn't extend the wait. Only the last name is remembered, so A, B, A
        // within a second all start.
        if (name == state.last && now < state.next_start) return;
        state.last = std::string(name);
        state.next_start = now + std::chrono::seconds(1);
        player = state.player;
    }
    AppSound sound = AppSoundEvent(name);
    sound.file = app_sound::FileIn(KT_PATH_USER_DATA, name);
    if (sound.file.isEmpty()) sound.file = app_sound::FileIn(KT_PATH_PROGRAM, name);
    // A name outside the event table still plays if a file for it exists.
    if (sound.event_id.isEmpty() && sound.file.isEmpty()) return;
    if (player) {
        player(sound);
    } else {
        app_sound::DesktopPlayer(sound);
    }
}

// An unset variable gives an empty string, which SoundOutputPresent takes as no such place.
SoundPlaces DesktopSoundPlaces() {
    return {.device_folder = QStringLiteral("/dev/snd"),
            .runtime_folder = qEnvironmentVariable("XDG_RUNTIME_DIR"),
            .pulse_server = qEnvironmentVariable("PULSE_SERVER")};
}

// Checks from the cheapest sign to the dearest: a named server, a socket in the runtime folder,
// then device names. It looks only at names and existence; no connection or device is opened.
bool SoundOutputPresent(const SoundPlaces& places) {
    if (!places.pulse_server.trimmed().isEmpty()) return true;
    if (!places.runtime_folder.isEmpty()) {
        const QDir runtime(places.runtime_folder);
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (QFileInfo::exists(runtime.filePath(QString::fromLatin1(socket)))) return true;
    }
    if (places.device_folder.isEmpty()) return false;
    // ALSA names a playback device pcmC<card>D<device>p, a capture device ...c.
    static const QRegularExpression playback(QStringLiteral("^pcmC[0-9]+D[0-9]+p$"));
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // left out of the list.
    const QStringList devices = QDir(places.device_folder).entryList(QDir::System | QDir::Files);
    return std::any_of(devices.begin(), devices.end(),
                       [](const QString& name) { return playback.match(name).hasMatch(); });
}

// Takes effect from the next PlayAppSound; a call that has already copied the old player finishes
// with it.
void SetSoundPlayer(SoundPlayer player) {
    std::lock_guard guard(app_sound::State().lock);
    app_sound::State().player = std::move(player);
}

void ResetSoundThrottle() {
    std::lock_guard guard(app_sound::State().lock);
    app_sound::State().last.clear();
    app_sound::State().next_start = {};
}

}  // namespace tarvex
