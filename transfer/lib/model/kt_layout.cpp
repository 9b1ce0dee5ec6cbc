/*
 * Keeps the look of a window's panes and its pairing with a data source, and turns them into
 * stored key/value pairs and back. Saving writes only what differs from a reference record, so
 * loading gives the full record only on top of the same reference values. KT_LayoutInfo handles
 * its own keys first and passes the others to KT_PaneInfo, which offers them to its panes in turn.
 * A load returns false only for a value it refuses; an unknown key is reported through `known`.
 */
#include "model/kt_layout.h"

#include "core/kt_stat.h"

namespace {

const char16_t kColor[] = u"COLOR";
const char16_t kColorTxt[] = u"COLOR_TXT";
const char16_t kDispImg[] = u"DISP_BCKG_IMG";
const char16_t kImg[] = u"BCKG_IMG";

}  // namespace

// ---- KT_PaneLayout ---------------------------------------------------------------------------

KT_PaneLayout::KT_PaneLayout(const KT_String& prefix, const KT_String& descr)
    : prefix_(prefix), descr_(descr) {}

bool KT_PaneLayout::operator==(const KT_PaneLayout& o) const {
    return clr_bckg_ == o.clr_bckg_ && clr_txt_ == o.clr_txt_ &&
           disp_bckg_img_ == o.disp_bckg_img_ && path_bckg_img_ == o.path_bckg_img_;
}

KT_String KT_PaneLayout::path_bckg_img(bool if_shown) const {
    return if_shown && !disp_bckg_img_ ? KT_String() : path_bckg_img_;
}

// Prefix and description stay as they are, so a pane takes over another's look and still answers
// to its own keys.
void KT_PaneLayout::set_params(const KT_PaneLayout& source, std::uint16_t mask) {
    if (!(mask & KT_OPT_LAYOUT)) return;
    clr_bckg_ = source.clr_bckg_;
    clr_txt_ = source.clr_txt_;
    disp_bckg_img_ = source.disp_bckg_img_;
    path_bckg_img_ = source.path_bckg_img_;
}

bool KT_PaneLayout::save(KT_Storage& storage, const KT_PaneLayout& ref) const {
    KT_Stat st(KT_STAT_INIT);
    if (clr_bckg_ != ref.clr_bckg_) st = KT_DsVal::save_var(storage, prefix_ + kColor, clr_bckg_);
    if (st && clr_txt_ != ref.clr_txt_)
        st = KT_DsVal::save_var(storage, prefix_ + kColorTxt, clr_txt_);
    if (st && disp_bckg_img_ != ref.disp_bckg_img_)
        st = KT_DsVal::save_bool(storage, prefix_ + kDispImg, disp_bckg_img_);
    if (st && !(path_bckg_img_ == ref.path_bckg_img_))
        st = KT_DsVal::save_var(storage, prefix_ + kImg, path_bckg_img_);
    return st;
}

bool KT_PaneLayout::load(const KT_String& key, const KT_String& value, bool& known) {
    known = true;
    // A pane with prefix "LIST_" takes both "COLOR" and "LIST_COLOR" but not "TREE_COLOR". Without
    // a prefix the second test would only repeat the first.
    auto is = [&](const char16_t* base) {
        return key == base || (!prefix_.empty() && key == prefix_ + base);
    };
    if (is(kColor)) {
        clr_bckg_ = static_cast<std::uint32_t>(KT_DsVal::get_int(value));
    } else if (is(kColorTxt)) {
        clr_txt_ = static_cast<std::uint32_t>(KT_DsVal::get_int(value));
    } else if (is(kDispImg)) {
        return KT_DsVal::set_bool(value, disp_bckg_img_);
    } else if (is(kImg)) {
        path_bckg_img_ = value;
    } else {
        known = false;
    }
    return true;
}

// ---- KT_PaneInfo -----------------------------------------------------------------------------

KT_PaneInfo::KT_PaneInfo() {
    panes_.set_grow_step(28);
}

KT_PaneInfo::~KT_PaneInfo() = default;

bool KT_PaneInfo::set_panes(const KTTL::KT_ListVal<KT_PaneLayout>& panes) {
    KT_Stat st(panes_.assign(panes), KT_STAT_AT);
    return st;
}

bool KT_PaneInfo::insert(const KT_PaneLayout& pane) {
    KT_Stat st(panes_.append(pane), KT_STAT_AT);
    return st;
}

KT_PaneLayout KT_PaneInfo::layout(const KT_String& prefix) const {
    for (unsigned i = 0; i < panes_.list_count(); ++i) {
        if (panes_.at(i).prefix() == prefix) return panes_.at(i);
    }
    return KT_PaneLayout();
}

