// SFTP version 3 (draft-ietf-secsh-filexfer-02): the file-attribute record, the requests the
// library sends (one class each, writing its body) and the replies it accepts (one parsed
// record, `KT_SftpReply`). Replies are parsed with the bounds-checked reader: a count or length
// that promises more than the packet holds fails the packet and allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "ssh/kt_ssh_wire.h"

enum KT_SFTP_TYPE : std::uint8_t {
    KT_SFTP_INIT = 1,
    KT_SFTP_VERSION = 2,
    KT_SFTP_OPEN = 3,
    KT_SFTP_CLOSE = 4,
    KT_SFTP_READ = 5,
    KT_SFTP_WRITE = 6,
    KT_SFTP_SETSTAT = 9,
    KT_SFTP_OPENDIR = 11,
    KT_SFTP_READDIR = 12,
    KT_SFTP_REMOVE = 13,
    KT_SFTP_MKDIR = 14,
    KT_SFTP_RMDIR = 15,
    KT_SFTP_REALPATH = 16,
    KT_SFTP_RENAME = 18,
    KT_SFTP_READLINK = 19,
    KT_SFTP_STATUS = 101,
    KT_SFTP_HANDLE = 102,
    KT_SFTP_DATA = 103,
    KT_SFTP_NAME = 104,
    KT_SFTP_EXTENDED = 200,
    KT_SFTP_EXTENDED_REPLY = 201,
};

enum KT_SFTP_OPEN_FLAGS : std::uint32_t {
    KT_SFTP_READ_FL = 1,
    KT_SFTP_WRITE_FL = 2,
    KT_SFTP_APPEND_FL = 4,
    KT_SFTP_CREATE_FL = 8,
    KT_SFTP_TRUNC_FL = 16,
};

enum KT_SFTP_STATUS_CODE : std::uint32_t {
    KT_SFTP_OK = 0,
    KT_SFTP_EOF = 1,
    KT_SFTP_NO_SUCH_FILE = 2,
    KT_SFTP_PERMISSION_DENIED = 3,
};

struct KT_API KT_SftpFileAttr {
    enum Flags : std::uint32_t {
        kSize = 1,
        kUidGid = 2,
        kPerm = 4,
        kTime = 8,
        kExtended = 0x80000000u,
    };
    std::uint32_t flags = 0;
    std::uint64_t size = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t perm = 0;
    std::uint32_t atime = 0;
    std::uint32_t mtime = 0;

    // The mode bits of `perm` a SETSTAT may carry: permissions, set-id and sticky bits.
    static constexpr std::uint32_t kModeBits = 07777;

    // Both times from a time; false (nothing set) for a time the field cannot hold.
    [[nodiscard]] bool set_times(const KT_Time& time);
    // The modification time; unsigned, so times after 2038 stay in the future.
    KT_Time mtime_time() const { return KT_Time(static_cast<std::int64_t>(mtime)); }
    // Extended pairs are read and dropped; writing one writes a count of 0.
    [[nodiscard]] bool read(KT_SshReader& r);
    [[nodiscard]] bool write(KT_SshWriter& w) const;
    // The file data of a NAME entry (directory, link, access flags, size, time, owner).
    KT_FileDataExt to_file_data(const KT_String& name) const;
};

// A request: type, id (0 until the manager numbers it) and the fields of its class.
class KT_API KT_SftpMsg {
public:
    explicit KT_SftpMsg(KT_SFTP_TYPE type) : type_(type) {}
    virtual ~KT_SftpMsg() = default;
    KT_SftpMsg(const KT_SftpMsg&) = delete;
    KT_SftpMsg& operator=(const KT_SftpMsg&) = delete;

