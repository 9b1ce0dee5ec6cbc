// The option records as a host's property pages edit them: the file managers' options with
// their bookmarks, the SFTP, HTTP and WebDAV options, the proxies and the transfer manager's
// options. Part of the facade, the library's public surface: a host includes this header, never
// `options/` itself.
#pragma once

#include "options/kt_bookmark.h"
#include "options/kt_fman_opts.h"
#include "options/kt_http_opts.h"
#include "options/kt_proxy_opts.h"
#include "options/kt_sftp_opts.h"
#include "options/kt_trans_opts.h"
