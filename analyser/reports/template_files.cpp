/*
 * Replaces a template file by fetching the new content into a temporary file and renaming that
 * over the target; the two resource variants differ only in the fetch they pass to Replace. They
 * need the engine's library loaded first, which LoadedLibrary does for as long as it lives.
 */
#include "analyser/reports/template_files.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "analyser/common/i_engine.h"
#include "analyser/common/shell_api.h"
#include "lv2dll.h"
#include "platform/atomic_file.h"

namespace TemplateFiles {

namespace fs = std::filesystem;

bool Replace(const std::string& target, bool trash_old,
             const std::function<bool(const std::string& temporary)>& fetch) {
    const fs::path path(target);
    // Being in the target's own folder lets the rename replace the target in one step. For a.xsl
    // and process 812 the name is ".a.xsl.new-812".
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".new-" +
                                                     std::to_string(::getpid()));
    std::error_code ec;
    // A leftover under the same name must not pass for fetched content in the check below.
    fs::remove(temporary, ec);
    if (!fetch(temporary.string()) || !fs::is_regular_file(temporary, ec)) {
        fs::remove(temporary, ec);
        return false;
    }
    if (trash_old && fs::exists(path, ec)) (void)ShellApi::DeleteToRecycleBin(target, false);
    fs::rename(temporary, path, ec);
    if (!ec) return true;
    fs::remove(temporary, ec);
    return false;
}

bool ReplaceWithResourceText(IEngine& engine, const std::string& name, const std::string& target,
                             bool trash_old) {
    const std::optional<std::string> text = engine.Lv2Res_GetRcData(name);
    if (!text || text->empty()) return false;
    return Replace(target, trash_old, [&](const std::string& temporary) {
        return platform::write_file_atomic(temporary, *text);
    });
}

bool ReplaceWithResourceFile(IEngine& engine, const std::string& name, const std::string& target,
                             bool trash_old) {
    return Replace(target, trash_old, [&](const std::string& temporary) {
        return engine.Lv2Res_SaveRcDataToDisk(name, temporary) == LV2_SUCCESS;
    });
}

LoadedLibrary::LoadedLibrary(IEngine& engine, const std::string& path) : engine_(engine) {
    std::error_code ec;
    // Tested left to right, so Lv2Res_Init is called only for an existing file; the destructor
    // then releases only what this object loaded.
    loaded_ = !path.empty() && fs::is_regular_file(path, ec) && engine_.Lv2Res_Init(path);
}

LoadedLibrary::~LoadedLibrary() {
    if (loaded_) (void)engine_.Lv2Res_UnInit();
}

}  // namespace TemplateFiles
