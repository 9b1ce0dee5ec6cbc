// KT_DsPool: the process-wide file-manager pool as the data-source tree sees it. The library's
// top-level object implements it and registers itself while it lives; without a registered
// pool the tree refuses its changes and the nodes of running instances are not visible.
#pragma once

#include <cstdint>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "model/kt_ds_man_req.h"

class KT_DsTreeView;
class KT_FileTransManOpts;
class KT_Informer;

class KT_API KT_DsPool {
public:
    // The registered pool, or null.
    static KT_DsPool* get();
    // Registers a pool (null unregisters it).
    static void set(KT_DsPool* pool);

    virtual ~KT_DsPool();

    // The defaults are those of a pool without file managers and without an informer.

    // The informer of the transfer manager: favourites-changed notes go there.
    virtual KT_Informer* informer() { return nullptr; }
    // The tree the descriptions of nodes are built against.
    virtual const KT_DsTreeView* tree() const { return nullptr; }
    // Whether a file manager with exactly that identity and instance is registered.
    virtual bool has_man(const KT_FileManId&) const { return false; }
    // Whether that manager's window is shown.
    virtual bool man_visible(const KT_FileManId&) const { return false; }
    // The number of requests that use that manager; false when it is not registered.
    virtual bool man_nreqs(const KT_FileManId&, std::uint32_t&) const { return false; }
    // Whether any registered manager belongs to that data source, whatever its instance.
    virtual bool contains_man(const KT_DsId&) const { return false; }
    // Makes the managers of that identity post their name again.
    virtual void notify_man(const KT_FileManId&) {}
    // Drops the queued requests that involve that data source.
    virtual void drop_requests(const KT_DsId&) {}
    // Takes (`use` true) or gives back a use of a registered manager; false when it is gone.
    virtual bool use_man(const KT_FileManId&, bool) { return false; }
    // Closes and deletes the managers nobody uses.
    virtual void delete_zombies() {}
    // The request settings of a registered manager; false when it is not registered.
    virtual bool man_req_settings(const KT_FileManId&, KT_DsManReqSettings&) const { return false; }
    // The transfer manager applies changed transfer options.
    virtual void set_trans_opts(const KT_FileTransManOpts&) {}
};
