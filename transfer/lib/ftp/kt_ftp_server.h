// The FTP server types and their directory-listing parsers. A server object is chosen from the
// server type (detected with SYST or configured) and kept for the connection's life; it splits
// the lines of LIST replies into the fields of a directory entry and tells the date form of its
// listings. KT_FtpListReader turns a whole listing into entries and counts what it had to skip.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "ftp/kt_ftp_names.h"

// Server-type codes.
enum KT_FTP_SRV_TYPE : std::uint8_t {
    KT_FTP_SRV_DETECT = 0,  // not known yet: ask with SYST
    KT_FTP_SRV_GENERIC = 1,
    KT_FTP_SRV_UNIX = 2,
    KT_FTP_SRV_NETWARE = 3,
    KT_FTP_SRV_VM = 4,
    KT_FTP_SRV_VMS = 5,
    KT_FTP_SRV_WINNT = 6,
};

// The fields of one listing line. The parsers leave untouched the fields they have no value for.
struct KT_API KT_FtpListFields {
    KT_String name;
    KT_String accf;  // permission text
    KT_String owner;
    KT_String group;
    KT_String time;  // date text in the server's form (see KT_FtpServer::tm_conv)
    std::int64_t size = 0;
    std::uint16_t flags = 0;  // KT_FD_FLAGS
};

class KT_API KT_FtpServer {
public:
    // The longest text field of a listing line; a longer field makes the line no entry.
    static constexpr std::size_t kMaxField = 255;

    // The object for a server-type code; the generic one for codes it does not know.
    static std::unique_ptr<KT_FtpServer> create(unsigned type);

    KT_FtpServer() = default;
    KT_FtpServer(const KT_FtpServer&) = delete;
    KT_FtpServer& operator=(const KT_FtpServer&) = delete;
    virtual ~KT_FtpServer();

    virtual unsigned type() const { return KT_FTP_SRV_GENERIC; }
    // The form of the date texts for KT_Time::from_str.
    virtual KT_STR_TM_CONV tm_conv() const { return KT_STR_TM_UNIX; }
    // LIST switches ("-a", "-L") may be sent.
    virtual bool list_opts() const { return true; }
    // The reply code acknowledges a finished transfer as 226 does.
    virtual bool is_ack(unsigned /*code*/) const { return false; }
    // Called when a listing starts: drops what the previous listing left.
    virtual void reset() { skipped_ = 0; }
    // A path of the server (a PWD reply) in the generic form, in place; false when it has no
    // form the type knows.
    virtual bool path_from_srv(KT_String& /*path*/) { return true; }
    // A generic path in the server's notation, in place; false when it cannot be written so.
    virtual bool path_to_srv(KT_String& /*path*/, bool /*is_file*/) { return true; }

    // Splits one listing line; false when the line is no entry (yet: see KT_FtpServerVMS).
    [[nodiscard]] bool parse(std::u16string_view line, KT_FtpListFields& out);
    // Ends a listing: a line held back for the next one is given up.
    virtual void finish() {}
    // Lines given up since reset(): lines no layout took.
    std::uint32_t skipped() const { return skipped_; }

protected:
    virtual bool parse_line(std::u16string_view line, KT_FtpListFields& out);
    bool parse_unix(std::u16string_view line, KT_FtpListFields& out);
    void count_skipped() { ++skipped_; }

private:
    KT_String pad_name(std::u16string_view name);

    // Name padding, decided by the first entry the object parses: 0 not yet, 1 plain (leading
    // white space dropped), 2 calibrated from a "." or ".." entry (the counts below).
    int pad_state_ = 0;
    std::uint32_t pad_lead_ = 0;
    std::uint32_t pad_trail_ = 0;
    std::uint32_t skipped_ = 0;
};

class KT_API KT_FtpServerUnix : public KT_FtpServer {
public:
    unsigned type() const override { return KT_FTP_SRV_UNIX; }
};

class KT_API KT_FtpServerNetware : public KT_FtpServer {
public:
    unsigned type() const override { return KT_FTP_SRV_NETWARE; }

protected:
    bool parse_line(std::u16string_view line, KT_FtpListFields& out) override;
};

