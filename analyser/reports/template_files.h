// Writing a template file (a stylesheet of a web site's Xsl folder, a chart template of the
// Charts folder) from the template library so that an old file is never lost for nothing: the new
// one is fetched into a temporary file beside the target first, and only when it is there is the
// old file sent to the trash (on request) and replaced. A template the library lacks leaves the
// old file as it was.
#pragma once

#include <functional>
#include <string>

class IEngine;

namespace TemplateFiles {

// fetch writes the new content to the path it is given and answers whether it did. True when the
// target was replaced (or made); false, with the target untouched, when nothing was fetched or it
// could not be put in place.
bool Replace(const std::string& target, bool trash_old,
             const std::function<bool(const std::string& temporary)>& fetch);

// Replace with the library resource of that name as text (Lv2Res_GetRcData; empty counts as
// missing), written unchanged. The template library must be loaded (Lv2Res_Init).
bool ReplaceWithResourceText(IEngine& engine, const std::string& name, const std::string& target,
                             bool trash_old);
// Replace with the resource's bytes saved by the library itself (Lv2Res_SaveRcDataToDisk).
bool ReplaceWithResourceFile(IEngine& engine, const std::string& name, const std::string& target,
                             bool trash_old);

// Loads the template library for the length of a restore and releases it on every way out.
class LoadedLibrary {
public:
    LoadedLibrary(IEngine& engine, const std::string& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    // False when there is no file at the path or the engine could not load it.
    [[nodiscard]] bool Loaded() const { return loaded_; }

private:
    IEngine& engine_;
    bool loaded_ = false;
};

}  // namespace TemplateFiles
