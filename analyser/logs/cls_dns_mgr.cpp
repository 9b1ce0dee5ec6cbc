#include "analyser/logs/cls_dns_mgr.h"

#include "analyser/common/reg_util.h"

ClsDnsMgr::ClsDnsMgr()
    : last_reset_(RegUtil::GetDate(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                                   kLastResetValue, LvDate::DateTime{})) {}
