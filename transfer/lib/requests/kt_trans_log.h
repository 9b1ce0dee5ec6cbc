// KT_TransLog: the journal file that every transfer request keeps in the journal folder, so that
// an interrupted transfer resumes after a restart of the program. It owns the file, writes and
// checks the fixed header, commits a new journal, reads it back and keeps the link from a child
// journal to its parent. Subclasses write and read everything after the header.
//
// Header (75 bytes, integers little-endian):
//   0  16  magic, the UTF-16LE text "TVX:2.7" and a zero unit
//   16  4  u32 link id: the parent's file-operation record that made this journal, 0 = none
//   20 54  the parent journal's name, relative to the journal folder (KT_CLenStr<27>)
//   74  1  u8 journal type (KT_LOG_TYPE); 0 while the journal is not committed
//
// A new journal is written whole with type 0, flushed to the disk, and committed by writing its
// type byte last: a journal cut short keeps type 0 and is recognisably incomplete. The file stays
// open while its request runs; fields that change later are rewritten in place (pwrite) at
// positions remembered when they were written, and records are appended at the remembered end.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/kt_err_handler.h"
#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_trans_log_head.h"
#include "requests/kt_trans_log_file.h"

// Journal type bytes.
enum KT_LOG_TYPE : std::uint8_t {
    KT_LOG_NONE = 0,      // not committed
    KT_LOG_CP = 1,        // per-file copy sub-journal
    KT_LOG_TRANS_CP = 2,  // copy
    KT_LOG_DEL = 3,       // delete
    KT_LOG_REN = 4,       // rename
    KT_LOG_MKDIR = 5,     // make directory
    KT_LOG_CHMOD = 6,     // set permissions, lock
    KT_LOG_WATCH = 7,     // watch
    KT_LOG_CRAWL = 8,     // crawl
};

// A file name as journals store it: relative to the journal folder when it lies in it, else as it
// stands (an absolute name starts with "/"). Cut to 26 characters when written.
class KT_API KT_TransLogName {
public:
    static constexpr unsigned kField = KT_TransLogHead::kNameField;  // KT_CLenStr units

    KT_TransLogName() = default;
    explicit KT_TransLogName(const KT_String& full) : full_(full) {}

    // The full name, rebuilt from the stored one when needed.
    const KT_String& full();
    KT_String full() const;
    void set_full(const KT_String& full);
    const KT_String& stored() const { return stored_; }
    // Forgets the full name; it is rebuilt from this stored one.
    void set_stored(const KT_String& stored);
    // Derives the stored name when it is empty.
    void make_rel();
    bool empty() const { return full_.empty() && stored_.empty(); }
    void clear();

    // Forgets the full name and reads the stored one.
    [[nodiscard]] bool read_bin(KT_Storage& storage);
    [[nodiscard]] bool write_bin(KT_Storage& storage);

private:
    static KT_String rebuild(const KT_String& stored);

    KT_String full_;
    KT_String stored_;
};

class KT_API KT_TransLog : public KT_ErrHandler {
public:
    static constexpr std::int64_t kLinkPos = KT_TransLogHead::kLinkPos;
    static constexpr std::int64_t kTypePos = KT_TransLogHead::kTypePos;
    static constexpr std::int64_t kHeader = KT_TransLogHead::kSize;

    explicit KT_TransLog(const KT_String& file_name);
    KT_TransLog(const KT_TransLog&) = delete;
    KT_TransLog& operator=(const KT_TransLog&) = delete;
    ~KT_TransLog() override;

    // Writes a new journal (the header, the body of write_data) and commits it. A file that cannot
    // be opened reports "Couldn't open the file %s for writing (%s)." to `eh` with code 2.
    [[nodiscard]] bool create(KT_ErrHandler* eh);
    // With `on`, create leaves the body's sync and the commit to the durable writer
    // (KT_SyncBehind) and returns once the body is written: a request's own journal, whose worker
    // calls durable() before it changes anything.
    void set_sync_behind(bool on) { sync_behind_ = on; }
    // Waits for the durable writer's jobs up to this journal's commit (at once when create left
    // none); false with the reason when one of them failed.
    [[nodiscard]] bool durable(KT_String& why);
    // Reads a journal back. With `type_out` only the header is read and its type byte returned
    // (true also for an uncommitted journal); without it the whole journal is read and must carry
    // this journal's type. `magic_ok` tells whether the magic matched. Never reports to the user.
    [[nodiscard]] bool restore(std::uint8_t* type_out = nullptr, bool* magic_ok = nullptr);
    // The link of a journal not written yet (memory only; create writes it with the header).
    void init_link(std::uint32_t id, const KT_String& full_name);
    // Records the link to the parent journal in place.
    [[nodiscard]] bool set_link(std::uint32_t id, const KT_String& full_name);
    // True when the file is open, or could be opened again while the journal is valid.
    [[nodiscard]] bool reopen();
    void close();

    bool valid() const { return valid_; }
    const KT_String& file_name() const { return file_name_; }
    void set_file_name(const KT_String& name) { file_name_ = name; }
    std::uint32_t link_id() const { return link_id_; }
    KT_String link_name() const { return link_name_.full(); }
    bool has_link() const { return !link_name_.empty(); }
    void set_id(std::uint32_t id) { id_ = id; }
    std::uint32_t id() const { return id_; }
    void set_id_master(std::uint32_t id) { id_master_ = id; }
    std::uint32_t id_master() const { return id_master_; }

    virtual std::uint8_t type() const { return KT_LOG_NONE; }

protected:
    // The body after the header; positions are file positions (out.length()).
    virtual bool write_data(KT_Stream& out);
    virtual bool read_data(KT_TransLogIn& in);
    // Whether the file is closed after each in-place change; journals stay open while their
    // request runs, so the base keeps it open.
    virtual bool autoclose() { return false; }
    virtual bool postrest() { return true; }

    // In-place write at a position, under the caller's hold of lock(); reopens first and closes
    // afterwards when autoclose() says so.
    [[nodiscard]] bool patch(std::int64_t at, const void* bytes, std::size_t n);
    // The same for the bytes of a stream.
    [[nodiscard]] bool patch(std::int64_t at, const KT_Stream& bytes);
    // Reads `n` bytes written before from a position, under the caller's hold of lock().
    [[nodiscard]] bool read_at(std::int64_t at, void* bytes, std::size_t n);
    // Writes a new journal under the caller's hold of lock(); `failure` gets the text for the
    // error handler when the file cannot be opened.
    [[nodiscard]] bool create_locked(KT_String& failure);
    // Serialises every operation on the journal and its file (never held while asking the user
    // or while reporting to an error handler).
    std::mutex& lock() { return lock_; }
    KT_TransLogFile& file() { return file_; }

private:
    bool read_header(KT_TransLogIn& in, std::uint8_t& type, bool& magic_ok);

    bool valid_ = false;
    bool sync_behind_ = false;
    std::uint64_t ticket_ = 0;  // the durable writer's job of the last create (0: none)
    std::uint32_t id_ = 0;
    std::uint32_t id_master_ = 0;
    KT_TransLogName link_name_;
    std::uint32_t link_id_ = 0;
    std::mutex lock_;
    KT_String file_name_;
    KT_TransLogFile file_;
};
