/* The reverse-DNS and referrer-spam caches: part of the C interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_CACHES_H
#define LV2DLL_CACHES_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Reverse-DNS cache (DnsCache.CSV) -------------------------------------------------------- */
/* Dns2_CheckCache answers. */
enum {
    LV2_DNS_CHECK_EMPTY = 0,        /* empty or missing text */
    LV2_DNS_CHECK_NOT_ADDRESS = 1,  /* not an address in dotted form */
    LV2_DNS_CHECK_CACHED = 2,       /* a good entry exists, whatever its expiry */
    LV2_DNS_CHECK_PENDING = 3,      /* a lookup was started before */
    LV2_DNS_CHECK_START_LOOKUP = 4  /* now pending: resolve it and report the answer */
};

/* Creates the cache at the first call; takes and returns the current time (UTC seconds). */
LV2_API int64_t Dns2_InitApp(void) LV2_NOEXCEPT;
LV2_API int32_t Dns2_SetCacheFullPath(const char* path) LV2_NOEXCEPT;
/* expiry 1 means now + the run's cache lifetime; expiries before now are ignored (returns 1). A
 * good entry (flag 0) is never replaced. Host names that hold a comma, a blank, a control
 * character or more than 253 characters are stored as "-"; texts that are not dotted addresses
 * make no entry. */
LV2_API int32_t Dns2_AddToCache(const char* address, const char* host_name, int64_t expiry,
                                int32_t flag) LV2_NOEXCEPT;
LV2_API int32_t Dns2_CheckCache(const char* address) LV2_NOEXCEPT;
LV2_API int32_t Dns2_RemovePendingLookup(const char* address) LV2_NOEXCEPT;
LV2_API int32_t Dns2_ClearCache(void) LV2_NOEXCEPT;
LV2_API int32_t Dns2_PurgeDashes(void) LV2_NOEXCEPT;
/* Writes DnsCache.CSV through a temporary file; 2 + the entry lines, or 0. */
LV2_API int32_t Dns2_SaveCache(void) LV2_NOEXCEPT;
LV2_API int32_t Dns2_UnInitRun(void) LV2_NOEXCEPT;
LV2_API int32_t Dns2_UnInitApp(void) LV2_NOEXCEPT;
LV2_API int32_t Dns2_IsIpAddress(const char* text) LV2_NOEXCEPT;
LV2_API int32_t Dns2_IsIpAddressOrPattern(const char* text) LV2_NOEXCEPT;
/* The n-th (from 1) name server of /etc/resolv.conf, or null. */
LV2_API BSTR Dns2_GetDnsServerAddr(int32_t n) LV2_NOEXCEPT;

/* ---- Referrer-spam cache (SpamCache.CSV) ------------------------------------------------------ */
/* Modes of an entry. */
enum { LV2_SPAM_AUTOMATIC = 0, LV2_SPAM_ALWAYS = 1, LV2_SPAM_NEVER = 2 };

typedef struct SpamCacheEntryRecord {
    BSTR host_pattern;
    BSTR path_pattern; /* null: any path */
    int32_t black_count;
    int32_t white_count;
    int32_t verdict;
    int32_t mode; /* LV2_SPAM_* */
    int32_t conclusion;
} SpamCacheEntryRecord;

LV2_API int32_t Spam_InitApp(void) LV2_NOEXCEPT;
LV2_API int32_t Spam_SetCacheFullPath(const char* path) LV2_NOEXCEPT;
LV2_API int32_t Spam_SetBlackMinRatio(float ratio) LV2_NOEXCEPT;
/* 0 for a mode that is no LV2_SPAM_*, a count below -1, an empty host, a host holding a comma, or a
 * control character or line end in either pattern. Paths "", "-", "/" and "*" mean any path. */
LV2_API int32_t Spam_AddToCache(int32_t mode, int32_t black, int32_t white,
                                const char* host_pattern, const char* path_pattern) LV2_NOEXCEPT;
LV2_API int32_t Spam_DeleteFromCache(const char* host_pattern,
                                     const char* path_pattern) LV2_NOEXCEPT;
LV2_API int32_t Spam_EnumInit(void) LV2_NOEXCEPT;
LV2_API void Spam_EnumNext(SpamCacheEntryRecord* record, int32_t* more) LV2_NOEXCEPT;
LV2_API int32_t Spam_UpdateConclusions_Dict(void) LV2_NOEXCEPT;
LV2_API int32_t Spam_MatchReferrer(const char* referrer, int32_t* mode, int32_t* black,
                                   int32_t* white) LV2_NOEXCEPT;
LV2_API int32_t Spam_TestParsing(const char* referrer) LV2_NOEXCEPT;
/* Writes SpamCache.CSV through a temporary file; 2 + the entries written, or 0. */
LV2_API int32_t Spam_SaveCache(void) LV2_NOEXCEPT;
LV2_API int32_t Spam_UnInitRun(void) LV2_NOEXCEPT;
LV2_API int32_t Spam_UnInitApp(void) LV2_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
