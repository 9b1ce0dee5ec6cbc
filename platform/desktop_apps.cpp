/*
 * Looks up content types and applications through GIO and launches one of them, holding GIO's C
 * objects in unique_ptr aliases whose deleters match how each was allocated. ContentTypeOfFile
 * produces the type string that AppsForContentType takes, and the id of an entry in that list is
 * what OpenWith resolves again. No state is kept between calls, so an application removed in the
 * meantime shows up only as an OpenWith error.
 */
#include "platform/desktop_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>
#include <string_view>

namespace platform::desktop_apps {
namespace {

struct GObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectFree>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Maps a null from GIO to "", since building a std::string from a null pointer is undefined.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

std::string IconOf(GAppInfo* app) {
    GIcon* icon = g_app_info_get_icon(app);  // owned by the application
    if (!icon) return {};
    // The temporary owns the allocated string until the full expression ends, so Text copies it
    // before g_free runs.
    return Text(GCharPtr(g_icon_to_string(icon)).get());
}

}  // namespace

std::string ContentTypeOfFile(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(),
                                                 G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return {};
    GCharPtr mime(g_content_type_get_mime_type(g_file_info_get_content_type(info.get())));
    return Text(mime.get());
}

std::vector<DesktopApp> AppsForContentType(const std::string& content_type) {
    std::vector<DesktopApp> apps;
    if (content_type.empty()) return apps;
    GObjectPtr<GAppInfo> preferred(g_app_info_get_default_for_type(content_type.c_str(), FALSE));
    // Borrowed from `preferred`, which must therefore outlive the loop below.
    const char* default_id = preferred ? g_app_info_get_id(preferred.get()) : nullptr;
    GList* all = g_app_info_get_all_for_type(content_type.c_str());
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* app = static_cast<GAppInfo*>(item->data);
        const char* id = g_app_info_get_id(app);
        // Without an id OpenWith could not find the entry again.
        if (!id) continue;
        const bool is_default = default_id && std::string_view(id) == default_id;
        DesktopApp entry{.id = id,
                         .name = Text(g_app_info_get_display_name(app)),
                         .icon = IconOf(app),
                         .is_default = is_default};
        // With the list A, B, C and B as the default, the result is B, A, C.
        if (entry.is_default)
            apps.insert(apps.begin(), std::move(entry));
        else
            apps.push_back(std::move(entry));
    }
    // Also drops the reference held on each application; the entries have their own copies of the
    // texts by now.
    g_list_free_full(all, g_object_unref);
    return apps;
}

bool OpenWith(const std::string& app_id, const std::string& path, std::string& error) {
    GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(app_id.c_str()));
    if (!app) {
        error = "the application " + app_id + " is not installed";
        return false;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    // A one-element list on the stack that borrows `file`; it must not be passed to g_list_free.
    GList files{.data = file.get(), .next = nullptr, .prev = nullptr};
    GError* raw = nullptr;
    auto* info = reinterpret_cast<GAppInfo*>(app.get());
    if (g_app_info_launch(info, &files, nullptr, &raw)) return true;
    const GErrorPtr failure(raw);
    error = Text(g_app_info_get_name(info)) + " could not be started: " +
            (failure ? failure->message : "no reason given");
    return false;
}

}  // namespace platform::desktop_apps
