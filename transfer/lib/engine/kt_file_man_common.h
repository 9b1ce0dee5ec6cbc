// KT_FileManCommon: what every file manager keeps beside its worker pool, whatever its protocol:
// its identity, a private clone of its data source's parameter record (replaced as a whole; each
// installed record is a new generation that the workers take before their next request), the
// notifications it sends to the manager pool and to its own user interface, its visibility, the
// trimming of queued listings beyond the scan cache, the transfer mode of entries, the bookmarks,
// pane layouts and start paths of its browse window, and the connecting of workers once it is
// opened.
//
// Notifications go either through the manager's own informer (kinds 2, 3 and 15, read by its
// browse window) or through the pool's informer (the transfer manager's: kinds 0, 1, 4, 5, 8 and
// 14), the latter only when the manager belongs to a data source.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_storage.h"
#include "engine/kt_grell_pool.h"
#include "model/kt_bookmark.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_fman_params.h"
#include "model/kt_layout.h"
#include "model/kt_protocol.h"
#include "model/kt_req_types.h"
#include "net/kt_file_man_base.h"

// Manager notifications beside those of the network layer (3 pane layouts, 8 idle, 9 to 11
// documents, 15 refused).
inline constexpr auto KT_MAN_NTF_ANNOUNCED = static_cast<KT_MAN_NTF>(0);
inline constexpr auto KT_MAN_NTF_DESTROYED = static_cast<KT_MAN_NTF>(1);
inline constexpr auto KT_MAN_NTF_HANDED_OUT = static_cast<KT_MAN_NTF>(2);
inline constexpr auto KT_MAN_NTF_VISIBILITY = static_cast<KT_MAN_NTF>(4);
inline constexpr auto KT_MAN_NTF_RELEASED = static_cast<KT_MAN_NTF>(5);
inline constexpr auto KT_MAN_NTF_SHOWN = static_cast<KT_MAN_NTF>(6);
inline constexpr auto KT_MAN_NTF_HIDDEN = static_cast<KT_MAN_NTF>(7);
inline constexpr auto KT_MAN_NTF_IDENTITY = static_cast<KT_MAN_NTF>(14);

// The transfer-mode setting of a browse window.
enum KT_FILE_MAN_TMODE : std::uint32_t {
    KT_FILE_MAN_TMODE_AUTO = 1,  // by the ASCII extensions of the settings
    KT_FILE_MAN_TMODE_ASCII = 2,
    KT_FILE_MAN_TMODE_BINARY = 3,
};

// Visibility states (0: not known yet).
enum KT_FILE_MAN_VIS : std::uint32_t {
    KT_FILE_MAN_VIS_UNKNOWN = 0,
    KT_FILE_MAN_VIS_SHOWN = 1,
    KT_FILE_MAN_VIS_HIDDEN = 2,
};

class KT_API KT_FileManCommon : public KT_FileManGrell {
public:
    explicit KT_FileManCommon(const KT_FileManId& id);
    // Tells the pool that the manager goes (kind 1); protocol classes call close() first.
    ~KT_FileManCommon() override;

    // ---- identity and the pool ----
    KT_FileManId id() const;
    // Whether the manager belongs to a data source.
    bool has_ds() const;
    // The pool's informer, and the transfer manager whose queue runs visibility checks; null:
    // none (a manager of its own, for example in tests).
    void set_pool(KT_Informer* pool_ntf, KT_FileReqMan* trans_man);
    // Kind 0 with the name of the parameters.
    void announce();
    // Kind 2 with the name of the parameters, to the manager's own informer.
    void ntf_created();
    // A user of the manager went away: kinds 5 and 8.
    void released();

    // ---- parameters ----
    // Installs a clone of the record (made by the record, given the one it replaces), a new
    // generation for the workers; asks running persistent workers to take the new settings and
    // connects them again when the manager is open. A new data-source identity (type set)
    // replaces the id's data-source part first (kind 14). Without a record the parameters are
    // dropped. False when the clone or the protocol's adoption of it failed; the manager then
    // has no parameters.
    bool set_params(const KT_DsId* ds, const KT_FileManParams* params);
    // The first record of a new manager; false without one or when the manager cannot adopt
    // it (the pool then deletes the manager).
    bool init(const KT_FileManParams* params) {
        return params != nullptr && set_params(nullptr, params) && update_case_sens();
    }
    // A copy of the record, null without one.
    std::unique_ptr<KT_FileManParams> clone_params() const;
    // The protocol of the manager (0: none of the parameter types).
    virtual KT_FILE_MAN_TYPE type() const { return static_cast<KT_FILE_MAN_TYPE>(0); }
    // The descriptor of that protocol; null for none.
    const KT_Protocol* protocol() const override { return KT_Protocols::find_man(type()); }
    // How many listings may wait in the queue at once (0: no limit): the parameters' option.
    virtual std::uint32_t scan_cache();

