/*
 * Loads the XML module on demand and hands out its function table, and adds small helpers for
 * element names and UTF-8 text. kt_xml_module finds the file, opens and checks it, then starts it;
 * kt_xml_module_term stops it but keeps it loaded, so the next call only has to start it again.
 * The table pointer, the started flag and the test path are shared state, touched only under
 * g_xml_lock.
 */
#include "core/kt_xml.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "core/kt_stat.h"
#include "core/kt_utf8.h"

namespace {

using KT_XmlEntry = const KT_XmlModule* (*)();

// The loaded module (never unloaded: Xerces-C keeps state past its Terminate) and whether
// Xerces-C is started; `g_test_path` stands in for the module's file in tests.
std::mutex g_xml_lock;
const KT_XmlModule* g_xml = nullptr;
bool g_xml_started = false;
std::string g_test_path;

// The module's file: beside the file that holds this code (librktstd.so, or a program built
// with the library's layers in it). Never a search path, the current folder or the environment.
bool module_file(std::string& file, std::string& error) {
    Dl_info info{};
    // The address of a function in this code leads dladdr to the file that contains it.
    if (dladdr(reinterpret_cast<const void*>(&kt_xml_module), &info) == 0 || !info.dli_fname ||
        !*info.dli_fname) {
        error = "the library's own folder is not known";
        return false;
    }
    const std::string self = info.dli_fname;
    const std::size_t slash = self.rfind('/');
    // Without a slash there is no folder to build on, and dlopen would look up a bare name along
    // the system's library search path.
    if (slash == std::string::npos) {
        error = "the library's own folder is not known (" + self + ")";
        return false;
    }
    // The slash is kept: /opt/x/librktstd.so gives /opt/x/librktstd_xml.so.
    file = self.substr(0, slash + 1) + KT_XML_MODULE_FILE;
    return true;
}

const KT_XmlModule* open_module(const std::string& file, std::string& error) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the module's symbols out of the lookup for libraries loaded afterwards.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : file + ": not loaded";
        return nullptr;
    }
    const auto entry = reinterpret_cast<KT_XmlEntry>(dlsym(handle, KT_XML_MODULE_ENTRY));
    const KT_XmlModule* table = entry ? entry() : nullptr;
    // The size is compared before any function pointer is used, since a table of another layout
    // would have them at other offsets. An accepted handle stays open, which keeps the table
    // valid.
    if (!table || table->size != sizeof(KT_XmlModule)) {
        error = file + ": not a module of this library";
        dlclose(handle);
        return nullptr;
    }
    return table;
}

}  // namespace

const KT_XmlModule* kt_xml_module(std::string& error) {
    std::lock_guard guard(g_xml_lock);
    std::string why;
    if (!g_test_path.empty()) {
        const KT_XmlModule* table = open_module(g_test_path, why);
        if (table && g_xml_started) return table;  // the same module, started already
        if (table && table->init(why)) return table;
        error = "The XML module could not be loaded: " + why;
        return nullptr;
    }
    // Loading and starting are retried separately: after a failed load g_xml stays null and the
    // next call opens the file again, after a failed init only init is repeated.
    if (!g_xml) {
        std::string file;
        if (module_file(file, why)) g_xml = open_module(file, why);
    }
    if (g_xml && !g_xml_started) g_xml_started = g_xml->init(why);
    if (g_xml && g_xml_started) return g_xml;
    error = "The XML module could not be loaded: " + why;
    return nullptr;
}

void kt_xml_module_term() {
    std::lock_guard guard(g_xml_lock);
    if (g_xml && g_xml_started) g_xml->term();
    g_xml_started = false;
}

void kt_xml_module_path_for_test(const char* path) {
    std::lock_guard guard(g_xml_lock);
    g_test_path = path ? path : "";
}

KT_String xml_str(const char16_t* text, bool strip_prefix) {
    KT_String s(text);
    std::uint32_t colon = 0;
    // For "D:href" colon is 1 and the part from 2 on is "href"; text without a colon comes back
    // whole.
    if (strip_prefix && s.contains(u':', 0, &colon)) return s.part(colon + 1, s.length());
    return s;
}

bool xml_is_elem(const KT_XmlElem* elem, const KT_String& namespace_uri,
                 const KT_String& local_name) {
    if (!elem) return false;
    // Only the element's side is trimmed, so blanks around the given names prevent a match.
    return KT_String(std::u16string_view(elem->uri)).trim().compare(namespace_uri, false) == 0 &&
           KT_String(std::u16string_view(elem->local)).trim().compare(local_name, false) == 0;
}

bool xml_from_utf8(std::size_t count, const unsigned char* bytes, KT_String& out) {
    if (count == 0) return true;
    std::u16string units;
    // Null bytes with a nonzero count fail before the decoder sees them.
    KT_Stat st(bytes != nullptr && kt_utf8_decode(bytes, count, units), KT_STAT_AT);
    if (st) st = out.append(units.data(), static_cast<std::uint32_t>(units.size()));
    return st;
}

bool xml_to_utf8(const KT_String& text, KT_String& out) {
    if (text.empty()) return true;
    std::string bytes;
    KT_Stat st(kt_utf8_encode(text.view(), bytes), KT_STAT_AT);
    if (st) st = out.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return st;
}
