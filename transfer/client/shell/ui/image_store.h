// The application's images: data-source icons (FTP, HTTP, SFTP, file-manager instance,
// favourites, desktop, computer, folder, open folder) and the request-log icons, as lists with
// named positions. Pictures come from the style's standard icons and small drawn glyphs.
#pragma once

#include <QIcon>

#include <vector>

namespace tarvex {

class CImageStore {
public:
    enum DsIcon { kFtp, kHttp, kSftp, kInstance, kFavorites, kDesktop, kComputer, kFolder,
                  kOpenFolder, kDsIconCount };
    enum LogIcon { kLogFolder, kLogOpenFolder, kLogFile, kLogLevel2, kLogLevel0, kLogLevel1,
                   kLogType1, kLogType7, kLogIconCount };

    // Builds the lists; always true.
    bool Load();
    [[nodiscard]] const std::vector<QIcon>& ds_icons() const { return ds_icons_; }
    [[nodiscard]] const std::vector<QIcon>& log_icons() const { return log_icons_; }

    // Position of a file manager's icon: 1 local (computer), 2 FTP, 3 HTTP, 4 SFTP, else -1.
    [[nodiscard]] static int ManagerIcon(int file_manager_type);
    // Position of a request-log entry's icon (type, message level, directory flag), -1: none.
    [[nodiscard]] static int LogEntryIcon(int type, int level, bool is_directory);

private:
    std::vector<QIcon> ds_icons_;
    std::vector<QIcon> log_icons_;
};

}  // namespace tarvex
