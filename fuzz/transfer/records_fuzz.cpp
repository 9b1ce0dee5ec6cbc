// Option-record loading and the records' binary forms. The input is lines "KEY=VALUE" offered to
// a browse-window layout (the DISP_INFO blob and the pane keys) and an ASCII-mode list; the same
// bytes are read as a file-editor list and as destination-file rules. A refused value must leave
// the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/kt_opts.h"
#include "core/kt_storage.h"
#include "model/kt_dst_rules.h"
#include "model/kt_file_edit.h"
#include "model/kt_layout.h"

namespace {

KT_String text_of(std::string_view bytes) {
    KT_String s;
    if (!s.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false)) return {};
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    KT_LayoutInfo layout(15);
    KT_AModeOpts amode;
    std::size_t from = 0;
    while (from < input.size()) {
        std::size_t end = input.find('\n', from);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(from, end - from);
        from = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            amode.set_amode_exts(text_of(line));
            continue;
        }
        const KT_String key = text_of(line.substr(0, eq));
        const KT_String value = text_of(line.substr(eq + 1));
        const KT_LayoutInfo before(layout);
        bool known = false;
        if (!layout.load(key, value, known)) {
            KT_Stream a(64);
            KT_Stream b(64);
            const KT_LayoutInfo ref(0);
            if (!before.save(a, ref) || !layout.save(b, ref) || !(a == b)) std::abort();
        }
    }
    (void)amode.amode_exts();
    KT_Stream saved(256);
    (void)layout.save(saved, KT_LayoutInfo(0));

    KT_Stream raw;
    if (size > 0 && !raw.append(data, size)) return 0;
    KT_Stream raw2(raw);
    KT_FileEditOpts editors;
    if (!editors.read_bin(raw) && editors.list().list_count() != 0) std::abort();
    KT_DstFileNameMan rules;
    (void)rules.read_bin(raw2);
    return 0;
}
