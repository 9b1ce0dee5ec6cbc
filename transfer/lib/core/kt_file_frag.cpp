#include "core/kt_file_frag.h"

bool KT_FileFragMan::find_at(std::int64_t offset, KT_FileFrag*& frag) {
    for (KT_FileFrag& f : frags_) {
        if (offset >= f.start && offset < f.end) {
            frag = &f;
            return true;
        }
    }
    return false;
}
