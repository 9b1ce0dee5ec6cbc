// Path texts of every syntax: splitting, normalising (".." never climbs above the first name),
// building, classifying and the binary form. The first byte picks the separators.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    KT_PathMan man(data[0] & 1 ? u'\\' : u'/');
    if (data[0] & 2) man.set_par_sep(u'?');
    if (data[0] & 4) man.set_dir_pre(KT_String(u"http://h"));
    KT_String text;
    if (!text.append(reinterpret_cast<const char*>(data + 1), static_cast<std::uint32_t>(size - 1),
                     false))
        return 0;
    KT_PathDef path;
    if (!man.split_path(text, path)) return 0;
    const unsigned before = path.entries();
    KT_PathDef work(path);
    if (work.validate()) {
        // Nothing above the first name survives, and no name is "." or "..".
        for (unsigned i = 0; i < work.entries(); ++i) {
            if (work.at(i) == u"." || work.at(i) == u"..") std::abort();
        }
        if (work.entries() > before) std::abort();
    } else if (!(work == path)) {
        std::abort();  // a refused path is left as it was
    }
    KT_String built;
    (void)man.build_path(built, path, (data[0] & 8) != 0, data[0] >> 5);
    (void)man.is_dir(text);
    (void)man.is_abs(text);
    (void)man.compl_dir(text);
    KT_Stream bin;
    if (path.write_bin(bin)) {
        KT_PathDef back;
        if (!back.read_bin(bin) || !(back == path)) std::abort();
    }
    KT_Stream raw;
    if (raw.append(data, size)) {
        KT_PathDef read;
        (void)read.read_bin(raw);
    }
    return 0;
}
