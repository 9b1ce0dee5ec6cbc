// SSH and SFTP options: KT_SshManOpts (disabled ciphers, compression) and KT_SftpManOpts (message
// time-out, pipelined transfers, update times, UTF-8 names, links) on top of the socket options;
// KT_FileManSftpOpts is the option record of an SFTP data source. All follow kt_opts.h.
//
// The disabled ciphers default to the weak ones of the cipher table: the single DES, RC4
// ("arcfour") and the null cipher; a record that enables them writes its own list.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_sess_opts.h"
#include "core/kt_string.h"
#include "model/kt_fman_opts.h"

class KT_API KT_SshManOpts : public KT_SessOpts {
public:
    static const char16_t kDefaultDisabled[];  // "des,arcfour,none"

    KT_SshManOpts();
    ~KT_SshManOpts() override;

    const KT_String& ciphers() const { return ciphers_; }
    void set_ciphers(const KT_String& disabled) { ciphers_ = disabled; }
    bool compress() const { return compress_; }
    void set_compress(bool on) { compress_ = on; }

    // The session options' groups, then KT_OPT_PROTOCOL copies compression and ciphers.
    void set_params(const KT_SshManOpts& source, std::uint16_t mask);

protected:
    friend class KT_FileManSftpOpts;
    friend struct KT_SftpOptsRows;
    KT_String ciphers_;
    bool compress_ = true;
};

class KT_API KT_SftpManOpts : public KT_SshManOpts {
public:
    KT_SftpManOpts();
    ~KT_SftpManOpts() override;

    // Milliseconds (stored in seconds).
    unsigned tmout_msg_resp() const { return tmout_msg_resp_ * 1000; }
    std::uint32_t tmout_msg_resp_s() const { return tmout_msg_resp_; }
    void set_tmout_msg_resp(std::uint32_t seconds) { tmout_msg_resp_ = seconds; }
    bool aggressive_read() const { return aggressive_read_; }
    void set_aggressive_read(bool on) { aggressive_read_ = on; }
    bool aggressive_write() const { return aggressive_write_; }
    void set_aggressive_write(bool on) { aggressive_write_ = on; }
    bool preserve_tm() const { return preserve_tm_; }
    void set_preserve_tm(bool on) { preserve_tm_ = on; }
    bool use_utf8() const { return use_utf8_; }
    void set_use_utf8(bool on) { use_utf8_ = on; }
    bool res_lnks() const { return res_lnks_; }
    void set_res_lnks(bool on) { res_lnks_ = on; }

    // KT_SshManOpts::set_params, then KT_OPT_PROTOCOL the five switches, KT_OPT_LOW_LEVEL the
    // message time-out.
    void set_params(const KT_SftpManOpts& source, std::uint16_t mask);

private:
    friend class KT_FileManSftpOpts;
    friend struct KT_SftpOptsRows;
    std::uint32_t tmout_msg_resp_ = 120;
    bool aggressive_read_ = true;
    bool aggressive_write_ = true;
    bool preserve_tm_ = false;
    bool use_utf8_ = true;
    bool res_lnks_ = true;
};

class KT_API KT_FileManSftpOpts : public KT_FileManNetOpts {
public:
    // 5 connections, 3 s restart pause, all panes; resume of downloads and uploads on; "/" and
    // case-sensitive names.
    KT_FileManSftpOpts();
    const KT_SessOpts& sess_opts() const override { return sftp_; }
    KT_SessOpts& sess_opts() override { return sftp_; }
    const KT_SftpManOpts& sftp() const { return sftp_; }
    KT_SftpManOpts& sftp() { return sftp_; }

    void set_params(const KT_FileManSftpOpts& source, std::uint16_t mask);
    // The network record's keys, then CIPHERS_DISABLE, COMPRESS, AGGRESSIVE_READ,
    // AGGRESSIVE_WRITE, PRESERVE_TM, USE_UTF8, RESOLVE_LNKS, TMOUT_MESSAGE_RESP, ASCII_EXTS.
    [[nodiscard]] bool save(KT_Storage& storage, const KT_FileManSftpOpts& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    KT_SftpManOpts sftp_;
};