    KT_SFTP_TYPE type() const { return type_; }
    std::uint32_t id() const { return id_; }
    void set_id(std::uint32_t id) { id_ = id; }
    virtual bool has_id() const { return true; }
    // A request whose reply nobody waits for (the CLOSE of a file that was only read): the
    // manager drops its reply when it comes, and the action that sent it may end before.
    bool detached() const { return detached_; }
    void set_detached() { detached_ = true; }
    // Logged every time, or only when its text differs from the last one logged.
    virtual bool log_always() const { return true; }
    virtual KT_String text() const = 0;
    // Type, id and the fields.
    [[nodiscard]] bool write(KT_SshWriter& w) const;

protected:
    virtual void write_fields(KT_SshWriter& w) const = 0;

private:
    KT_SFTP_TYPE type_;
    std::uint32_t id_ = 0;
    bool detached_ = false;
};

using KT_SftpMsgList = std::vector<std::unique_ptr<KT_SftpMsg>>;

class KT_API KT_SftpMsgInit : public KT_SftpMsg {
public:
    KT_SftpMsgInit() : KT_SftpMsg(KT_SFTP_INIT) {}
    bool has_id() const override { return false; }
    bool log_always() const override { return false; }
    KT_String text() const override { return KT_String(u"INIT (version: 3)"); }

protected:
    void write_fields(KT_SshWriter& w) const override { w.u32(3); }
};

// Requests that carry one path (OPENDIR, REMOVE, RMDIR, REALPATH, READLINK; OPEN, MKDIR and
// SETSTAT add their fields).
class KT_API KT_SftpMsgPath : public KT_SftpMsg {
public:
    KT_SftpMsgPath(KT_SFTP_TYPE type, std::string path_bytes, const KT_String& path)
        : KT_SftpMsg(type), bytes_(std::move(path_bytes)), path_(path) {}
    KT_String text() const override;
    const std::string& path_bytes() const { return bytes_; }

protected:
    void write_fields(KT_SshWriter& w) const override { w.str(bytes_); }
    std::string bytes_;
    KT_String path_;
};

class KT_API KT_SftpMsgOpen : public KT_SftpMsgPath {
public:
    KT_SftpMsgOpen(std::string path_bytes, const KT_String& path, std::uint32_t flags)
        : KT_SftpMsgPath(KT_SFTP_OPEN, std::move(path_bytes), path), flags_(flags) {}
    std::uint32_t flags() const { return flags_; }

protected:
    void write_fields(KT_SshWriter& w) const override;

private:
    std::uint32_t flags_;
};

class KT_API KT_SftpMsgAttrPath : public KT_SftpMsgPath {
public:
    // MKDIR (the empty record) and SETSTAT.
    KT_SftpMsgAttrPath(KT_SFTP_TYPE type, std::string path_bytes, const KT_String& path,
                       const KT_SftpFileAttr& attr)
        : KT_SftpMsgPath(type, std::move(path_bytes), path), attr_(attr) {}
    KT_String text() const override;

protected:
    void write_fields(KT_SshWriter& w) const override;

private:
    KT_SftpFileAttr attr_;
};

class KT_API KT_SftpMsgRename : public KT_SftpMsg {
public:
    KT_SftpMsgRename(std::string old_bytes, std::string new_bytes, const KT_String& old_path,
                     const KT_String& new_path)
        : KT_SftpMsg(KT_SFTP_RENAME),
          old_(std::move(old_bytes)),
          new_(std::move(new_bytes)),
          old_path_(old_path),
          new_path_(new_path) {}
    KT_String text() const override;

protected:
    void write_fields(KT_SshWriter& w) const override { w.str(old_).str(new_); }

private:
    std::string old_;
    std::string new_;
    KT_String old_path_;
    KT_String new_path_;
};

// CLOSE and READDIR.
class KT_API KT_SftpMsgHandleReq : public KT_SftpMsg {
public:
    KT_SftpMsgHandleReq(KT_SFTP_TYPE type, std::string handle)
        : KT_SftpMsg(type), handle_(std::move(handle)) {}
    bool log_always() const override { return type() == KT_SFTP_CLOSE; }
    KT_String text() const override {
        return KT_String(type() == KT_SFTP_CLOSE ? u"CLOSE" : u"READDIR");
    }

protected:
    void write_fields(KT_SshWriter& w) const override { w.str(handle_); }

private:
    std::string handle_;
};

