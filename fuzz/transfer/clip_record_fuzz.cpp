// The browse windows' clipboard record and the desktop's file lists, read from another program's
// bytes: a record is taken only whole, and a record taken writes back to the very same bytes; a
// list taken names at least one file of one absolute folder, each name a plain entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/client/browse/clip_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tarvex::ClipRecordRead read = tarvex::ReadClipRecord(bytes);
    if (read.record) {
        if (!read.error.empty() || read.record->names.list_count() == 0) std::abort();
        const auto written = tarvex::WriteClipRecord(*read.record);
        if (!written || *written != bytes) std::abort();
    } else if (read.error.empty()) {
        std::abort();
    }
    for (const tarvex::ClipLocalFiles& files :
         {tarvex::ReadUriList(bytes), tarvex::ReadGnomeCopiedFiles(bytes)}) {
        if (!files.error.empty()) continue;
        const std::u16string_view dir = files.dir.view();
        if (files.names.empty() || dir.empty() || dir.front() != u'/') std::abort();
        for (const KT_String& name : files.names) {
            const std::u16string_view v = name.view();
            if (v.empty() || v == u"." || v == u".." || v.find(u'/') != std::u16string_view::npos)
                std::abort();
        }
    }
    return 0;
}