class KT_API KT_FtpServerVM : public KT_FtpServer {
public:
    unsigned type() const override { return KT_FTP_SRV_VM; }
    bool list_opts() const override { return false; }
    bool is_ack(unsigned code) const override { return code == 250; }

protected:
    bool parse_line(std::u16string_view line, KT_FtpListFields& out) override;
};

// VMS servers wrap long names onto a line of their own: a line that does not parse is kept and
// tried again joined to the next one.
class KT_API KT_FtpServerVMS : public KT_FtpServer {
public:
    unsigned type() const override { return KT_FTP_SRV_VMS; }
    KT_STR_TM_CONV tm_conv() const override { return KT_STR_TM_VMS; }
    bool list_opts() const override { return false; }
    void reset() override;
    void finish() override;
    // The separator of generic paths ("/" unless set).
    void set_dir_sep(char16_t sep) { sep_ = sep; }
    // "DISK$USER:[SMITH.DATA]" gives "/SMITH/DATA" and keeps "DISK$USER:[" and "]" for
    // path_to_srv. False without a bracket pair holding a name.
    bool path_from_srv(KT_String& path) override;
    // "/SMITH/DATA/FILE.TXT" gives "DISK$USER:[SMITH.DATA]FILE.TXT" as a file and
    // "DISK$USER:[SMITH.DATA.FILE.TXT]" as a directory; false for a file path without a name.
    bool path_to_srv(KT_String& path, bool is_file) override;

protected:
    bool parse_line(std::u16string_view line, KT_FtpListFields& out) override;

private:
    std::u16string kept_;
    char16_t sep_ = u'/';
    std::u16string device_;   // up to and including "["
    std::u16string closing_;  // from "]" to the end
};

class KT_API KT_FtpServerWinNT : public KT_FtpServer {
public:
    unsigned type() const override { return KT_FTP_SRV_WINNT; }
    KT_STR_TM_CONV tm_conv() const override { return KT_STR_TM_WIN; }

protected:
    bool parse_line(std::u16string_view line, KT_FtpListFields& out) override;
};

// One listing turned into entries.
struct KT_API KT_FtpListing {
    static constexpr std::size_t kMaxWarnings = 64;

    std::vector<KT_FileDataExt> entries;
    std::uint32_t unparsed = 0;       // lines that no layout of the server type took
    std::uint32_t totals = 0;         // of those, block-count lines ("total 12")
    std::uint32_t dropped = 0;        // entries left out: ".", "..", and names no path can hold
    std::vector<KT_String> warnings;  // why entries were dropped (at most kMaxWarnings)

    // Lines that were neither an entry nor a block count: what makes the listing doubtful.
    std::uint32_t unread() const { return unparsed > totals ? unparsed - totals : 0; }
};

// Reads the lines of one listing with a server object. Links "name -> target" are split into the
// name and the link target. Entries named "." or "..", with an empty name or a name holding "/" or
// NUL are dropped with a warning. A line of bytes is read as UTF-8 where it is valid UTF-8, else as
// 8-bit text; the names of such lines go to `names` when given, so that they go back to the
// server as the bytes they came with (kt_ftp_names.h).
class KT_API KT_FtpListReader {
public:
    explicit KT_FtpListReader(KT_FtpServer& server, KT_FtpNames* names = nullptr);

    // One line of bytes without its line end; empty lines are ignored.
    void line(std::string_view bytes);
    void line_text(const KT_String& text);
    // The entries read so far, handed over (a listing that arrives in blocks goes on; finish()
    // gives the rest and the counts).
    std::vector<KT_FileDataExt> take();
    // Ends the listing and hands it over.
    KT_FtpListing finish();

private:
    void add(KT_FtpListFields& fields);
    void drop(const KT_String& name, const char16_t* why);

    KT_FtpServer& server_;
    KT_FtpNames* names_;
    // The line being read came as 8-bit text.
    bool eight_bit_ = false;
    KT_FtpListing listing_;
};
