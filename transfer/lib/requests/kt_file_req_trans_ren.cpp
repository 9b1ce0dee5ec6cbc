/*
 * Implements the rename request, which pairs the names of a source set with those of a destination
 * set by position. Unlike the parameters and the file operation, which are read from log_, both
 * sets are also held in the request as src_set_ and dst_set_, and description, duplicate test and
 * cloning work on these copies. A destination list may be shorter than the source list; names left
 * out keep their source name.
 */
#include "requests/kt_file_req_trans_ren.h"

#include "model/kt_req_types.h"
#include "requests/kt_trans_req_kinds.h"

KT_FileReqTransRen::KT_FileReqTransRen(KT_FileReqMan* man, const KT_TransFileSet& src,
                                       const KT_TransFileSet& dst,
                                       const KT_FileReqTransParamsRen& params, std::uint32_t fileop,
                                       std::uint32_t id_master)
    : KT_TransOneLogHolder(KT_String(), src, dst, params),
      KT_FileReqTransOne(log_, man),
      src_set_(src),
      dst_set_(dst) {
    log_.set_id_master(id_master);
    log_.set_fileop(fileop);
}

// A request rebuilt from a file starts with empty sets and no manager; bind_mans supplies the
// manager later.
KT_FileReqTransRen::KT_FileReqTransRen(const KT_String& file_name)
    : KT_TransOneLogHolder(file_name, KT_TransFileSet(), KT_TransFileSet(),
                           KT_FileReqTransParamsRen()),
      KT_FileReqTransOne(log_, nullptr) {}

KT_FileReq* KT_FileReqTransRen::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransRen(file_name);
}

void KT_FileReqTransRen::register_kind() {
    (void)KT_TransReqKinds::singleton().add(KT_LOG_REN, &KT_FileReqTransRen::make);
}

const char16_t* KT_FileReqTransRen::op_word() {
    return describe_on_man(descr_files(src_set_.list_files(), false, &dst_set_.list_files()),
                           src_set_.path(), log_.conv() ? u"Convert Name" : u"Rename");
}

bool KT_FileReqTransRen::is_dupl(const KT_FileReq& added) const {
    const auto* o = dynamic_cast<const KT_FileReqTransRen*>(&added);
    // Unbound requests fail same_man, so they match nothing.
    if (!o || !same_man(*o) || log_.fileop() != o->log_.fileop()) return false;
    const bool cs = names_case();
    if (!src_set_.path().is_equal(o->src_set_.path(), cs, false) ||
        !dst_set_.path().is_equal(o->dst_set_.path(), cs, false))
        return false;
    const auto& names = src_set_.list_files();
    const auto& other = o->src_set_.list_files();
    // Equal source counts are needed before the loop, since it indexes both source lists with the
    // same i.
    if (names.list_count() != other.list_count()) return false;
    // A missing destination name stands for the source name.
    auto target = [](const KT_FileReqTransRen& r, unsigned i) {
        // Effective names are compared, not lists: for sources {a, b}, destinations {x} and {x, b}
        // are the same rename, because the missing second name falls back to b.
        const auto& dst = r.dst_set_.list_files();
        return i < dst.list_count() ? dst.at(i) : r.src_set_.list_files().at(i);
    };
    for (unsigned i = 0; i < names.list_count(); ++i) {
        if (names.at(i).compare(other.at(i), cs) != 0) return false;
        if (target(*this, i).compare(target(*o, i), cs) != 0) return false;
    }
    return log_.params() == o->log_.params();
}

KT_FileReq* KT_FileReqTransRen::clone(const KTTL::KT_ListVal<KT_String>& path) {
    KT_PathDef src;
    KT_PathDef dst;
    KTTL::KT_ListVal<KT_String> names;
    KTTL::KT_ListVal<KT_String> unused;
    // The same path extends both folders. With sources in S, destinations in D and path {k, f},
    // the clone works from S/k to D/k on f. The second name list would hold f again, so it is
    // dropped.
    if (!clone_set(src_set_.path(), path, src, names) ||
        !clone_set(dst_set_.path(), path, dst, unused))
        return nullptr;
    // The empty destination list makes the clone keep the entry's own name, so a new name given to
    // a parent entry is not applied to it.
    auto* made = new KT_FileReqTransRen(man(), KT_TransFileSet(src, names),
                                        KT_TransFileSet(dst, KTTL::KT_ListVal<KT_String>()),
                                        log_.params(), log_.fileop());
    // The identity has to be copied separately, as the constructor takes just the manager pointer.
    made->set_man_id(man_id());
    made->log().reset_tm_susp();
    return made;
}
