// What kind of copy a request makes, as the copy's files (engine/kt_grell_trans*.cpp) ask it: a
// comparison, one that moves file data, a server-to-server copy, a side in the local file system;
// and the user's answer whether a failed entry is skipped.
#pragma once

#include "core/kt_file_data.h"
#include "core/kt_path.h"

class KT_FileReqMan;
class KT_FileReqTransCp;

namespace kt_trans_cp {

// Whether the request compares its files instead of copying them.
bool is_compare(KT_FileReqTransCp& req);
// Whether the request moves file data: a find between two local folders, or one without
// content conditions, only looks at the listings.
bool moves_data(KT_FileReqTransCp& req);
// Whether the copy goes straight from one server to the other (FXP): asked for, and both
// managers are of one protocol that copies between its servers.
bool is_direct(KT_FileReqTransCp& req);
// Whether the side's files lie in the local file system (false without a side).
bool is_local(const KT_FileReqMan* man);
// After a failure of the entry: whether the user asked to skip the entry in error and confirms
// skipping it. False when no answer could be had.
bool user_skips(KT_FileReqTransCp& req, const KT_PathDef& path, const KT_FileData& entry,
                bool& yes);

}  // namespace kt_trans_cp
