/*
 * Implements the folder-plus-names set of a transfer and the two-sided specification built from
 * two such sets. Copying and assignment both go through set_files, which rebuilds the name list in
 * order, and the binary form is the folder, a count and then the names. In a KT_FileSpec the
 * source must be set before the destination, because setting the source clears both sides.
 */
#include "model/kt_trans_file_set.h"

#include <algorithm>

#include "core/kt_stat.h"
#include "core/kt_storage.h"

namespace {

// Room reserved ahead for the names of a set read back; a larger count read from a damaged
// record grows the list as names actually arrive.
constexpr unsigned kMaxReserve = 4096;

}  // namespace

KT_TransFileSet::KT_TransFileSet() {
    files_.set_grow_step(1);
}

KT_TransFileSet::KT_TransFileSet(const KT_PathDef& path, const KTTL::KT_ListVal<KT_String>& files)
    : path_(path) {
    files_.set_grow_step(1);
    // A constructor cannot return the result, so after a failed copy the set simply holds fewer
    // names; compare the counts where that matters.
    KT_Stat st(set_files(files), KT_STAT_AT);
}

KT_TransFileSet::KT_TransFileSet(const KT_TransFileSet& other) : path_(other.path_) {
    files_.set_grow_step(1);
    KT_Stat st(set_files(other.files_), KT_STAT_AT);
}

KT_TransFileSet& KT_TransFileSet::operator=(const KT_TransFileSet& other) {
    if (this == &other) return *this;
    path_ = other.path_;
    KT_Stat st(set_files(other.files_), KT_STAT_AT);
    return *this;
}

KT_TransFileSet::~KT_TransFileSet() = default;

// Order counts: the names a, b and b, a make different sets even for the same folder.
bool KT_TransFileSet::operator==(const KT_TransFileSet& other) const {
    if (!(path_ == other.path_) || files_.list_count() != other.files_.list_count()) return false;
    for (unsigned i = 0; i < files_.list_count(); ++i)
        if (!(files_.at(i) == other.files_.at(i))) return false;
    return true;
}

void KT_TransFileSet::clear() {
    path_.clear();
    files_.clear();
}

bool KT_TransFileSet::set_files(const KTTL::KT_ListVal<KT_String>& files) {
    // Without this test, passing the set's own list would clear it before it could be copied.
    if (&files == &files_) return true;
    files_.clear();
    KT_Stat st(files_.resize(files.list_count()), KT_STAT_AT);
    for (unsigned i = 0; st && i < files.list_count(); ++i) st = files_.append(files.at(i));
    return st;
}

bool KT_TransFileSet::write_bin(KT_Storage& storage) const {
    KT_Stat st(path_.write_bin(storage), KT_STAT_AT);
    // The cast fixes the count at four bytes, which is what read_bin expects.
    if (st) st = storage.write_le(static_cast<std::uint32_t>(files_.list_count()));
    for (unsigned i = 0; st && i < files_.list_count(); ++i) st = files_.at(i).write_bin(storage);
    return st;
}

bool KT_TransFileSet::read_bin(KT_Storage& storage) {
    KT_Stat st(path_.read_bin(storage), KT_STAT_AT);
    std::uint32_t count = 0;
    if (st) st = storage.read_le(count);
    if (!st) return false;
    // The old names go only once the folder and count have been read; a failure before this point
    // keeps them, though the folder may already have changed.
    files_.clear();
    // For a count of 10000 the list starts with room for 4096 names, then grows to 8192 and 16384
    // as names arrive.
    st = files_.resize(std::min<std::uint32_t>(count, kMaxReserve));
    for (std::uint32_t i = 0; st && i < count; ++i) {
        KT_String name;
        st = name.read_bin(storage);
        // Room doubles past the reserve, so a long list costs linear time to read.
        if (st && files_.list_count() == files_.capacity())
            st = files_.resize(2 * files_.capacity());
        if (st) st = files_.append(name);
    }
    return st;
}

KT_FileSpec::~KT_FileSpec() {
    clear();
}

void KT_FileSpec::clear() {
    src_.clear();
    dst_.clear();
    id_src_ = KT_FileManId();
    id_dst_ = KT_FileManId();
}

void KT_FileSpec::set_src(const KT_FileManId& id, const KT_PathDef& path) {
    clear();
    id_src_ = id;
    src_.set_path(path);
}

// The destination's earlier names are dropped too, so names must be added after this call.
void KT_FileSpec::set_dst(const KT_FileManId& id, const KT_PathDef& path) {
    dst_.clear();
    id_dst_ = id;
    dst_.set_path(path);
}
