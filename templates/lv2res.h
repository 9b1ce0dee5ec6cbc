// The C interface of the report template library libLv2Res.so. The engine loads the library by
// path with dlopen and binds these four functions by name; nothing links it directly.
//
// Resource names: a report id, NoData or Reports followed by "-htm.xsl" or "-csv.xsl" (the
// stylesheets), or a report id followed by ".tee" (the chart templates); letter case does not
// matter. Texts are byte strings (BSTR, platform/bstr.h) that the caller owns and frees. No
// function lets an exception out: what one throws inside is reported through the library's
// report hook and the function answers null or 0.
#pragma once

#include "platform/bstr.h"

extern "C" {

// Remembers the full path of the library file; a null path is ignored.
void SetFullPath(const char* path) noexcept;

// The file version of the library file named by SetFullPath ("2.0.0.16"), or null when no path
// was set or the file holds no version block.
BSTR GetFileVersionBstr() noexcept;

// The text of the named resource (its bytes up to the first NUL), or null when the name is null,
// empty or not stored.
BSTR GetRcData(const char* name) noexcept;

// Writes the named resource, all its bytes, to path: 1 on success, 0 when the name is not stored
// or the file cannot be written. The file is written to a temporary file that is renamed over
// path, so a failure never leaves a partial file.
int SaveRcDataToDisk(const char* name, const char* path) noexcept;

// Signatures for dlsym.
typedef void (*Lv2ResSetFullPathFn)(const char*);
typedef BSTR (*Lv2ResGetFileVersionBstrFn)();
typedef BSTR (*Lv2ResGetRcDataFn)(const char*);
typedef int (*Lv2ResSaveRcDataToDiskFn)(const char*, const char*);
}
