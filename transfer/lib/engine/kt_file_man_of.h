// KT_FileManOf: what the file managers of every protocol share over their worker pool: the
// connection settings, replaced as a whole and handed to a worker before its next request when
// their generation changed; the cached tree that the manager's tree messages keep; and a queue
// thread that starts when the first request arrives.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_msg.h"
#include "engine/kt_file_tree.h"
#include "engine/kt_grell_pool.h"

template <class Settings>
class KT_FileManOf : public KT_FileManGrell {
public:
    KT_FileManOf() { set_start_on_demand(true); }
    // Protocol classes end the queue and their workers first, while their own members live.
    ~KT_FileManOf() override { close(); }

    // Installs new settings; workers take them before their next request.
    void set_params(const Settings& settings) {
        {
            std::lock_guard<std::mutex> g(l_params_);
            settings_ = settings;
            ++params_gen_;
        }
        adopt_case();
        wake();
    }
    Settings params() const {
        std::lock_guard<std::mutex> g(l_params_);
        return settings_;
    }
    std::uint32_t params_gen() const {
        std::lock_guard<std::mutex> g(l_params_);
        return params_gen_;
    }

    KT_FileReqManOpts opts() const override {
        std::lock_guard<std::mutex> g(l_params_);
        return req_opts(settings_);
    }
    // The pool's messages first, then the tree's.
    bool process_ntf(KT_Msg* msg) override {
        const bool pool_ok = KT_FileManGrell::process_ntf(msg);
        return tree_.process_ntf(msg) && pool_ok;
    }
    bool auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) override { return true; }
    KT_FileTree& tree() { return tree_; }

protected:
    // The queue options inside the settings.
    virtual const KT_FileReqManOpts& req_opts(const Settings& settings) const = 0;
    // Hands the settings to a worker; called under the settings lock.
    virtual bool push(KT_Grell* grell, const Settings& settings) = 0;

    // Runs `visit` on the settings under the settings lock, without a new generation: for the
    // parts that the manager keeps up to date itself and workers never hold copies of.
    template <class F>
    auto with_params(F&& visit) {
        std::lock_guard<std::mutex> g(l_params_);
        return visit(settings_);
    }
    template <class F>
    auto with_params(F&& visit) const {
        std::lock_guard<std::mutex> g(l_params_);
        return visit(static_cast<const Settings&>(settings_));
    }

    // The constructors of the protocol classes call it once their settings exist.
    void adopt_case() {
        tree_.set_case_sens(opts().man_path().case_sens());
        update_case_sens();
    }

    bool req_prestart(KT_Grell* grell) override {
        std::lock_guard<std::mutex> g(l_params_);
        if (grell->params_ver() == params_gen_) return true;
        const bool ok = push(grell, settings_);
        grell->set_params_ver(params_gen_);
        return ok;
    }

private:
    mutable std::mutex l_params_;
    Settings settings_{};
    std::uint32_t params_gen_ = 1;
    KT_FileTree tree_;
};
