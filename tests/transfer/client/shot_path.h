// Where the off-screen pictures go: the folder named by TARVEX_SCREENSHOT_DIR (made when
// missing); empty when the variable is not set, and then nothing is written.
#pragma once

#include <QDir>
#include <QString>

namespace shot_path {

inline QString ShotPath(const char* name) {
    const QString folder = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty()) return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(name));
}

}  // namespace shot_path
