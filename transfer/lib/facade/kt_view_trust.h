// Logins and trust as a host's windows show them: the login records of each protocol
// (`KT_LoginData` and its kinds), the entries of the trust stores and their lists (`KT_CKMan`,
// which `KT_TvxHost` hands out), and the record of a new own certificate (`KT_CertInfo`,
// `KT_SSLCertManImpl::create`), all of them of core. Part of the facade, the library's public
// surface.
#pragma once

#include "core/kt_login.h"
#include "core/kt_trust.h"
