// The copy records of a request's journal as the copy's files (engine/kt_grell_trans*.cpp) read
// and write them: an entry's record of the current phase, with its status, the source as it was
// listed, its sub-journal and the outcome of a comparison or a find.
#pragma once

#include <cstdint>

#include "core/kt_file_data.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "requests/kt_trans_log_records_cp.h"

class KT_TransLogTransCp;

namespace kt_trans_cp {

// What the copy record of an entry says.
struct Rec {
    std::uint8_t status = KT_CP_NONE;
    std::int64_t size = -1;
    KT_String tm_text;
    KT_String tag;
    KT_String sub;  // the sub-journal's full name
};

Rec rec_of(KT_TransLogTransCp& log, const KT_PathDefDir& src);

// What a record says besides its status: the comparison's result (and its text) and whether a
// find operation found the entry.
struct Outcome {
    std::uint8_t cmp = KT_CP_CMP_DIFFER;
    bool found = false;
    KT_String msg;
};

// The probe of the entry's copy record of the current phase: its status and, for a file, the
// source's length, time text and tag as they were listed.
void fill_probe(KT_TransLogFileGrpFopCp& probe, const KT_PathDefDir& src, const KT_PathDef& dst,
                std::uint8_t status, const KT_FileData* entry, const KT_String& sub,
                const Outcome& outcome);
// Writes the entry's copy record of the current phase (fill_probe).
bool set_rec(KT_TransLogTransCp& log, const KT_PathDefDir& src, const KT_PathDef& dst,
             std::uint8_t status, const KT_FileData* entry = nullptr,
             const KT_String& sub = KT_String(), const Outcome& outcome = Outcome());

}  // namespace kt_trans_cp
