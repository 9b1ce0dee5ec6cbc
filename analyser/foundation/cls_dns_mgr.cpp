/*
 * Reads the stored last-reset date from the current user's registry at construction.
 */
#include "analyser/foundation/cls_dns_mgr.h"

#include "analyser/foundation/reg_util.h"

ClsDnsMgr::ClsDnsMgr()
    : last_reset_(RegUtil::GetDate(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                                   kLastResetValue, LvDate::DateTime{})) {}
