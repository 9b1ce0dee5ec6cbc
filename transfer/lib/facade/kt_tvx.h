// KT_Tvx: the least of the library's top-level object: the informer of the transfer manager
// (it hands it to the remote-control server, whose commands go there as KT_MsgCmd) and its error
// handler (the informer itself, which turns errors into dialogs or KT_MsgErrNtf), and the start
// of the library. The facade layer grows the class around these operations.
#pragma once

#include "core/kt_export.h"
#include "core/kt_informer.h"
#include "core/kt_string.h"

class KT_API KT_Tvx {
public:
    explicit KT_Tvx(KT_Informer& informer) : informer_(informer) {}
    virtual ~KT_Tvx();
    KT_Tvx(const KT_Tvx&) = delete;
    KT_Tvx& operator=(const KT_Tvx&) = delete;

    // Starts the library once per process, before any other use: the run time (kt_init with
    // `locale`), then the FTP server-type definitions of the file `ftp_syst_def`, read from the
    // user data folder and, when the user has none, from the installation data folder that
    // ships the defaults. A missing file leaves no definitions. False when the run time could
    // not be started; kt_cleanup ends it.
    static bool init(const char16_t* locale, const KT_String& ftp_syst_def);

    KT_Informer& informer() { return informer_; }
    KT_ErrHandler& eh() { return informer_; }

private:
    KT_Informer& informer_;
};