// Panes are compared by position, so the same looks in another order can make two records differ.
// The counts come first, which also keeps the index valid in both lists.
bool KT_PaneInfo::operator==(const KT_PaneInfo& o) const {
    if (panes_.list_count() != o.panes_.list_count()) return false;
    for (unsigned i = 0; i < panes_.list_count(); ++i) {
        if (!(panes_.at(i) == o.panes_.at(i))) return false;
    }
    return true;
}

void KT_PaneInfo::set_params(const KT_PaneInfo& source, std::uint16_t mask) {
    if (!(mask & KT_OPT_LAYOUT)) return;
    // Pairs the panes by position, not by prefix, and stops at the shorter list: with four panes
    // here and two in the source, panes 0 and 1 change while 2 and 3 keep their look.
    for (unsigned i = 0; i < panes_.list_count() && i < source.panes_.list_count(); ++i) {
        panes_.at(i).set_params(source.panes_.at(i), mask);
    }
}

bool KT_PaneInfo::save(KT_Storage& storage, const KT_PaneInfo& ref) const {
    KT_Stat st(KT_STAT_INIT);
    // Panes are matched to the reference by index, so both lists need the same order of insertion;
    // otherwise a pane is compared with another pane's values.
    for (unsigned i = 0; st && i < panes_.list_count(); ++i) {
        // at() of a shorter reference answers its placeholder pane.
        st = panes_.at(i).save(storage, ref.panes_.at(i));
    }
    return st;
}

bool KT_PaneInfo::load(const KT_String& key, const KT_String& value, bool& known) {
    known = false;
    // The loop goes on after a match because a bare "COLOR" belongs to each pane; stopping early
    // would colour the first one only.
    for (unsigned i = 0; i < panes_.list_count(); ++i) {
        bool mine = false;
        if (!panes_.at(i).load(key, value, mine)) return false;
        known = known || mine;
    }
    return true;
}

// ---- KT_LayoutInfo ---------------------------------------------------------------------------

KT_LayoutInfo::KT_LayoutInfo(std::uint16_t disp_info) : disp_info_(disp_info) {
    const KT_PaneLayout panes[] = {{KT_String(u"TREE_"), KT_String(u"File tree")},
                                   {KT_String(u"LIST_"), KT_String(u"File list")},
                                   {KT_String(u"DET_"), KT_String(u"Details")},
                                   {KT_String(u"LOG_"), KT_String(u"Log file")}};
    for (const auto& pane : panes) {
        KT_Stat st(panes_.insert(pane), KT_STAT_AT);
    }
}

void KT_LayoutInfo::set_params(const KT_LayoutInfo& source, std::uint16_t mask) {
    if (!(mask & KT_OPT_LAYOUT)) return;
    open_with_ = source.open_with_;
    disp_info_ = source.disp_info_;
    // Replaces the whole list, prefixes and number of panes included, unlike
    // KT_PaneInfo::set_params, which copies looks into the panes already there.
    KT_Stat st(panes_.set_panes(source.panes_.list_pane()), KT_STAT_AT);
}

bool KT_LayoutInfo::save(KT_Storage& storage, const KT_LayoutInfo& ref) const {
    KT_Stat st(KT_STAT_INIT);
    if (!(path_def_ == ref.path_def_))
        st = KT_DsVal::save_var(storage, KT_String(u"DEFAULT_PATH_RP"), path_def_);
    if (st && !(path_def_parent_ == ref.path_def_parent_))
        st = KT_DsVal::save_var(storage, KT_String(u"DEFAULT_PATH_RPP"), path_def_parent_);
    // Identity and flags share one stored value, so a change in either writes both. load() reads
    // them back in the order written here.
    if (st && (!(open_with_ == ref.open_with_) || disp_info_ != ref.disp_info_)) {
        KT_Stream blob(64);
        st = open_with_.write_bin(blob) && blob.write_le(disp_info_);
        if (st) st = KT_DsVal::save_strm(storage, KT_String(u"DISP_INFO"), blob);
    }
    if (st) st = panes_.save(storage, ref.panes_);
    return st;
}

// A blob too short for an identity changes nothing; a blob that is not hex is refused.
bool KT_LayoutInfo::load(const KT_String& key, const KT_String& value, bool& known) {
    known = true;
    if (key == u"DEFAULT_PATH_RP") {
        path_def_ = value;
    } else if (key == u"DEFAULT_PATH_RPP") {
        path_def_parent_ = value;
    } else if (key == u"DISP_INFO") {
        KT_Stream blob(64);
        if (!KT_DsVal::set_strm(value, blob)) return false;
        // Read into a local first, so a failed read cannot leave open_with_ half changed.
        KT_DsId id;
        if (!id.read_bin(blob)) return true;
        open_with_ = id;
        std::uint16_t bits = 0;
        // An identity without readable flags still counts: open_with_ is already set and
        // disp_info_ keeps its earlier value.
        if (blob.length() >= 2 && blob.read_le(bits)) disp_info_ = bits;
    } else {
        return panes_.load(key, value, known);
    }
    return true;
}
