/* The reverse-DNS and referrer-spam caches: part of the C interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_CACHES_H
#define LV2DLL_CACHES_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
