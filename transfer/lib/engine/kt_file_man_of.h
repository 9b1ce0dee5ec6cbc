// KT_FileManOf: what the file managers of every protocol share over their worker pool and the
// common manager state: the connection settings (made from the installed parameter record, or
// given directly), replaced as a whole and handed to a worker before its next request when their
// generation changed; the cached tree that the manager's tree messages keep; and a queue thread
// that starts when the first request arrives.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_msg.h"
#include "engine/kt_file_man_common.h"
#include "engine/kt_file_tree.h"

template <class Settings>
class KT_FileManOf : public KT_FileManCommon {
public:
    explicit KT_FileManOf(const KT_FileManId& id = KT_FileManId()) : KT_FileManCommon(id) {
        set_start_on_demand(true);
    }
    using KT_FileManCommon::set_params;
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
    // The manager's messages first, then the tree's (whose listed links get resolution
    // requests on this manager).
    bool process_ntf(KT_Msg* msg) override {
        const bool man_ok = KT_FileManCommon::process_ntf(msg);
        return tree_.process_ntf(msg, this) && man_ok;
    }
    bool auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) override { return true; }
    KT_FileTree& tree() { return tree_; }

protected:
    // The queue options inside the settings.
    virtual const KT_FileReqManOpts& req_opts(const Settings& settings) const = 0;
    // Hands the settings to a worker; called under the settings lock.
    virtual bool push(KT_Grell* grell, const Settings& settings) = 0;
    // The settings of a parameter record of the manager's type; false for another record.
    virtual bool settings_of(const KT_FileManParams& /*params*/, Settings& /*out*/) const {
        return false;
    }
    bool adopt(const KT_FileManParams& params) override {
        Settings settings{};
        if (!settings_of(params, settings)) return false;
        set_params(settings);
        return true;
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
