/* Report slots, the dispatcher and the result exports of every report family: part of the C interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_REPORTS_H
#define LV2DLL_REPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
