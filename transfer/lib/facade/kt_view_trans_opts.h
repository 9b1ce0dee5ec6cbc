// The transfer manager's options as a host's property pages edit them (`KT_FileTransManOpts`),
// with the settings saved beside them that other parts keep: the sessions' bandwidth limits, the
// trust flags of FTPS and HTTPS, the date format of file lists and the highlight count of changed
// requests. Part of the facade, the library's public surface: a host includes this header, never
// the model header itself.
#pragma once

#include "model/kt_trans_opts.h"
