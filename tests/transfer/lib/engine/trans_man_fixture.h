// A journalled transfer request for the transfer manager's tests: it keeps a small delete journal
// (journal_test::TestLog, whose kind field names the request's file manager), takes children whose
// journals link to its own, owns per-file sub-journals, and counts the children offered to it.
// The manager rebuilds it from its journal through a factory registered for the delete journal
// type.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../requests/journal_kind.h"
#include "core/kt_trans_log_head.h"
#include "engine/kt_file_trans_man.h"
#include "null_trans_ops.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_task.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_trans_req_kinds.h"

namespace trans_man_test {

using journal_test::TestLog;

// Every file manager runs except those whose numbers are in `gone`.
class Lookup : public KT_TransManLookup {
public:
    KT_FileReqMan* get_man(const KT_FileManId&) override { return nullptr; }
    std::set<std::uint32_t> gone;
};

// Names of sub-journals that every request's journal also owns, in records that sub_names does
// not list (as a kind with records of its own may).
inline std::set<std::u16string>& extra_subs() {
    static std::set<std::u16string> names;
    return names;
}

class ReqLog : public TestLog {
public:
    using TestLog::TestLog;
    bool tmp_used(const KT_String& full_name, bool take_lock = true) override {
        return TestLog::tmp_used(full_name, take_lock) ||
               extra_subs().count(std::u16string(full_name.view())) != 0;
    }
};

struct LogHolder {
    explicit LogHolder(const KT_String& file) : log(file) {}
    ReqLog log;
};

class TransReq : private LogHolder, public KT_FileReq, public engine_fixture::NullTransOps {
public:
    explicit TransReq(const KT_String& file) : LogHolder(file), KT_FileReq(log) {}
    ~TransReq() override { set_term_status(); }

    static KT_FileReq* make(const KT_String& file) { return new TransReq(file); }

    ReqLog& jlog() { return log; }
    TransReq* parent() const { return parent_; }
    int offers() const { return offers_; }
    void set_parent_id(std::uint32_t id) { parent_id_ = id; }

    // ---- KT_FileReq ----
    const char16_t* op_word() override { return u"Delete"; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_RM; }
    bool trans() const override { return true; }
    KT_FileReqTransOps* trans_ops() override { return this; }
    // The queue removes the request: its journal goes with it. Deleting the request otherwise
    // (a stopped queue, a cancelled start-up) keeps the journal for the next start.
    bool req_prerm() override {
        (void)log.del_log();
        return true;
    }
    bool is_dupl(const KT_FileReq& added) const override {
        const auto* o = dynamic_cast<const TransReq*>(&added);
        return o && o->dupl_key_ != 0 && o->dupl_key_ == dupl_key_;
    }
    std::size_t dupl_key() const override { return dupl_key_; }
    KT_Time tm_start_susp() const override { return const_cast<ReqLog&>(log).tm_start(); }
    // Targets as transfer requests read them: 0 every top request, the history, the active
    // requests, or one id.
    bool run_task(const KT_FileReqTask& task, std::uint32_t&) override {
        const std::uint32_t target = task.target();
        if (target == id()) return true;
        if (parent_ || parent_id_ != 0) return false;
        const bool hist = const_cast<ReqLog&>(log).req_hist();
        if (target == KT_TASK_ALL) return true;
        if (target == KT_TASK_HISTORY) return hist;
        if (target == KT_TASK_ACTIVE) return !hist;
        return false;
    }

    // ---- KT_FileReqTransOps ----
    bool is_child() const override { return parent_ != nullptr; }
    bool is_hist() const override { return const_cast<ReqLog&>(log).req_hist(); }
    bool set_hist(bool on) override { return log.set_req_hist(on); }
    KT_FileReqQueue* man_src() const override { return nullptr; }
    KT_FileReqQueue* man_dst() const override { return nullptr; }

    KT_TransLogTrans* journal() override { return &log; }
    std::uint32_t parent_id() const override { return parent_id_; }
    KT_FileReq* req_root() override { return parent_ ? parent_->req_root() : this; }
    bool reg_child(KT_FileReq* child, bool) override {
        ++offers_;
        auto* c = dynamic_cast<TransReq*>(child);
        if (!c || !(c->log.link_name() == log.file_name())) return false;
        c->parent_ = this;
        c->parent_id_ = id();
        return true;
    }
    bool can_contain(std::uint8_t type) const override { return type == KT_LOG_CP; }
    bool bind_mans(KT_TransManLookup& lookup) override {
        auto* l = dynamic_cast<Lookup*>(&lookup);
        return l && l->gone.count(log.kind_field) == 0;
    }

    std::size_t dupl_key_ = 0;

private:
    TransReq* parent_ = nullptr;
    std::uint32_t parent_id_ = 0;
    int offers_ = 0;
};

// The bytes of a per-file sub-journal: a committed header of type 1.
inline std::string sub_journal_bytes() {
    std::string b;
    for (const char16_t c : KT_TransLogHead::kMagic) {
        b.push_back(static_cast<char>(c & 0xFF));
        b.push_back(static_cast<char>(c >> 8));
    }
    b.append(4 + 54, '\0');
    b.push_back(static_cast<char>(KT_LOG_CP));
    return b;
}

// A registry of its own that rebuilds delete journals as TransReq.
inline KT_TransReqKinds& test_kinds() {
    static KT_TransReqKinds kinds;
    static const bool added = kinds.add(KT_LOG_DEL, &TransReq::make);
    (void)added;
    return kinds;
}

// A transfer manager without its thread, over the test registry, with a clock of its own.
class TestTransMan : public KT_FileTransMan {
public:
    TestTransMan() {
        set_kinds(&test_kinds());
        set_clock([this] { return KT_Time(now_s); });
        KT_Time t;
        t.now();
        now_s = t.impl();
    }
    // Workers end before this object's part goes.
    ~TestTransMan() override { close(); }

    // Requests in the queue, then those still in the added list.
    std::vector<TransReq*> reqs() {
        std::vector<TransReq*> out;
        for (unsigned i = 0; i < queue().entries(); ++i)
            out.push_back(dynamic_cast<TransReq*>(queue().at(i)));
        with_added([&out](KTTL::KT_ListPtr<KT_FileReq>& added) {
            for (unsigned i = 0; i < added.entries(); ++i)
                out.push_back(dynamic_cast<TransReq*>(added.at(i)));
        });
        return out;
    }
    TransReq* by_file(const KT_String& file) {
        for (TransReq* r : reqs())
            if (r && r->jlog().file_name() == file) return r;
        return nullptr;
    }
    // Drops every message the informer holds.
    void drain() {
        while (KT_Msg* msg = informer().pop()) KT_Informer::destroy(msg);
    }

    std::int64_t now_s = 0;
};

}  // namespace trans_man_test
