#include "facade/kt_tvx.h"

#include "core/kt_init.h"
#include "ftp/kt_ftp_login.h"

KT_Tvx::~KT_Tvx() = default;

bool KT_Tvx::init(const char16_t* locale, const KT_String& ftp_syst_def) {
    if (!kt_init(locale)) return false;
    KT_FtpActSyst::init_defs(ftp_syst_def);
    return true;
}
