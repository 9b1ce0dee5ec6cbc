// The desktop's applications for a file: which programs the desktop offers for a content type
// (GIO's application list, from the installed desktop entries and the user's choices), and
// opening a file with one of them. GIO expands the entry's command line and starts the program
// without a shell.
#pragma once

#include <string>
#include <vector>

namespace platform::desktop_apps {

struct DesktopApp {
    std::string id;    // the desktop entry's id ("org.example.Editor.desktop")
    std::string name;  // the name the desktop shows
    std::string icon;  // a theme icon name or an icon file ("" without one)
    bool is_default = false;  // the desktop's default program for the content type
};

// The content type of the file at `path` (a MIME type, from its name and, where that leaves a
// doubt, its first bytes); "" when the file cannot be read.
[[nodiscard]] std::string ContentTypeOfFile(const std::string& path);

// The applications the desktop offers for `content_type`, those registered for a more general
// type too: the default one first, then in the desktop's order. Empty when there are none.
[[nodiscard]] std::vector<DesktopApp> AppsForContentType(const std::string& content_type);

// Opens the local file `path` with the application `app_id`. False, with the reason in `error`,
// when the application is not installed or could not be started.
[[nodiscard]] bool OpenWith(const std::string& app_id, const std::string& path,
                            std::string& error);

}  // namespace platform::desktop_apps
