/*
 * Keeps an ordered list of editor rules and turns it into one binary value and back. Storing
 * writes the number of rules first and then the rules in list order. Reading takes that number as
 * the count to expect and collects the rules in a temporary list, so the held list grows only
 * after the whole value was read.
 */
#include "model/kt_file_edit.h"

#include "core/kt_stat.h"
#include "core/kt_storage.h"

bool KT_FileEditElem::write_bin(KT_Storage& storage) const {
    KT_Stat st(file_type_.write_bin(storage) && path_ed_.write_bin(storage) &&
                   storage.write_le(auto_resume_),
               KT_STAT_AT);
    return st;
}

bool KT_FileEditElem::read_bin(KT_Storage& storage) {
    KT_FileEditElem read;
    std::uint8_t flag = 0;
    // The flag has to be exactly 0 or 1: a byte of 2 fails the read, and the rule keeps its old
    // values.
    KT_Stat st(read.file_type_.read_bin(storage) && read.path_ed_.read_bin(storage) &&
                   storage.read_le(flag) && flag <= 1,
               KT_STAT_AT);
    if (!st) return false;
    read.auto_resume_ = flag != 0;
    *this = read;
    return true;
}

KT_FileEditOpts::KT_FileEditOpts() {
    rules_.set_grow_step(51);
}

KT_FileEditOpts::~KT_FileEditOpts() = default;

bool KT_FileEditOpts::add(const KT_FileEditElem& rule) {
    KT_Stat st(rules_.insert_at(0, rule), KT_STAT_AT);
    return st;
}

bool KT_FileEditOpts::remove(unsigned index) {
    return index < rules_.list_count() && rules_.remove_at(index);
}

bool KT_FileEditOpts::update(unsigned index, const KT_FileEditElem& rule) {
    KT_Stat st(index < rules_.list_count(), KT_STAT_AT);
    if (st) rules_.at(index) = rule;
    return st;
}

bool KT_FileEditOpts::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le<std::uint32_t>(rules_.list_count()), KT_STAT_AT);
    for (unsigned i = 0; st && i < rules_.list_count(); ++i) st = rules_.at(i).write_bin(storage);
    return st;
}

bool KT_FileEditOpts::read_bin(KT_Storage& storage) {
    std::uint32_t count = 0;
    KT_Stat st(storage.read_le(count), KT_STAT_AT);
    KTTL::KT_ListVal<KT_FileEditElem> read;
    // Ends at the first rule that fails: a count of 3 with only two complete rules leaves st
    // false, which also skips the append loop below.
    for (std::uint32_t i = 0; st && i < count; ++i) {
        KT_FileEditElem rule;
        st = rule.read_bin(storage) && read.append(rule);
    }
    // Held rules stay in front; a caller that wants to replace them calls clear() first.
    for (unsigned i = 0; st && i < read.list_count(); ++i) st = rules_.append(read.at(i));
    return st;
}
