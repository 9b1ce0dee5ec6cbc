// KT_FileMan: the file manager of a data source as its connections see it (KT_FileManBase: the
// trust decision, the count of open network operations, the login data and the record of rejected
// logins, the case rule of names), with the functions the owner of the connections (a protocol's
// file manager in engine/) hands it: where the login data and the identity are read, who holds
// the manager during a question, where the idle note goes.
#pragma once

#include <functional>
#include <utility>

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "net/kt_file_man_base.h"

class KT_API KT_FileMan : public KT_FileManBase {
public:
    using KT_FileManBase::KT_FileManBase;
    ~KT_FileMan() override;

    // Called with true before a login or trust question and with false after it: the owner
    // counts the question as a user of the manager, so that it is not deleted meanwhile.
    void set_holder(std::function<void(bool)> holder) { holder_ = std::move(holder); }
    // Where the owner's present identity and the login data of its settings are read; without
    // them the identity given at construction counts and rejected logins count whatever data
    // they used.
    void set_login_source(std::function<KT_FileManId()> id, std::function<KT_LoginData()> stored) {
        id_src_ = std::move(id);
        stored_src_ = std::move(stored);
    }

    // Where the idle note goes instead of the informer (the owner's pool, whether or not anyone
    // reads the owner's own informer); called on the thread that ended the last operation.
    void set_idle_note(std::function<void()> note) { idle_note_ = std::move(note); }

protected:
    void hold(bool on) override {
        if (holder_) holder_(on);
    }
    void idle() override {
        if (idle_note_)
            idle_note_();
        else
            KT_FileManBase::idle();
    }
    KT_FileManId login_id() override { return id_src_ ? id_src_() : id(); }
    bool stored_login(KT_LoginData& out) override {
        if (!stored_src_) return false;
        out = stored_src_();
        return true;
    }

private:
    std::function<void(bool)> holder_;
    std::function<void()> idle_note_;
    std::function<KT_FileManId()> id_src_;
    std::function<KT_LoginData()> stored_src_;
};
