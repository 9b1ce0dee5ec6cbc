// KT_FileManOf: what the file managers of every protocol share over their worker pool and the
// common manager state: the connection settings (made from the installed parameter record, or
// given directly), replaced as a whole and handed to a worker before its next request when their
// generation changed; the cached tree that the manager's tree messages keep; a queue thread that
// starts when the first request arrives; and the answers of KT_FileManCaps that follow from the
// settings alone.
//
// KT_FileManCaps: what the transfer engine and the facade ask a data source's file manager, each
// protocol answering for itself. Settings-dependent answers read the settings under their lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_msg.h"
#include "core/kt_opts.h"
#include "core/kt_path.h"
#include "engine/kt_file_man_common.h"
#include "engine/kt_grell_pool.h"
#include "model/kt_file_tree.h"
#include "model/kt_fman_opts.h"
#include "model/kt_fman_params.h"

class KT_API KT_FileManCaps : public KT_GrellHost {
public:
    ~KT_FileManCaps() override = default;

    virtual KT_FILE_MAN_TYPE type() const = 0;
    // The ASCII-transfer settings (file extensions sent as text); false when the data source
    // has none.
    virtual bool amode_opts(KT_AModeOpts& /*out*/) { return false; }
    // How a folder at the path comes to be: 0 made on the server, 1 only shown, 2 not at all.
    virtual std::uint32_t mkdir_mode(const KT_PathDef& /*path*/) { return 0; }
    // WebDAV files are locked while they are written.
    virtual bool lock_auto() { return false; }
    // How long listings stay cached (the option; 0 not at all).
    virtual std::uint32_t scan_cache() = 0;
    // The smallest fragment of a file transferred in parts (bytes; 0: never in parts), and the
    // workers that may share one file.
    virtual std::int64_t frag_params(std::uint32_t& workers) {
        workers = 0;
        return 0;
    }
    // Checks once, as a child of the request, what the server supports; the request's executed
    // flag carries the outcome. Nothing to check by default.
    virtual bool server_check(KT_FileReq& /*req*/) { return true; }
    // Whether entries may move from one path to another within the data source, be copied
    // there (`flag`: the copy makes the destination folder), and whether a folder may be made or
    // an entry renamed at the path.
    virtual bool can_move(const KT_PathDef& /*src*/, const KT_PathDef& /*dst*/, bool /*flag*/) {
        return true;
    }
    virtual bool can_copy(const KT_PathDef& /*src*/, const KT_PathDef& /*dst*/, bool /*flag*/) {
        return true;
    }
    virtual bool can_mkdir(const KT_PathDef& /*path*/) { return true; }
    virtual bool can_rename(const KT_PathDef& /*path*/) { return true; }
    // The name is a drive of the local computer.
    virtual bool is_drv(const KT_String& /*name*/) { return false; }
    // A transfer from here logs the data it moved.
    virtual bool log_incl_data() { return true; }
    // Deleting removes entries at once rather than moving them to the recycle bin.
    virtual bool del_at_once() { return false; }
    // A path the user typed, in the data source's own notation.
    virtual KT_String path_valid(const KT_String& text) { return text; }
};

template <class Settings>
class KT_FileManOf : public KT_FileManCommon, public KT_FileManCaps {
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

    // ---- KT_FileManCaps and the queue: the answers of the settings
    // The type a parameter record names; the managers whose settings name none say it.
    KT_FILE_MAN_TYPE type() const override {
        if constexpr (requires(const Settings& s) { s.type(); }) {
            std::lock_guard<std::mutex> g(l_params_);
            return settings_.type();
        } else {
            return KT_FILE_MAN_STD;
        }
    }
    std::uint32_t scan_cache() override {
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManOpts* man = man_opts(settings_);
        if (!man) man = net_opts(settings_);
        return man ? man->scan_cache() : 0;
    }
    std::uint32_t ngrells_conn() const override {
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManNetOpts* net = net_opts(settings_);
        return net ? net->ngrells_conn() : 0;
    }
    // Network data sources keep this many workers free of single-file copies.
    std::uint32_t ngrells_rsrv() override {
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManNetOpts* net = net_opts(settings_);
        return net ? net->ngrells_rsrv() : 0;
    }
    std::int64_t frag_params(std::uint32_t& workers) override {
        workers = ngrells();
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManNetOpts* net = net_opts(settings_);
        if (!net) {
            workers = 0;
            return 0;
        }
        if (net->ngrells_rsrv() < workers) workers -= net->ngrells_rsrv();
        return net->min_frag_size();
    }
    // A worker's request is a busy network operation of the connections' file manager.
    void grell_work(bool on) override {
        if (KT_FileManBase* conn = conn_man()) conn->conn_count(on);
    }
    bool can_resume_get() override {
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManNetOpts* net = net_opts(settings_);
        return net && net->can_resume_get();
    }
    bool can_resume_put() override {
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManNetOpts* net = net_opts(settings_);
        return net && net->can_resume_put();
    }
    void grell_freed() override { wake(); }
    // The ASCII list of a network source's protocol options.
    bool amode_opts(KT_AModeOpts& out) override {
        std::lock_guard<std::mutex> g(l_params_);
        const KT_FileManNetOpts* net = net_opts(settings_);
        if (!net) return false;
        out = net->sess_opts();
        return true;
    }

protected:
    // The queue options inside the settings.
    virtual const KT_FileReqManOpts& req_opts(const Settings& settings) const = 0;
    // The file-manager options inside the settings (network sources: net_opts).
    virtual const KT_FileManOpts* man_opts(const Settings& /*settings*/) const { return nullptr; }
    // The network options inside the settings; none for the local computer.
    virtual const KT_FileManNetOpts* net_opts(const Settings& /*settings*/) const {
        return nullptr;
    }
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
        std::unique_lock<std::mutex> g(l_params_);
        // A worker that holds the present settings already (nearly always) costs no copy of
        // them: the settings are copied only when they are to be handed over.
        if (grell->params_ver() == params_gen_) return true;
        const Settings settings = settings_;
        const std::uint32_t gen = params_gen_;
        g.unlock();
        // Handed over without the lock: the worker's connection manager takes its own lock for
        // them, and holding that one it may ask for these settings (a refused login compares the
        // stored one).
        const bool ok = push(grell, settings);
        grell->set_params_ver(gen);
        return ok;
    }

private:
    mutable std::mutex l_params_;
    Settings settings_{};
    std::uint32_t params_gen_ = 1;
    KT_FileTree tree_;
};
