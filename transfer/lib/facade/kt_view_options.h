// The option records as a host's property pages edit them: the file managers' options with
// their bookmarks, the SFTP, HTTP and WebDAV options and the proxies, all of them records of
// model/. The transfer manager's options, which save the sessions' bandwidth limits, come with
// `facade/kt_view_trans_opts.h`. Part of the facade, the library's public surface.
#pragma once

#include "model/kt_bookmark.h"
#include "model/kt_fman_opts.h"
#include "model/kt_http_opts.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_sftp_opts.h"
