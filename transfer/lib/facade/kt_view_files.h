// A file manager's files as a host's browse panes draw them: the cached directory tree
// (`KT_FileTree`, its items and notifications) and the information of its connection workers
// (`KT_GrellInfoMan`), models of model/ that the file manager's messages feed. Part of the facade,
// the library's public surface.
#pragma once

#include "model/kt_file_tree.h"
#include "model/kt_grell_info.h"
