// KT_Tvx: the least of the library's top-level object: the informer of the transfer manager
// (it hands it to the remote-control server, whose commands go there as KT_MsgCmd) and its error
// handler (the informer itself, which turns errors into dialogs or KT_MsgErrNtf). The facade
// layer grows the class around these operations.
#pragma once

#include "core/kt_export.h"
#include "core/kt_informer.h"

class KT_API KT_Tvx {
public:
    explicit KT_Tvx(KT_Informer& informer) : informer_(informer) {}
    virtual ~KT_Tvx();
    KT_Tvx(const KT_Tvx&) = delete;
    KT_Tvx& operator=(const KT_Tvx&) = delete;

    KT_Informer& informer() { return informer_; }
    KT_ErrHandler& eh() { return informer_; }

private:
    KT_Informer& informer_;
};
