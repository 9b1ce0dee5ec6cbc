// The application's images: data-source icons (FTP, HTTP, SFTP, file-manager instance,
// favourites, desktop, computer, folder, open folder) and the request-log icons, as lists with
// named positions, and the icons of the property sheets and their page trees. Pictures come from
// the style's standard icons and small drawn glyphs.
#pragma once

#include <QIcon>

#include <vector>

namespace tarvex {

class CImageStore {
public:
    enum DsIcon {
        kFtp,
        kHttp,
        kSftp,
        kInstance,
        kFavorites,
        kDesktop,
        kComputer,
        kFolder,
        kOpenFolder,
        kDsIconCount
    };
    enum LogIcon {
        kLogFolder,
        kLogOpenFolder,
        kLogFile,
        kLogLevel2,
        kLogLevel0,
        kLogLevel1,
        kLogType1,
        kLogType7,
        kLogIconCount
    };

    // Images of the pages in the trees of the request parameter sheets: one each for the
    // selected files, the filter, the operating mode, the name conversions, the overwrite rules,
    // the schedule and the custom name, and one for every request's main and advanced pages.
    enum PageIcon {
        kPageFileSet,
        kPageFilter,
        kPageOpMode,
        kPageConvName,
        kPageRules,
        kPageSchedule,
        kPageName,
        kPageRequest,
        kPageIconCount
    };

    // Builds the lists; always true.
    bool Load();
    // A page image (made from the application's style; needs the application object of Qt).
    [[nodiscard]] static QIcon PageImage(PageIcon which);
    // The icon of the property sheets' windows (data sources, options, requests).
    [[nodiscard]] static QIcon SheetIcon();
    [[nodiscard]] const std::vector<QIcon>& ds_icons() const { return ds_icons_; }
    [[nodiscard]] const std::vector<QIcon>& log_icons() const { return log_icons_; }

    // A node of the data-source tree as the icons see it (client_proto.h: NodeIcons): its type
    // (KT_DS_NODE_TYPE), for a favourite the type of what it refers to (a running file manager's
    // instance kind for one), for a folder whether it lies inside another folder and its group
    // kind.
    struct Node {
        int type = 0;
        int referred_type = 0;
        bool inside_folder = false;
        int group_kind = 0;
    };
    struct NodeImages {
        int image = -1;
        int selected = -1;
    };
    // Position of a request-log entry's icon (type, message level, directory flag), -1: none.
    [[nodiscard]] static int LogEntryIcon(int type, int level, bool is_directory);

private:
    std::vector<QIcon> ds_icons_;
    std::vector<QIcon> log_icons_;
};

}  // namespace tarvex
