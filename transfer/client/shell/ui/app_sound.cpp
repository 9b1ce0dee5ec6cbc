#include "transfer/client/shell/ui/app_sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <mutex>
#include <string>

#include "core/kt_file.h"
#include "transfer/client/shell/app_settings.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace app_sound {

struct Throttle {
    std::mutex lock;
    std::string last;
    std::chrono::steady_clock::time_point next_start{};
    SoundPlayer player;
};

Throttle& State() {
    static Throttle state;
    return state;
}

void DesktopPlayer(const QString& path) {
    for (const char* program : {"paplay", "aplay"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (found.isEmpty()) continue;
        const QStringList args = program == std::string_view("aplay")
                                     ? QStringList{QStringLiteral("-q"), path}
                                     : QStringList{path};
        if (QProcess::startDetached(found, args)) return;
    }
    QApplication::beep();
}

}  // namespace app_sound

void PlayAppSound(std::string_view name) {
    if (UiNumber("Sounds", 1) == 0) return;
    app_sound::Throttle& state = app_sound::State();
    SoundPlayer player;
    {
        std::lock_guard guard(state.lock);
        const auto now = std::chrono::steady_clock::now();
        if (name == state.last && now < state.next_start) return;
        state.last = std::string(name);
        state.next_start = now + std::chrono::seconds(1);
        player = state.player;
    }
    const QString path = ToQString(KT_File::path(KT_PATH_PROGRAM, true)) +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!QFileInfo(path).isFile()) return;
    if (player) {
        player(path);
    } else {
        app_sound::DesktopPlayer(path);
    }
}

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
