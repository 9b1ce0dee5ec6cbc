// The parameter records of the transfer request kinds: copy (15), rename (16), delete (17), make
// directory (18), set permissions (19, also lock and unlock), crawl (20) and watch (21). Each adds
// its own fields to the common record and writes them after the common part, little-endian:
//   copy:        u8 op_mode, u8 skip_tmsz, u32 tmode, u8 cmp_method, u8 mirror_tm, u8 mirror_cmp,
//                u32 tm_def, u16 dayspec, u8 del_src, u8 dtrans, u8 preserve_tm, u8 repl_csens,
//                u8 mfrag, u8 sel_app, repl_srch and repl_new (KT_CLenStr<257> each, so the
//                record keeps its length when the user changes them), the name rules
//   rename:      the name rules (KT_DstFileNameMan)
//   delete:      u8 del_at_once, u8 del_check
//   make dir:    u8 crparent
//   permissions: u32 perm, u32 mask, u8 subdirs_first, u32 lock type, tkn_sel and tkn_all
//                (KT_CLenStr<257> each)
//   crawl:       u8 only_web_pages, u8 export_file, u8 export_type, export_path (KT_CLenStr<257>)
//   watch:       u32 tm_poll, u8 use_pwd, email (KT_CLenStr<129>)
// Assigning a record of another kind copies only the common part.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "model/kt_dst_rules.h"
#include "model/kt_trans_log_params.h"

// Clone, type and the assignment from any record for a kind D of request type T.
template <class D, std::uint32_t T>
class KT_FileReqTransParamsOf : public KT_FileReqTransParams {
public:
    static constexpr std::uint32_t kType = T;

    KT_FileReqTransParams& operator=(const KT_FileReqTransParams& other) override {
        if (other.type() == T)
            static_cast<D&>(*this) = static_cast<const D&>(other);
        else
            KT_FileReqTransParams::operator=(other);
        return *this;
    }
    std::unique_ptr<KT_FileReqTransParams> clone() const override {
        return std::make_unique<D>(static_cast<const D&>(*this));
    }
    std::uint32_t type() const override { return T; }

protected:
    KT_FileReqTransParamsOf() = default;
    KT_FileReqTransParamsOf(const KT_FileReqTransParamsOf&) = default;
    KT_FileReqTransParamsOf& operator=(const KT_FileReqTransParamsOf& other) {
        KT_FileReqTransParams::operator=(other);
        return *this;
    }
    // The defaults, then the common part or the whole record (from a record of this kind).
    void assign_from(const KT_FileReqTransParams& other) {
        static_cast<KT_FileReqTransParams&>(*this) = other;
    }
};

// Copy, move, synchronise, mirror, compare and the file operations that fetch a file to work on.
class KT_API KT_FileReqTransParamsCp : public KT_FileReqTransParamsOf<KT_FileReqTransParamsCp, 15> {
public:
    KT_FileReqTransParamsCp() = default;
    KT_FileReqTransParamsCp(const KT_FileReqTransParamsCp&) = default;
    KT_FileReqTransParamsCp& operator=(const KT_FileReqTransParamsCp&) = default;
    explicit KT_FileReqTransParamsCp(const KT_FileReqTransParams& other) { assign_from(other); }
    using KT_FileReqTransParamsOf::operator=;

    KT_DstFileNameMan* dfnm() override { return &dfnm_; }
    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    // The filter and the fields that decide what a copy does; the schedule takes no part.
    bool operator==(const KT_FileReqTransParamsCp& o) const;
    // The common part's settings of the manager, then its multi-part setting and its transfer
    // mode: ASCII (2) and binary (3) set the mode, automatic keeps the record's.
    void inherit(const KT_DsManReqSettings& man) override;

    // The replace texts keep at most this many characters.
    static constexpr unsigned kReplField = 257;

