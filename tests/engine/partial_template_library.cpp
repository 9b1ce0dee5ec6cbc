// A stand-in for an old template library: it has GetRcData but no SetFullPath and nothing else.
#include "platform/bstr.h"

extern "C" __attribute__((visibility("default"))) BSTR GetRcData(const char* name) {
    return platform::bstr_alloc(name != nullptr ? name : "");
}
