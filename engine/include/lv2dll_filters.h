/* Hit filters: part of the C interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_FILTERS_H
#define LV2DLL_FILTERS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Appends one filter, given as its filter text (filter_text_format.h), to the
 * run's list. Returns 1 when the filter was added; 0 when no run is open (between Lv2_InitRun
 * and Lv2_UnInitRun), the text is null or empty, it does not start with 0x1D, or it holds a test
 * block the engine does not evaluate (kinds outside 2-21, and 12, 15, 16, 17), a value list
 * without its opening 0x1F or a block cut short: such a text is refused whole. A server-name test
 * (kind 20) is accepted and never matches. */
LV2_API int32_t Filters_AddFilter3(const char* text) LV2_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
