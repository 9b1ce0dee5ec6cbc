// KT_AutoUpdtMan: finds out whether a newer version of the client is published. It downloads a
// small definition file from the maker's web server through the library's own HTTP machinery, as
// an ordinary file-operation request (operation 12) on a data source of the tree, and afterwards
// reads that file.
//
// The download comes only from the configured host, over HTTPS: the data source is (re)made with
// that host and TLS, and the HTTP engine checks the server's certificate against the trusted
// roots and its name against the host. Nothing else is ever fetched: the definition names a
// release page, which is reported to the host as text (never downloaded, never run), together with
// the release notes, which are plain text (control characters other than tab and line ends are
// dropped).
//
// The definition file, 8-bit text, lines ending in LF (CR LF too), each line trimmed, empty lines
// skipped:
//   1  the newest version, four decimal numbers 0 to 65535 separated by dots ("2.7.0.3")
//   2  the address of the release page: an https address on the configured host
//   3… everything after it, unchanged: the release notes
// Versions compare as (a << 48) | (b << 32) | (c << 16) | d.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_Tvx;

class KT_API KT_AutoUpdtMan {
public:
    static constexpr const char16_t* kDsName = u"Tarvex - Automatic Update";
    static constexpr const char16_t* kDocPath = u"/tarvex/download/autoupdate.def";
    static constexpr const char16_t* kDefaultHost = u"www.kestrum.com";
    // The longest definition file read (a larger one is no definition).
    static constexpr std::uint64_t kMaxFile = 1u << 20;

    KT_AutoUpdtMan() = default;
    // The web server ("name" or "name:port") the definition is fetched from over HTTPS.
    void set_host(const KT_String& host) { host_ = host.trim(); }
    const KT_String& host() const { return host_; }

    // Makes sure the update data source exists (in the first HTTP folder, on the configured host
    // over HTTPS, knowing the definition's document) and queues the download of the definition,
    // unless one is listed already (operation 12 or 13). False when nothing could be queued.
    bool init(KT_Tvx& tvx);
    // Reads a downloaded definition file and deletes it. `new_version` is written only with a
    // version newer than `current` that comes with its page and non-empty notes (the caller sets
    // it to 0 first). False, and the file left alone, when this object queued no download in
    // this run; false also when the file could not be read or deleted.
    bool process_check(const KT_String& file, std::uint64_t current, KT_String& uri,
                       KT_String& text, std::uint64_t& new_version);

    // Reads a definition file's bytes: `new_version` as process_check says; `uri` and `text`
    // receive the page and the notes that follow a version newer than `current`.
    void read_def(std::string_view bytes, std::uint64_t current, KT_String& uri, KT_String& text,
                  std::uint64_t& new_version) const;
    // "a.b.c.d" (parts trimmed, empty parts between dots dropped): exactly four decimal parts,
    // each at most 65535. False otherwise.
    static bool parse_version(const KT_String& line, std::uint64_t& version);
    // The id of the file manager that runs the download (empty until one was queued).
    const KT_FileManId& man() const { return man_; }

private:
    // An https address on the configured host, without blanks or control characters.
    bool page_ok(const KT_String& uri) const;

    KT_FileManId man_;
    KT_String host_{kDefaultHost};
};
