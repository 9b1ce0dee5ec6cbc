// A process that starts the library, does what needs no XML (a local file copied, a text site
// map), then a site map as XML, and prints after each step whether Xerces-C and the
// XML module are mapped ("before: ..." and "after: ...", from /proc/self/maps). Exits 0 when both
// steps worked.
//
//   rktstd_xml_lazy_child <source file> <destination file>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "http/kt_sitemap.h"

namespace {

std::string mapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    const std::string text = all.str();
    std::string found;
    for (const char* name : {"libxerces", "librktstd_xml.so", "libicu"}) {
        if (text.find(name) != std::string::npos) found += std::string(" ") + name;
    }
    return found.empty() ? " none" : found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !kt_init(u"C.UTF-8")) return 2;
    if (!KT_File::copy(KT_File::from_native(argv[1]), KT_File::from_native(argv[2]), 0, 0, 0,
                       nullptr, nullptr))
        return 3;
    KT_Stream txt;
    if (!KT_SiteMapExpMan::export_map(u"h", {u"/a.html"}, false, txt, KT_SITEMAP_TXT)) return 3;
    std::printf("before:%s\n", mapped().c_str());
    KT_Stream xml;
    const bool ok = KT_SiteMapExpMan::export_map(u"h", {u"/a.html"}, false, xml, KT_SITEMAP_XML);
    std::printf("after:%s\n", mapped().c_str());
    kt_cleanup();
    return ok ? 0 : 4;
}
