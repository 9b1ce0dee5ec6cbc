/*
 * Queues two tasks that look through the queue's requests for one manager; each answers through
 * the pool's informer from its destructor, once it has been started.
 */
#include "requests/kt_man_check.h"

#include "model/kt_ds_pool.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_tasks.h"

void kt_check_man(KT_FileReq& req, const KT_FileManId& man) {
    auto* queue = dynamic_cast<KT_FileReqMan*>(req.man_resp());
    KT_DsPool* pool = KT_DsPool::get();
    KT_Informer* pool_ntf = pool ? pool->informer() : nullptr;
    if (!queue || !pool_ntf) return;
    (void)queue->add_task(KT_FileReqTaskUsgChck(pool_ntf, man));
    (void)queue->add_task(KT_FileReqTaskVisChck(pool_ntf, man));
}
