/*
 * Implements the set-permissions request and its journal, which covers changing bits, locking and
 * unlocking. The journal is the one home of the request's set, parameters and operation; the
 * request reads them back from log_ whenever it needs them. write_kind and read_kind must agree
 * field by field, since a restart rebuilds the request through make and read_kind. For an unlock,
 * proc_file decides by the selected tokens which entries are touched.
 */
#include "requests/kt_file_req_trans_perm.h"

#include "requests/kt_trans_req_kinds.h"

// ---- journal ----

std::vector<KT_String> KT_TransLogTransSetPerm::split_tokens(const KT_String& text) {
    std::vector<KT_String> out;
    std::u16string_view rest = text.view();
    while (!rest.empty()) {
        // "a", CR LF, CR LF, "b" yields a and b: the second search finds the separator at 0, and
        // that empty piece is dropped.
        const std::size_t end = rest.find(u"\r\n");
        const std::u16string_view one = rest.substr(0, end);
        if (!one.empty()) out.emplace_back(one);
        // Without a further separator, substr above took the whole rest. The loop must stop here,
        // because npos + 2 would wrap round to 1 and cut the last token again.
        if (end == std::u16string_view::npos) break;
        rest = rest.substr(end + 2);
    }
    return out;
}

bool KT_TransLogTransSetPerm::proc_file(const KT_FileData& entry) {
    if (fileop() != KT_FILEOP_UNLOCK) return true;
    const std::vector<KT_String> tokens = split_tokens(lock_tkn());
    // An unlock without selected tokens has no filter and applies to each entry.
    if (tokens.empty()) return true;
    // Only a listing that reports locks can tell which of them the entry holds.
    if (!entry.locks()) return true;
    for (const KT_String& token : tokens)
        if (entry.locked(token)) return true;
    return false;
}

bool KT_TransLogTransSetPerm::write_kind(KT_Stream& out) {
    // Each field is written only if the one before succeeded. The order is the file format: a
    // field moved or added here needs the same change in read_kind.
    KT_Stat st(out.write_le(fileop_locked()), KT_STAT_AT);
    if (st) st = write_id(out);
    if (st) st = write_set(out);
    if (st) st = out.write_le(params_.lock_tmout());
    return st;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTransSetPerm::read_kind(KT_TransLogIn& in) {
    std::uint32_t op = 0;
    KT_Stat st(in.read_le(op), KT_STAT_AT);
    // The lock is held already, so the _locked setter and params_ itself are used here. A value is
    // stored only after its read succeeded, so a short file does not put the 0 defaults in place.
    if (st) set_fileop_locked(op);
    if (st) st = read_id(in);
    if (st) st = read_set(in);
    std::uint32_t tmout = 0;
    if (st) st = in.read_le(tmout);
    if (st) params_.set_lock_tmout(tmout);
    return st;
}

// ---- request ----

KT_FileReqTransSetPerm::KT_FileReqTransSetPerm(KT_FileReqMan* man, const KT_TransFileSet& set,
                                               const KT_FileReqTransParamsSetPerm& params,
                                               KT_FILEOP op, std::uint32_t id_master)
    : KT_TransOneLogHolder(KT_String(), set, params), KT_FileReqTransOne(log_, man) {
    log_.set_fileop(op);
    log_.set_id_master(id_master);
}

KT_FileReqTransSetPerm::KT_FileReqTransSetPerm(const KT_String& file_name)
    : KT_TransOneLogHolder(file_name, KT_TransFileSet(), KT_FileReqTransParamsSetPerm()),
      KT_FileReqTransOne(log_, nullptr) {}

KT_FileReqTransSetPerm::~KT_FileReqTransSetPerm() {
    // This must run in the kind's destructor: once it returns, virtual calls no longer reach the
    // kind's overrides, which ending the request relies on.
    set_term_status();
}

KT_FileReq* KT_FileReqTransSetPerm::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransSetPerm(file_name);
}

void KT_FileReqTransSetPerm::register_kind() {
    (void)KT_TransReqKinds::singleton().add(KT_LOG_CHMOD, &KT_FileReqTransSetPerm::make);
}

const char16_t* KT_FileReqTransSetPerm::op_word() {
    // One copy of the set serves both the names and the folder, so the description cannot mix two
    // states of the journal.
    const KT_TransFileSet set = log_.set();
    const KT_String head = descr_files(set.list_files(), false, nullptr);
    switch (fileop()) {
        case KT_FILEOP_LOCK:
            return describe_on_man(head, set.path(), u"Lock");
        case KT_FILEOP_UNLOCK:
            return describe_on_man(head, set.path(), u"Unlock");
        default:
            return describe_on_man(head, set.path(), u"Chmod");
    }
}

bool KT_FileReqTransSetPerm::is_dupl(const KT_FileReq& added) const {
    const auto* o = dynamic_cast<const KT_FileReqTransSetPerm*>(&added);
    // same_man is false while either side has no manager, so an unbound request is never taken for
    // a duplicate.
    if (!o || !same_man(*o) || fileop() != o->fileop()) return false;
    const KT_TransFileSet mine = log_.set();
    const KT_TransFileSet other = o->log_.set();
    if (!mine.path().is_equal(other.path(), names_case(), false)) return false;
    if (!same_names(mine.list_files(), other.list_files())) return false;
    return static_cast<const KT_FileReqTransParams&>(log_.params()) == o->log_.params();
}

KT_FileReq* KT_FileReqTransSetPerm::clone(const KTTL::KT_ListVal<KT_String>& path) {
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    if (!clone_set(log_.set().path(), path, dir, names)) return nullptr;
    auto* made =
        new KT_FileReqTransSetPerm(man(), KT_TransFileSet(dir, names), log_.params(), fileop());
    // The constructor does not record the manager's identity, and the clone's journal needs it for
    // bind_mans after a restart.
    made->set_man_id(man_id());
    // The copied parameters may carry a scheduled start, which would otherwise delay the clone.
    made->log().reset_tm_susp();
    return made;
}
