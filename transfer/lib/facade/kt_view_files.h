// A file manager's files as a host's browse panes draw them: the cached directory tree
// (`KT_FileTree`, its items and notifications) and the information of its connection workers
// (`KT_GrellInfoMan`). Part of the facade, the library's public surface: a host includes this
// header, never `engine/` itself.
#pragma once

#include "engine/kt_file_tree.h"
#include "engine/kt_grell_info.h"