    // 0 copy, 1 synchronise, 2 mirror, 3 mirror with synchronisation.
    std::uint8_t op_mode() const { return op_mode_; }
    void set_op_mode(std::uint8_t v) { op_mode_ = v; }
    // 1 interval, 2 daily, 3 weekly, 4 monthly.
    std::uint8_t mirror_tm() const { return mirror_tm_; }
    void set_mirror_tm(std::uint8_t v) { mirror_tm_ = v; }
    // Bits: 1 size, 2 modification time, 4 entity tag.
    std::uint8_t mirror_cmp() const { return mirror_cmp_; }
    void set_mirror_cmp(std::uint8_t v) { mirror_cmp_ = v; }
    // 1 skip equal time and size, 2 skip equal size.
    std::uint8_t skip_tmsz() const { return skip_tmsz_; }
    void set_skip_tmsz(std::uint8_t v) { skip_tmsz_ = v; }
    // 0: the transfer-mode settings decide per file.
    KT_TRANS_MODE tmode() const { return tmode_; }
    void set_tmode(KT_TRANS_MODE v) { tmode_ = v; }
    // Bits: 1 sizes, 2 times, 4 byte by byte, 8 ignore case, 16 ignore white space.
    std::uint8_t cmp_method() const { return cmp_method_; }
    void set_cmp_method(std::uint8_t v) { cmp_method_ = v; }
    std::uint32_t tm_def() const { return tm_def_; }
    void set_tm_def(std::uint32_t v) { tm_def_ = v; }
    std::uint16_t dayspec() const { return dayspec_; }
    void set_dayspec(std::uint16_t v) { dayspec_ = v; }
    bool del_src() const { return del_src_; }
    void set_del_src(bool v) { del_src_ = v; }
    bool dtrans() const { return dtrans_; }
    void set_dtrans(bool v) { dtrans_ = v; }
    bool preserve_tm() const { return preserve_tm_; }
    void set_preserve_tm(bool v) { preserve_tm_ = v; }
    bool repl_csens() const { return repl_csens_; }
    void set_repl_csens(bool v) { repl_csens_ = v; }
    bool mfrag() const { return mfrag_; }
    void set_mfrag(bool v) { mfrag_ = v; }
    bool sel_app() const { return sel_app_; }
    void set_sel_app(bool v) { sel_app_ = v; }
    // The replace texts, cut to 256 characters (what the record stores).
    const KT_String& repl_srch() const { return repl_srch_; }
    void set_repl_srch(const KT_String& v) { repl_srch_ = cut_repl(v); }
    const KT_String& repl_new() const { return repl_new_; }
    void set_repl_new(const KT_String& v) { repl_new_ = cut_repl(v); }
    const KT_DstFileNameMan& dfnm_rules() const { return dfnm_; }
    void set_dfnm(const KT_DstFileNameMan& v) { dfnm_ = v; }

private:
    static KT_String cut_repl(const KT_String& v) {
        return v.length() < kReplField ? v : v.part(0, kReplField - 1);
    }

    std::uint8_t op_mode_ = 0;
    std::uint8_t mirror_tm_ = 0;
    std::uint8_t mirror_cmp_ = 7;
    std::uint8_t skip_tmsz_ = 0;
    KT_TRANS_MODE tmode_ = static_cast<KT_TRANS_MODE>(0);
    std::uint8_t cmp_method_ = 0;
    std::uint32_t tm_def_ = 0;
    std::uint16_t dayspec_ = 0;
    bool del_src_ = false;
    bool dtrans_ = false;
    bool preserve_tm_ = false;
    bool repl_csens_ = false;
    bool mfrag_ = true;
    bool sel_app_ = false;
    KT_String repl_srch_;
    KT_String repl_new_;
    KT_DstFileNameMan dfnm_;
};

class KT_API KT_FileReqTransParamsRen
    : public KT_FileReqTransParamsOf<KT_FileReqTransParamsRen, 16> {
public:
    KT_FileReqTransParamsRen() = default;
    KT_FileReqTransParamsRen(const KT_FileReqTransParamsRen&) = default;
    KT_FileReqTransParamsRen& operator=(const KT_FileReqTransParamsRen&) = default;
    explicit KT_FileReqTransParamsRen(const KT_FileReqTransParams& other) { assign_from(other); }
    using KT_FileReqTransParamsOf::operator=;

    KT_DstFileNameMan* dfnm() override { return &dfnm_; }
    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    bool operator==(const KT_FileReqTransParamsRen& o) const {
        return filter() == o.filter() && dfnm_ == o.dfnm_;
    }
    const KT_DstFileNameMan& dfnm_rules() const { return dfnm_; }
    void set_dfnm(const KT_DstFileNameMan& v) { dfnm_ = v; }

private:
    KT_DstFileNameMan dfnm_;
};

class KT_API KT_FileReqTransParamsRm : public KT_FileReqTransParamsOf<KT_FileReqTransParamsRm, 17> {
public:
    KT_FileReqTransParamsRm() = default;
    KT_FileReqTransParamsRm(const KT_FileReqTransParamsRm&) = default;
    KT_FileReqTransParamsRm& operator=(const KT_FileReqTransParamsRm&) = default;
    explicit KT_FileReqTransParamsRm(const KT_FileReqTransParams& other) { assign_from(other); }
    using KT_FileReqTransParamsOf::operator=;

    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    // A matching directory goes with one request (locally: to the recycle bin).
    bool del_at_once() const { return del_at_once_; }
    void set_del_at_once(bool v) { del_at_once_ = v; }
    // Each entry asks the parent requests whether it is to be skipped.
    bool del_check() const { return del_check_; }
    void set_del_check(bool v) { del_check_ = v; }

private:
    bool del_at_once_ = false;
    bool del_check_ = false;
};