class KT_API KT_SftpMsgRead : public KT_SftpMsg {
public:
    KT_SftpMsgRead(std::string_view handle, std::uint64_t offset, std::uint32_t len)
        : KT_SftpMsg(KT_SFTP_READ), handle_(handle), offset_(offset), len_(len) {}
    bool log_always() const override { return false; }
    KT_String text() const override { return KT_String(u"READ"); }
    std::uint64_t offset() const { return offset_; }
    std::uint32_t len() const { return len_; }

protected:
    void write_fields(KT_SshWriter& w) const override { w.str(handle_).u64(offset_).u32(len_); }

private:
    std::string handle_;
    std::uint64_t offset_;
    std::uint32_t len_;
};

class KT_API KT_SftpMsgWrite : public KT_SftpMsg {
public:
    // The first n bytes of `data` are written (a buffer the sender read into, taken over).
    KT_SftpMsgWrite(std::string_view handle, std::uint64_t offset,
                    std::unique_ptr<unsigned char[]> data, std::size_t n)
        : KT_SftpMsg(KT_SFTP_WRITE),
          handle_(handle),
          offset_(offset),
          data_(std::move(data)),
          n_(n) {}
    bool log_always() const override { return false; }
    KT_String text() const override { return KT_String(u"WRITE"); }

protected:
    void write_fields(KT_SshWriter& w) const override {
        w.str(handle_).u64(offset_).str(
            std::string_view(reinterpret_cast<const char*>(data_.get()), data_ ? n_ : 0));
    }

private:
    std::string handle_;
    std::uint64_t offset_;
    std::unique_ptr<unsigned char[]> data_;
    std::size_t n_;
};

// An extended request that names itself only (OpenSSH's "limits@openssh.com").
class KT_API KT_SftpMsgExtended : public KT_SftpMsg {
public:
    explicit KT_SftpMsgExtended(std::string name)
        : KT_SftpMsg(KT_SFTP_EXTENDED), name_(std::move(name)) {}
    KT_String text() const override;

protected:
    void write_fields(KT_SshWriter& w) const override { w.str(name_); }

private:
    std::string name_;
};

struct KT_API KT_SftpNameEntry {
    std::string_view name;
    std::string_view long_name;
    KT_SftpFileAttr attr;
};

// One parsed reply. The views point into the packet and are valid while it is handled.
class KT_API KT_SftpReply {
public:
    // The largest SFTP packet accepted (OpenSSH's limit) and the shortest (type and id).
    static constexpr std::uint32_t kMaxPacket = 256 * 1024 + 1024;
    static constexpr std::uint32_t kMinPacket = 5;

    // Parses a packet body (type byte first); false for an unknown type or a short field.
    [[nodiscard]] bool parse(std::string_view packet);

    KT_SFTP_TYPE type = KT_SFTP_STATUS;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint32_t code = 0;
    std::string_view message;
    std::string_view handle;
    std::string_view data;  // DATA; the body of an EXTENDED_REPLY
    std::vector<KT_SftpNameEntry> names;
    // VERSION: the extensions the server announces (name, data).
    std::vector<std::pair<std::string_view, std::string_view>> exts;

    bool has_id() const { return type != KT_SFTP_VERSION; }
    bool log_always() const { return type == KT_SFTP_HANDLE; }
    KT_String text() const;
    // The STATUS message when it has one, else the text of the code.
    KT_String err_text() const;
};

// Path texts as the server's bytes (UTF-8 or the locale's code page) and back.
KT_API std::string kt_sftp_encode(const KT_String& path, bool utf8);
KT_API KT_String kt_sftp_decode(std::string_view bytes, bool utf8);
