// What the library does by itself where a host may install its own function: it creates the
// thread pool's threads (KT_ThreadMan::set_impl) and tells whether a local folder has
// sub-folders (KT_FileData::set_impl_dir_nempty). Both are in force from the start.
#pragma once

#include "core/kt_export.h"
#include "core/kt_string.h"

// Starts a detached thread that calls proc(arg) one step below the priority of the thread that
// created it (the transfers yield to the user interface), at most the lowest; false when no
// thread could be started.
KT_API bool kt_start_below_normal(unsigned (*proc)(void*), void* arg);

// Whether the local folder at `path` holds a sub-folder (it then shows an expand button); false
// when it cannot be read.
KT_API bool kt_local_dir_nempty(const KT_String& path);
