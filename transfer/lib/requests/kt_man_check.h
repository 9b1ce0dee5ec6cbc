// The checks a transfer request asks of its managers' queue when it ends: whether anything
// unprocessed still uses the manager, and whether the manager is still shown.
#pragma once

class KT_FileReq;
class KT_FileManId;

// `req` (a top transfer request) ended: the usage of `man` is checked (kind 13 when nothing
// unprocessed uses it any more) and its visibility too, since an ended request no longer keeps
// its managers shown. Both checks run on the request's queue and answer through the pool's
// informer; nothing without them.
void kt_check_man(KT_FileReq& req, const KT_FileManId& man);
