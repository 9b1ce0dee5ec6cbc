// HTTP and WebDAV options: KT_HttpManOpts (version, header time-out, persistent connections,
// cookies, how directories without WebDAV are listed) on top of the socket options, and
// KT_FileManHttpOpts, the option record of an HTTP data source with the WebDAV lock settings.
// Both follow kt_opts.h.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_sess_opts.h"
#include "core/kt_string.h"
#include "model/kt_fman_opts.h"
#include "model/kt_lock_type.h"

// How the content of a directory of a server without WebDAV is found.
enum KT_HTTP_LIST_METHOD : std::int32_t {
    KT_HTTP_LIST_DOCS = 0,   // the registered documents only
    KT_HTTP_LIST_INDEX = 1,  // parse the directory index
    KT_HTTP_LIST_PAGES = 2,  // parse the index and every page
};

class KT_API KT_HttpManOpts : public KT_SessOpts {
public:
    KT_HttpManOpts();
    ~KT_HttpManOpts() override;

    std::uint32_t ver_major() const { return ver_major_; }
    std::uint32_t ver_minor() const { return ver_minor_; }
    void set_version(std::uint32_t major, std::uint32_t minor) {
        ver_major_ = major;
        ver_minor_ = minor;
    }
    // Milliseconds (stored in seconds).
    unsigned tmout_hdr_resp() const { return tmout_hdr_resp_ * 1000; }
    void set_tmout_hdr_resp(std::uint32_t seconds) { tmout_hdr_resp_ = seconds; }
    bool auto_mkdir() const { return auto_mkdir_; }
    void set_auto_mkdir(bool on) { auto_mkdir_ = on; }
    bool persistent() const { return persistent_; }
    void set_persistent(bool on) { persistent_ = on; }
    bool sz_unrel() const { return sz_unrel_; }
    void set_sz_unrel(bool on) { sz_unrel_ = on; }
    bool cookies() const { return cookies_; }
    void set_cookies(bool on) { cookies_ = on; }
    KT_HTTP_LIST_METHOD list_method() const { return list_method_; }
    void set_list_method(KT_HTTP_LIST_METHOD m) { list_method_ = m; }
    // Basic credentials may go over plain HTTP (anyone on the way can read them); off.
    bool basic_plain() const { return basic_plain_; }
    void set_basic_plain(bool on) { basic_plain_ = on; }
    // NTLMv1 responses instead of NTLMv2, for servers that know nothing better; off.
    bool ntlm_v1() const { return ntlm_v1_; }
    void set_ntlm_v1(bool on) { ntlm_v1_ = on; }

    // The session options' groups, then KT_OPT_PROTOCOL the protocol switches and
    // KT_OPT_LOW_LEVEL the header time-out.
    void set_params(const KT_HttpManOpts& source, std::uint16_t mask);

private:
    friend class KT_FileManHttpOpts;
    friend struct KT_HttpOptsRows;
    std::uint32_t ver_major_ = 1;
    std::uint32_t ver_minor_ = 1;
    std::uint32_t tmout_hdr_resp_ = 120;
    bool auto_mkdir_ = true;
    bool persistent_ = true;
    bool sz_unrel_ = false;
    bool cookies_ = true;
    KT_HTTP_LIST_METHOD list_method_ = KT_HTTP_LIST_INDEX;
    bool basic_plain_ = false;
    bool ntlm_v1_ = false;
};

class KT_API KT_FileManHttpOpts : public KT_FileManNetOpts {
public:
    // 5 connections, 3 s restart pause, all panes; resume of downloads on, of uploads off; "/"
    // and case-sensitive names.
    KT_FileManHttpOpts();
    const KT_SessOpts& sess_opts() const override { return http_; }
    KT_SessOpts& sess_opts() override { return http_; }
    const KT_HttpManOpts& http() const { return http_; }
    KT_HttpManOpts& http() { return http_; }

    KT_LOCK_TYPE lock_type() const { return lock_type_; }
    void set_lock_type(KT_LOCK_TYPE t) { lock_type_ = t; }
    // Bit set of the operations during which the files involved are locked (bit 0 copy, 1 remove,
    // 2 rename, 3 open, 4 edit, 5 view, 6 print, 7 find, 8 replace, 9 compare).
    std::uint16_t lock_auto() const { return lock_auto_; }
    void set_lock_auto(std::uint16_t bits) { lock_auto_ = bits; }
    // Seconds; 0 is infinite.
    std::uint32_t lock_tmout() const { return lock_tmout_; }
    void set_lock_tmout(std::uint32_t seconds) { lock_tmout_ = seconds; }
    bool del_at_once() const { return del_at_once_; }
    void set_del_at_once(bool on) { del_at_once_ = on; }

    // The network part, the protocol part, and with KT_OPT_WEBDAV the four lock settings.
    void set_params(const KT_FileManHttpOpts& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_FileManHttpOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    friend struct KT_HttpOptsRows;
    KT_HttpManOpts http_;
    KT_LOCK_TYPE lock_type_ = KT_LOCK_EXCLUSIVE;
    std::uint16_t lock_auto_ = 16;
    std::uint32_t lock_tmout_ = 0;
    bool del_at_once_ = true;
};