    // ---- browse window ----
    KT_String path_start() const;
    // The peer pane's start path: the remembered one, else the layout's default folder (of the
    // parent side when `parent`).
    KT_String path_start_peer(bool parent) const;
    void set_paths_start(const KT_String& path, const KT_String& peer);
    KT_BookmarkMan bookmarks() const;
    // The layout of the named pane; white with black text when the settings have none.
    KT_PaneLayout pane_layout(const KT_String& pane) const;
    std::uint32_t tmode() const;
    void set_tmode(KT_FILE_MAN_TMODE mode);
    // The mode to transfer an entry in: the transfer's own (when not 0), else the setting, with
    // the settings' ASCII extensions deciding for the automatic setting (binary without them).
    KT_TRANS_MODE tmode_file(const KT_FileData& entry, std::uint32_t own_mode) const;
    // The multi-part switch (on at start): copies from the manager take it as their multi-part
    // setting.
    bool mfrag() const { return mfrag_.load(); }
    void neg_mfrag();
    // The raw-listing switch of the file manager the connections report to; a manager without
    // connections has none (false, and switching changes nothing).
    bool raw_list();
    void neg_raw_list();

    // ---- visibility ----
    void set_visibility(KT_FILE_MAN_VIS state);
    KT_FILE_MAN_VIS visibility() const { return visibility_.load(); }

    // The information and logs of this manager's requests, fed by process_ntf.
    KT_FileReqInfoMan& info_man() { return info_man_; }
    // Queued and running requests of the queue that count against the scan cache.
    std::uint32_t limited() const { return limited_.load(); }

    // The pool's messages and the request information, then connecting workers once opened (a pass
    // created workers, or the settings changed), visibility checks and answers, and the idle note
    // of the connections (forwarded to the pool). Runs on the thread that takes the informer's
    // messages.
    bool process_ntf(KT_Msg* msg) override;
    // The refusal of the file manager the connections report to, or its server's refusal of
    // the manager's work (KT_FileManBase::refuses_work).
    bool refused() override;

protected:
    // The file manager the manager's connections report to (trust and login answers, the
    // raw-listing switch); null for a manager without network connections.
    virtual KT_FileManBase* conn_man() { return nullptr; }
    // Adopts an installed record of the manager's type as the protocol's settings; false when it
    // cannot. Called under the parameters lock.
    virtual bool adopt(const KT_FileManParams& /*params*/) { return false; }
    // The number of connections to keep for an open network manager: the option of the installed
    // record; protocols that keep settings of their own answer from those.
    virtual std::uint32_t ngrells_conn() const;
    // Cancels the queued listings beyond the scan cache, from the newest, never the first.
    void queue_updated() override;
    void nreqs_changed() override { released(); }
    // The connections' last busy operation ended (the idle note of conn_man()): kind 8 to the
    // pool, which deletes the manager once nothing uses it and lets its hidden window go.
    void conns_idle() { to_pool(KT_MAN_NTF_IDLE); }
    // A notification about the data source itself (its identity with instance 0) to the pool's
    // informer, when there is a pool: the data-source tree keeps the documents of HTTP sites.
    void to_pool_ds(KT_MAN_NTF kind, const KT_String& text);
    // Keeps the limited count: a request that counts against the scan cache raises it while it
    // waits or runs and lowers it (never below 0) when it is paused or ends.
    void req_active(KT_FileReq* req, bool active) override;

private:
    void to_pool(KT_MAN_NTF kind, const KT_String& text = KT_String());
    void to_own(KT_MAN_NTF kind, const KT_String& text = KT_String());
    bool connect_workers();
    // Queues a worker-management request for that worker.
    bool add_uman(std::uint32_t grell, KT_MANAGE_CMD cmd);
    // Queues a request for every persistent worker whose thread runs; false at the first failure.
    bool new_settings_reqs();
    // The record when its type is the manager's, else null (under the parameters lock).
    const KT_FileManParams* own_params() const;

    mutable std::mutex l_id_;
    mutable std::mutex l_params_;
    KT_FileManId id_;
    std::unique_ptr<KT_FileManParams> params_;
    KT_String path_start_;
    KT_String path_start_peer_;
    std::atomic<KT_Informer*> pool_ntf_{nullptr};
    std::atomic<KT_FileReqMan*> trans_man_{nullptr};
    std::atomic<KT_FILE_MAN_VIS> visibility_{KT_FILE_MAN_VIS_UNKNOWN};
    std::atomic<std::uint32_t> tmode_{KT_FILE_MAN_TMODE_AUTO};
    std::atomic<bool> mfrag_{true};
    std::atomic<std::uint32_t> limited_{0};
    KT_FileReqInfoMan info_man_;
};
