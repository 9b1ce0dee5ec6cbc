/*
 * Finds the help page for a topic on disk and opens it in the browser. ShowOnlineHelp settles the
 * page name, asks the user and calls HelpUrl, which goes from HelpFolder through HelpPagePath to
 * FileUtils::FileUrl. A missing folder or page passes along this chain as an empty text, so one
 * check at the end is enough. Nothing is cached, and each request looks at the disk again.
 */
#include "analyser/common/help.h"

#include <algorithm>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/ui_hooks.h"
#include "platform/app_dirs.h"

namespace Help {

namespace {

constexpr std::string_view kBreak2 = "\n\n";

}  // namespace

std::string HelpFolderFor(const std::filesystem::path& program_dir) {
    std::error_code ec;
    if (!program_dir.empty()) {
        // A program in /usr/bin gives /usr/share/logvane/help. The folder must come without a
        // trailing slash, since parent_path of "/usr/bin/" is "/usr/bin".
        const std::filesystem::path installed =
            program_dir.parent_path() / "share" / "logvane" / "help";
        // The overload with an error code makes an unreadable folder count as absent instead of
        // throwing.
        if (std::filesystem::is_regular_file(installed / "index.html", ec))
            return installed.string();
    }
#ifdef LV_SOURCE_HELP_DIR
    if (std::filesystem::is_regular_file(std::filesystem::path(LV_SOURCE_HELP_DIR) / "index.html",
                                         ec))
        return LV_SOURCE_HELP_DIR;
#endif
    return {};
}

std::string HelpFolder() {
    return HelpFolderFor(platform::program_dir());
}

std::string HelpPagePath(std::string_view folder, std::string_view topic) {
    if (folder.empty()) return {};
    const std::filesystem::path dir(folder);
    std::error_code ec;
    const auto is_page = [&](std::string_view name) {
        return std::filesystem::is_regular_file(dir / (std::string(name) + ".html"), ec);
    };
    // Letters and digits alone cannot form a separator or "..", so a page name built from the
    // topic stays inside the folder.
    const bool plain = std::all_of(topic.begin(), topic.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    // "FormOptions2" is tried at its full 12 characters, then at 11 as "FormOptions". The first
    // hit is the longest match, and an empty or unsuitable topic skips the loop.
    for (std::size_t length = plain ? topic.size() : 0; length > 0; --length)
        if (is_page(topic.substr(0, length)))
            return (dir / topic.substr(0, length)).string() + ".html";
    return is_page("index") ? (dir / "index.html").string() : std::string();
}

std::string HelpUrl(std::string_view page, std::optional<int> tab) {
    std::string name = page.empty() ? std::string("Unknown") : std::string(page);
    // Tab 0 is a real tab and is appended too. A negative one brings in a minus sign, which makes
    // HelpPagePath fall back to the index.
    if (tab) name += std::to_string(*tab);
    return FileUtils::FileUrl(HelpPagePath(HelpFolder(), name));
}

std::string HelpIndexUrl() {
    return FileUtils::FileUrl(HelpPagePath(HelpFolder(), "index"));
}

void ShowOnlineHelp(std::string_view topic) {
    // The window asking is found before the notice below takes the activation from it.
    std::string page(topic);
    std::optional<int> tab;
    // A topic given by the caller is used without a tab number; only the active window supplies
    // one.
    if (page.empty()) {
        if (const auto active = UiHooks::ActiveWindow()) {
            page = active->name;
            tab = active->tab;
        }
    }
    const std::string text =
        "Help for Logvane 2006 is installed with the program and opens in your web browser." +
        std::string(kBreak2) + "Click OK to display the requested help page in your web browser.";
    if (UiHooks::MessageBox(text, MsgButtons::OkCancel, MsgIcon::Information,
                            "BnLv2006-OnlineHelp") != MsgAnswer::Ok)
        return;
    const std::string url = HelpUrl(page, tab);
    if (url.empty()) {
        UiHooks::MessageBox(
            "The help pages of Logvane 2006 were not found. They are installed with the program "
            "in the folder share/logvane/help beside its bin folder; installing the program again "
            "restores them.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    UiHooks::OpenUrl(url);
}

}  // namespace Help
