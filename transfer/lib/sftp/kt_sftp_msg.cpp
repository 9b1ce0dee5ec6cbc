/*
 * Turns SFTP version 3 requests into bytes and reply packets into one parsed record, with readable
 * texts for both. A request writes its type, its id when it has one, and then the fields of its
 * class. A reply is read according to its type byte, and its strings stay views into the packet,
 * so the packet must outlive their use. The attribute record serves both directions and can also
 * become file data for a listing. Path and message texts pass between KT_String and the server's
 * bytes through the two functions at the end.
 */
#include "sftp/kt_sftp_msg.h"

#include "core/kt_string_std.h"
#include "core/kt_utf8.h"

// ---- attributes --------------------------------------------------------------------------------

bool KT_SftpFileAttr::read(KT_SshReader& r) {
    // The record has no length of its own: the flags alone say which fields follow, in this fixed
    // order. Every announced field must be consumed, or whatever comes next in the packet is read
    // from the wrong place. After a false result the record may be partly filled.
    if (!r.u32(flags)) return false;
    if ((flags & kSize) && !r.u64(size)) return false;
    if ((flags & kUidGid) && (!r.u32(uid) || !r.u32(gid))) return false;
    if ((flags & kPerm) && !r.u32(perm)) return false;
    if ((flags & kTime) && (!r.u32(atime) || !r.u32(mtime))) return false;
    if (flags & kExtended) {
        std::uint32_t count = 0;
        if (!r.u32(count)) return false;
        // Each pair takes at least 8 bytes, so a hostile count ends at the packet's end.
        for (std::uint32_t i = 0; i < count; ++i) {
            // The pairs are not kept, but they must be stepped over because the next NAME entry
            // starts right behind them.
            std::string_view type;
            std::string_view data;
            if (!r.str(type) || !r.str(data)) return false;
        }
    }
    return true;
}

bool KT_SftpFileAttr::write(KT_SshWriter& w) const {
    w.u32(flags);
    if (flags & kSize) w.u64(size);
    if (flags & kUidGid) w.u32(uid).u32(gid);
    if (flags & kPerm) w.u32(perm);
    if (flags & kTime) w.u32(atime).u32(mtime);
    // The flags word was written with kExtended still set, so a count has to follow; 0 keeps the
    // record well formed without any pairs.
    if (flags & kExtended) w.u32(0);
    return w.ok();
}

bool KT_SftpFileAttr::set_times(const KT_Time& time) {
    // The protocol's times are unsigned 32-bit seconds: 1970 to 2106. A time outside is not
    // wrapped into a wrong one.
    if (!time.valid() || time.impl() < 0 || time.impl() > std::int64_t{UINT32_MAX}) return false;
    // One flag covers both times on the wire, so the access time cannot be left out and gets the
    // same value. The last second accepted is 4294967295.
    atime = mtime = static_cast<std::uint32_t>(time.impl());
    flags |= kTime;
    return true;
}

KT_FileDataExt KT_SftpFileAttr::to_file_data(const KT_String& name) const {
    std::uint16_t fd_flags = 0;
    KT_String accf;
    bool dir = false;
    bool link = false;
    // Without kPerm the file type is unknown: the entry then counts as neither directory nor link,
    // and its access text stays empty.
    if (flags & kPerm) {
        // The top four of the 16 mode bits hold the file type. Mode 040755 is 0x41ED and masks to
        // 0x4000, a directory; 0120777 is 0xA1FF and masks to 0xA000, a link.
        dir = (perm & 0xF000) == 0x4000;
        link = (perm & 0xF000) == 0xA000;
        // The set-id and sticky bits show in the text, so a permission change keeps them.
        accf = KT_FileData::mode_text(dir ? u'd' : u'-', perm & kModeBits);
        // The access text of a link starts with '-' as for a plain file, so KT_FD_LNK is what
        // tells the two apart.
        fd_flags =
            static_cast<std::uint16_t>(KT_FD_ACCF | (dir ? KT_FD_DIR : 0) | (link ? KT_FD_LNK : 0));
    }
    std::int64_t sz = 0;
    // A directory keeps size 0 and gets no size flag, even if the server sent a size. A link's
    // size is marked as estimated but not as exact.
    if ((flags & kSize) && !dir) {
        sz = static_cast<std::int64_t>(size);
        fd_flags =
            static_cast<std::uint16_t>(fd_flags | KT_FD_SZ_ESTIMATED | (link ? 0 : KT_FD_SZ_EXACT));
    }
    KT_Time time;
    KT_String tm_text;
    if (flags & kTime) {
        time = mtime_time();
        tm_text = time.as_str(u"%c");
        fd_flags = static_cast<std::uint16_t>(fd_flags | KT_FD_TIME);
    }
    KT_String user;
    KT_String group;
    if (flags & kUidGid) {
        // Version 3 attributes carry owner and group as numbers only, so the numbers themselves
        // become the texts.
        user.format(u"%u", uid);
        group.format(u"%u", gid);
    }
    KT_FileDataExt data(name, tm_text, sz, accf, user, group, time, KT_String(), KT_String());
    data.add_flags(fd_flags);
    return data;
}

// ---- requests ----------------------------------------------------------------------------------

bool KT_SftpMsg::write(KT_SshWriter& w) const {
    w.u8(type_);
    // INIT has no id; its version number follows the type byte directly.
    if (has_id()) w.u32(id_);
    write_fields(w);
    return w.ok();
}

