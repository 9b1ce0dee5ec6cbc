// The names of local files and the program folders, apart from KT_File so that the program log
// (kt_log.h), which KT_File reports to, can name its files without it.
//
// Names are UTF-16 KT_String values; file names on this system are bytes. A name is stored as its
// UTF-8 bytes, and a byte of a name that is not valid UTF-8 is carried as the character
// U+DC80 + byte, so every name that a listing gives back opens, copies and deletes the same file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_string.h"

// The entries of the program-folder table; the host fills them at start-up.
enum KT_PATH_TYPE : std::uint32_t {
    KT_PATH_PROGRAM = 0,       // folder of the main program
    KT_PATH_USER_DATA = 1,     // per-user data folder (data-source file, .def files)
    KT_PATH_INSTALL_DATA = 2,  // installation data folder (initial settings)
    KT_PATH_LOG = 3,           // folder of the program log
    KT_PATH_CA_FILE = 4,       // trusted certification authorities (PEM)
    KT_PATH_KEY_FILE = 5,      // the program's own private key
    KT_PATH_KEY_PASS = 6,      // pass phrase of that key (a text)
    KT_PATH_CERT_FILE = 7,     // the program's own certificate
    KT_PATH_CIPHERS = 8,       // TLS cipher list (a text)
    KT_PATH_TRUST_CERTS = 9,   // store of trusted certificates
    KT_PATH_TRUST_KEYS = 10,   // store of trusted public keys
    KT_PATH_REQUESTS = 11,     // transfer journals and temporary files
    KT_PATH_TEMP = 12,         // the system's temporary folder
};
inline constexpr unsigned KT_PATH_TYPES = 13;

// The bytes of a file name, and the name of such bytes (see the top of this file).
KT_API std::string kt_native_name(const KT_String& name);
KT_API KT_String kt_from_native_name(std::string_view bytes);

// Whether a name is one entry of its folder and stays there: not empty, not "." or "..", and
// without "/" or a NUL character. Names that come from listings or name rules are checked with it
// before anything is made or written under them.
KT_API bool kt_plain_name(const KT_String& name);

// The program-folder table, one process-wide entry per KT_PATH_TYPE: trailing separators are
// removed; unknown types are refused (false) or read as "".
KT_API bool kt_set_program_path(KT_PATH_TYPE type, const KT_String& value);
KT_API KT_String kt_program_path(KT_PATH_TYPE type, bool with_separator);
