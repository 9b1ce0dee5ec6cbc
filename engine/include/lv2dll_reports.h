/* Report slots, the dispatcher and the result exports of every report family: part of the C interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_REPORTS_H
#define LV2DLL_REPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Result records are packed: 32-bit fields and 8-byte Currency/BSTR fields follow each other
 * with no padding. Counts are Currency (value x 10000); texts are BSTRs the caller frees with
 * Lv2_FreeBstr. Every Next export fills its record and sets *more to 1 while a row exists; at the
 * end it fills null texts and zeros and sets *more to 0. Totals converts the running sums to
 * Currency in place: call it once, after the last row. */
#pragma pack(push, 1)
#pragma pack(pop)

/* ---- Slots and options -------------------------------------------------------------------------- */
/* index 0 to 60; selected nonzero enables the slot (with its side effects). 0 for a bad index. */
LV2_API int32_t Reports_InitReport(int32_t index, int32_t number, int32_t selected);
/* ids 15 (Top Directories depth), 23 (pages per path), 53 (.NET CLR of every brand); answers 0. */
LV2_API int32_t Report_SetOption_Long(int32_t id, int32_t value);

#ifdef __cplusplus
}
#endif

#endif