KT_String KT_SftpMsgPath::text() const {
    const char16_t* verb = u"";
    switch (type()) {
        case KT_SFTP_OPEN:
            verb = u"OPEN %s";
            break;
        case KT_SFTP_OPENDIR:
            verb = u"OPENDIR %s";
            break;
        case KT_SFTP_REMOVE:
            verb = u"REMOVE %s";
            break;
        case KT_SFTP_RMDIR:
            verb = u"RMDIR %s";
            break;
        case KT_SFTP_REALPATH:
            verb = u"REALPATH %s";
            break;
        case KT_SFTP_READLINK:
            verb = u"READLINK %s";
            break;
        case KT_SFTP_MKDIR:
            verb = u"MKDIR %s";
            break;
        default:
            break;
    }
    return KT_String::format_impl(verb, path_);
}

void KT_SftpMsgOpen::write_fields(KT_SshWriter& w) const {
    // OPEN ends with an attribute record even when nothing is to be set: the default one is just a
    // flags word of 0. Its result can be dropped because KT_SftpMsg::write asks the same writer
    // for ok() after the fields.
    w.str(bytes_).u32(flags_);
    (void)KT_SftpFileAttr().write(w);
}

KT_String KT_SftpMsgAttrPath::text() const {
    if (type() == KT_SFTP_SETSTAT)
        return KT_String::format_impl(u"SETSTAT %s (%o)", path_, attr_.perm);
    return KT_SftpMsgPath::text();
}

void KT_SftpMsgAttrPath::write_fields(KT_SshWriter& w) const {
    w.str(bytes_);
    (void)attr_.write(w);
}

KT_String KT_SftpMsgExtended::text() const {
    return KT_String::format_impl(u"EXTENDED %s", kt_sftp_decode(name_, true));
}

KT_String KT_SftpMsgRename::text() const {
    return KT_String::format_impl(u"RENAME %s => %s", old_path_, new_path_);
}

// ---- replies -----------------------------------------------------------------------------------

bool KT_SftpReply::parse(std::string_view packet) {
    KT_SshReader r(packet);
    std::uint8_t t = 0;
    if (!r.u8(t)) return false;
    type = static_cast<KT_SFTP_TYPE>(t);
    // Only the names and the message are reset for every packet. When a record is parsed into
    // again, the other fields keep their earlier values unless the new type fills them, so read
    // only those that belong to `type`.
    names.clear();
    message = {};
    switch (t) {
        case KT_SFTP_VERSION: {
            exts.clear();
            if (!r.u32(version)) return false;
            // Extension pairs; a damaged tail is ignored (the version alone is what counts).
            std::string_view name;
            std::string_view value;
            while (r.str(name) && r.str(value)) exts.emplace_back(name, value);
            return true;
        }
        case KT_SFTP_EXTENDED_REPLY:
            if (!r.u32(id)) return false;
            // The layout depends on which extension was asked for, so the body is passed on
            // unparsed.
            data = r.rest();
            return true;
        case KT_SFTP_STATUS:
            if (!r.u32(id) || !r.u32(code)) return false;
            // The message is optional; the language tag is never read.
            if (!r.str(message)) message = {};
            return true;
        case KT_SFTP_HANDLE:
            return r.u32(id) && r.str(handle);
        case KT_SFTP_DATA:
            return r.u32(id) && r.str(data);
        case KT_SFTP_NAME: {
            std::uint32_t count = 0;
            if (!r.u32(id) || !r.u32(count)) return false;
            // No reservation by the count: every entry must be there in full.
            for (std::uint32_t i = 0; i < count; ++i) {
                KT_SftpNameEntry e;
                // An entry cut short fails the whole packet, though the entries before it are
                // already in `names`; use the list only after a true result.
                if (!r.str(e.name) || !r.str(e.long_name) || !e.attr.read(r)) return false;
                names.push_back(e);
            }
            return true;
        }
        default:
            return false;
    }
}

KT_String KT_SftpReply::text() const {
    switch (type) {
        case KT_SFTP_VERSION:
            return KT_String::format_impl(u"VERSION (%u)", version);
        case KT_SFTP_STATUS:
            return KT_String::format_impl(u"STATUS %u %s", code, kt_sftp_decode(message, true));
        case KT_SFTP_HANDLE:
            return KT_String(u"HANDLE");
        case KT_SFTP_DATA:
            return KT_String(u"DATA");
        case KT_SFTP_NAME:
            return KT_String(u"NAME");
        case KT_SFTP_EXTENDED_REPLY:
            return KT_String(u"EXTENDED_REPLY");
        default:
            return KT_String();
    }
}

KT_String KT_SftpReply::err_text() const {
    // The server's own words come first. They are decoded as UTF-8 whatever the path setting is,
    // since the protocol defines the message that way.
    if (!message.empty()) return kt_sftp_decode(message, true);
    static const char16_t* const kTexts[] = {u"",
                                             u"",
                                             u"No such file.",
                                             u"Permission denied.",
                                             u"Failure.",
                                             u"Bad message.",
                                             u"No connection.",
                                             u"Connection lost.",
                                             u"Unsupported."};
    // The code is the index, and the two empty texts only keep the table aligned: 3 gives
    // "Permission denied.", while 0, 1 and 9 fall through to the unknown text with their number.
    if (code >= 2 && code <= 8) return KT_String(kTexts[code]);
    return KT_String::format_impl(u"Unknown error (code: %u).", code);
}

std::string kt_sftp_encode(const KT_String& path, bool utf8) {
    if (utf8) return kt_utf8_from_utf16(path.data(), path.length());
    KT_StringStd narrow;
    // A path that cannot be converted gives an empty string, the same result as an empty path.
    if (!narrow.init(path.data())) return {};
    return std::string(narrow.data(), narrow.length());
}

KT_String kt_sftp_decode(std::string_view bytes, bool utf8) {
    // The length goes along because a view into a packet has no terminating zero.
    if (utf8) return utf8_to_str(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    KT_String out;
    if (!bytes.empty())
        (void)out.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
    return out;
}
