// Logins and trust as a host's windows show them: the login records of each protocol
// (`KT_LoginData` and its kinds), the entries of the trust stores and their lists (`KT_CKMan`,
// which `KT_TvxHost` hands out), and the record of a new own certificate (`KT_CertInfo`,
// `KT_SSLCertManImpl::create`). Part of the facade, the library's public surface: a host
// includes this header, never `net/` itself.
#pragma once

#include "net/kt_login.h"
#include "net/kt_trust.h"