class KT_API KT_FileReqTransParamsMkdir
    : public KT_FileReqTransParamsOf<KT_FileReqTransParamsMkdir, 18> {
public:
    KT_FileReqTransParamsMkdir() = default;
    KT_FileReqTransParamsMkdir(const KT_FileReqTransParamsMkdir&) = default;
    KT_FileReqTransParamsMkdir& operator=(const KT_FileReqTransParamsMkdir&) = default;
    explicit KT_FileReqTransParamsMkdir(const KT_FileReqTransParams& other) { assign_from(other); }
    using KT_FileReqTransParamsOf::operator=;

    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    // Missing parent directories are created.
    bool crparent() const { return crparent_; }
    void set_crparent(bool v) { crparent_ = v; }

private:
    bool crparent_ = true;
};

class KT_API KT_FileReqTransParamsSetPerm
    : public KT_FileReqTransParamsOf<KT_FileReqTransParamsSetPerm, 19> {
public:
    KT_FileReqTransParamsSetPerm() = default;
    KT_FileReqTransParamsSetPerm(const KT_FileReqTransParamsSetPerm&) = default;
    KT_FileReqTransParamsSetPerm& operator=(const KT_FileReqTransParamsSetPerm&) = default;
    explicit KT_FileReqTransParamsSetPerm(const KT_FileReqTransParams& other) {
        assign_from(other);
    }
    using KT_FileReqTransParamsOf::operator=;

    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    // The bits inside `mask` become those of `perm`; the others stay.
    void set_perm(std::uint32_t perm, std::uint32_t mask) {
        perm_ = perm;
        mask_ = mask;
    }
    std::uint32_t perm() const { return perm_; }
    std::uint32_t mask() const { return mask_; }
    bool subdirs_first() const { return subdirs_first_; }
    void set_subdirs_first(bool v) { subdirs_first_ = v; }
    // Lock tokens separated by CR LF; no selection unlocks every lock.
    const KT_String& tkn_sel() const { return tkn_sel_; }
    void set_tkn_sel(const KT_String& v) { tkn_sel_ = v; }
    const KT_String& tkn_all() const { return tkn_all_; }
    void set_tkns(const KT_String& all, const KT_String& sel) {
        tkn_all_ = all;
        tkn_sel_ = sel;
    }

private:
    std::uint32_t perm_ = 0;
    std::uint32_t mask_ = 0;
    bool subdirs_first_ = true;
    KT_String tkn_sel_;
    KT_String tkn_all_;
};

class KT_API KT_FileReqTransParamsCrawl
    : public KT_FileReqTransParamsOf<KT_FileReqTransParamsCrawl, 20> {
public:
    KT_FileReqTransParamsCrawl() = default;
    KT_FileReqTransParamsCrawl(const KT_FileReqTransParamsCrawl&) = default;
    KT_FileReqTransParamsCrawl& operator=(const KT_FileReqTransParamsCrawl&) = default;
    explicit KT_FileReqTransParamsCrawl(const KT_FileReqTransParams& other) { assign_from(other); }
    using KT_FileReqTransParamsOf::operator=;

    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    // 0 XML site map, 1 one URL a line.
    std::uint8_t export_type() const { return export_type_; }
    void set_export_type(std::uint8_t v) { export_type_ = v; }
    const KT_String& export_path() const { return export_path_; }
    void set_export_path(const KT_String& v) { export_path_ = v; }
    bool export_file() const { return export_file_; }
    void set_export_file(bool v) { export_file_ = v; }
    bool only_web_pages() const { return only_web_pages_; }
    void set_only_web_pages(bool v) { only_web_pages_ = v; }

private:
    std::uint8_t export_type_ = 0;
    KT_String export_path_;
    bool export_file_ = false;
    bool only_web_pages_ = true;
};

class KT_API KT_FileReqTransParamsWatch
    : public KT_FileReqTransParamsOf<KT_FileReqTransParamsWatch, 21> {
public:
    KT_FileReqTransParamsWatch() = default;
    KT_FileReqTransParamsWatch(const KT_FileReqTransParamsWatch&) = default;
    KT_FileReqTransParamsWatch& operator=(const KT_FileReqTransParamsWatch&) = default;
    explicit KT_FileReqTransParamsWatch(const KT_FileReqTransParams& other) { assign_from(other); }
    using KT_FileReqTransParamsOf::operator=;

    [[nodiscard]] bool read_bin(KT_Storage& storage) override;
    [[nodiscard]] bool write_bin(KT_Storage& storage) const override;
    // Minutes between two checks.
    std::uint32_t tm_poll() const { return tm_poll_; }
    void set_tm_poll(std::uint32_t v) { tm_poll_ = v; }
    // The server is checked with PWD.
    bool use_pwd() const { return use_pwd_; }
    void set_use_pwd(bool v) { use_pwd_ = v; }
    const KT_String& email() const { return email_; }
    void set_email(const KT_String& v) { email_ = v; }

private:
    std::uint32_t tm_poll_ = 10;
    bool use_pwd_ = true;
    KT_String email_;
};
