// SFTP messages, attributes, the option records of SSH and SFTP, and the file-backed sub-journal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "log_capture.h"
#include "model/kt_sftp_opts.h"
#include "peer_rig.h"
#include "sftp/kt_sftp_msg.h"

namespace sftp_msg_test {

// Two lower-case digits per byte, high half first, so that a packet can be compared as text and a
// mismatch can be read in the test's output.
std::string stream_hex(const KT_Stream& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < s.length(); ++i) {
        out += digits[s.data()[i] >> 4];
        out += digits[s.data()[i] & 15];
    }
    return out;
}

TEST(SftpMsgTest, RequestBodies) {
    KT_Stream init(16);
    KT_SshWriter w1(init);
    ASSERT_TRUE(KT_SftpMsgInit().write(w1));
    // INIT is the type 1 followed by the version 3; unlike the other requests it carries no id. No
    // packet length comes first, because write() produces only the body.
    EXPECT_EQ(stream_hex(init), "0100000003");
    KT_SftpMsgRead read("h", 12288, 12288);
    read.set_id(7);
    KT_Stream r(64);
    KT_SshWriter w2(r);
    ASSERT_TRUE(read.write(w2));
    // In order: the type 5, the id 7, the handle "h" behind its 32-bit length, the offset 12288
    // (0x3000) in 64 bits and the length in 32 bits. The id has to be set before the message is
    // written.
    EXPECT_EQ(stream_hex(r),
              "05"
              "00000007"
              "0000000168"
              "0000000000003000"
              "00003000");
    KT_SftpMsgRename ren("a", "b", KT_String(u"a"), KT_String(u"b"));
    EXPECT_EQ(u8(ren.text()), "RENAME a => b");
    KT_SftpFileAttr attr;
    // The flags name only the times, yet the text below still shows the mode in octal: the
    // description is built from perm whether or not it would be sent.
    attr.flags = KT_SftpFileAttr::kTime;
    attr.perm = 0644;
    KT_SftpMsgAttrPath setstat(KT_SFTP_SETSTAT, "f", KT_String(u"f"), attr);
    EXPECT_EQ(u8(setstat.text()), "SETSTAT f (644)");
}

TEST(SftpMsgTest, Replies) {
    struct Case {
        std::string packet;
        bool ok;
        const char* err_text;  // of a STATUS
    };
    // The length is given because the packet contains zero bytes, at which a plain C string would
    // end. It holds the type 0x65 (STATUS), the id 1 and the code 2.
    const std::string status2("\x65\0\0\0\1\0\0\0\x02", 9);
    // A STATUS without a message gets the client's text for its code, one with a message keeps the
    // server's, and an unknown code is shown by number (0x2a is 42). A packet that ends inside a
    // field is refused.
    const Case cases[] = {
        {status2, true, "No such file."},
        {status2 + std::string("\0\0\0\3bad", 7), true, "bad"},
        {std::string("\x65\0\0\0\1\0\0\0\x2a", 9), true, "Unknown error (code: 42)."},
        {std::string("\x65\0\0\0\1\0\0", 7), false, ""},
        {std::string("\x68\0\0\0\1\0\0\0\0", 9), true, ""},             // NAME of 0 entries
        {std::string("\x68\0\0\0\1\0\0\0\2", 9), false, ""},            // promises 2, holds none
        {std::string("\x69\0\0\0\1\0\0\0\0", 9), false, ""},            // ATTRS is not accepted
        {std::string("\x02\0\0\0\3\0\0\0\1x\0\0\0\1y", 15), true, ""},  // VERSION, extensions
    };
    for (const Case& c : cases) {
        KT_SftpReply reply;
        EXPECT_EQ(reply.parse(c.packet), c.ok) << c.err_text;
        // The text is compared only for a STATUS that parsed; in the other rows err_text is just a
        // filler.
        if (c.ok && reply.type == KT_SFTP_STATUS) {
            EXPECT_EQ(u8(reply.err_text()), c.err_text);
        }
    }
    // Entries keep the server's order; a count of 2^31 with one entry fails at once.
    KT_Stream name(256);
    KT_SshWriter w(name);
    // After the type, the id and the count, an entry is the name, the long name and the
    // attributes, here an empty flags word. The order b, a, c is neither ascending nor descending,
    // so any sorting would show.
    w.u8(KT_SFTP_NAME).u32(1).u32(3);
    for (const char* n : {"b", "a", "c"})
        w.str(std::string_view(n)).str(std::string_view(n)).u32(0);
    KT_SftpReply reply;
    ASSERT_TRUE(
        reply.parse(std::string_view(reinterpret_cast<const char*>(name.data()), name.length())));
    ASSERT_EQ(reply.names.size(), 3u);
    EXPECT_EQ(reply.names[0].name, "b");
    EXPECT_EQ(reply.names[2].name, "c");
    // The packet is 23 bytes long but claims 2147483648 entries. The count must not be used to
    // reserve memory, and it would turn negative in a signed 32-bit variable.
    KT_Stream huge(64);
    KT_SshWriter(huge)
        .u8(KT_SFTP_NAME)
        .u32(1)
        .u32(0x80000000u)
        .str(std::string_view("x"))
        .str(std::string_view("x"))
        .u32(0);
    EXPECT_FALSE(
        reply.parse(std::string_view(reinterpret_cast<const char*>(huge.data()), huge.length())));
}

// Times are unsigned 32-bit seconds: those after 2038 read as the future, never as before 1970,
// and a time the field cannot hold is refused rather than wrapped.
TEST(SftpMsgTest, TimesAreUnsigned) {
    // The flags word 8 announces the two times, the access time first. They differ, so mixing them
    // up would be noticed.
    const std::string bytes("\0\0\0\x08\xf0\0\0\0\xff\xff\xff\xff", 12);
    KT_SshReader r(bytes);
    KT_SftpFileAttr read;
    ASSERT_TRUE(read.read(r));
    EXPECT_EQ(read.mtime_time().impl(), std::int64_t{0xffffffff});
    const KT_FileDataExt d = read.to_file_data(KT_String(u"n"));
    // Read as a signed number, 0xffffffff would be -1, the value that stands for an unset time in
    // the table below. It has to stay a valid time here.
    ASSERT_TRUE(d.valid_time());
    EXPECT_EQ(d.time().impl(), std::int64_t{0xffffffff});

    struct Case {
        std::int64_t time;
        bool taken;
    };
    // The rows lie on both sides of each limit: 0 and 0xffffffff are the first and last values
    // that fit, and 2^32 would wrap round to 0, the start of 1970.
    const Case cases[] = {
        {0, true},
        {std::int64_t{0x7fffffff} + 1, true},
        {std::int64_t{0xffffffff}, true},
        {std::int64_t{0xffffffff} + 1, false},
        {-1, false},  // unset
        {-86400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        KT_SftpFileAttr attr;
        EXPECT_EQ(attr.set_times(KT_Time(c.time)), c.taken);
        // A refused time leaves the flag clear, so the attributes do not claim a time that was
        // never set.
        EXPECT_EQ((attr.flags & KT_SftpFileAttr::kTime) != 0, c.taken);
        if (c.taken) {
            EXPECT_EQ(attr.mtime_time().impl(), c.time);
            EXPECT_EQ(attr.atime, attr.mtime);
        }
    }
}

TEST(SftpMsgTest, Attributes) {
    KT_Stream empty(8);
    KT_SshWriter we(empty);
    ASSERT_TRUE(KT_SftpFileAttr().write(we));
    EXPECT_EQ(stream_hex(empty), "00000000");
    // Extended pairs are read and dropped; writing one writes a count of 0.
    KT_Stream ext(64);
    // Two extended pairs follow the flags. Reading must step over them to the end of the packet,
    // or whatever came after would be read from the wrong place.
    KT_SshWriter(ext)
        .u32(KT_SftpFileAttr::kExtended)
        .u32(2)
        .str(std::string_view("a"))
        .str(std::string_view("1"))
        .str(std::string_view("b"))
        .str(std::string_view("2"));
    KT_SshReader r(ext);
    KT_SftpFileAttr attr;
    ASSERT_TRUE(attr.read(r));
    EXPECT_TRUE(r.at_end());
    KT_Stream back(16);
    KT_SshWriter wb(back);
    ASSERT_TRUE(attr.write(wb));
    // The extended flag survives the reading, so a count has to follow it. The zero makes the
    // eight bytes a complete record although the pairs are gone.
    EXPECT_EQ(stream_hex(back), "8000000000000000");

    struct Case {
        std::uint32_t perm;
        const char* accf;
        std::uint16_t flags;
    };
    // The top four bits give the kind: 0x41ED is octal 040755, a directory, 0xA1FF is 0120777, a
    // link, and 0x81A4 is 0100644, a plain file. A link is marked by its flag alone, its text
    // still starting with "-", and its size is not called exact.
    const Case cases[] = {
        {0x41ED, "drwxr-xr-x", KT_FD_DIR | KT_FD_ACCF},
        {0xA1FF, "-rwxrwxrwx", KT_FD_LNK | KT_FD_ACCF | KT_FD_SZ_ESTIMATED},
        {0x81A4, "-rw-r--r--", KT_FD_ACCF | KT_FD_SZ_ESTIMATED | KT_FD_SZ_EXACT},
        // The set-id and sticky bits show, with and without the execute bits under them.
        {0x8FFF, "-rwsrwsrwt", KT_FD_ACCF | KT_FD_SZ_ESTIMATED | KT_FD_SZ_EXACT},
        {0x8FA4, "-rwSr-Sr-T", KT_FD_ACCF | KT_FD_SZ_ESTIMATED | KT_FD_SZ_EXACT},
        {0x43FF, "drwxrwxrwt", KT_FD_DIR | KT_FD_ACCF},
    };
    for (const Case& c : cases) {
        KT_SftpFileAttr a;
        a.flags = KT_SftpFileAttr::kPerm | KT_SftpFileAttr::kSize;
        a.perm = c.perm;
        a.size = 11;
        const KT_FileDataExt d = a.to_file_data(KT_String(u"n"));
        EXPECT_EQ(u8(d.accf()), c.accf);
        EXPECT_EQ(d.flags(), c.flags);
        // A directory reports 0 although the attributes carried a size of 11.
        EXPECT_EQ(d.size(), (c.flags & KT_FD_DIR) ? 0 : 11);
    }
    EXPECT_EQ(u8(kt_sftp_decode("\xc3\xa9", true)), "\xc3\xa9");
}

TEST(SftpOptsTest, RecordsSaveLoadAndInherit) {
    KT_FileManSftpOpts def;
    KT_FileManSftpOpts rec;
    KT_Stream out(256);
    ASSERT_TRUE(rec.save(out, def));
    EXPECT_EQ(out.length(), 0u) << "a default record writes nothing";
    EXPECT_EQ(rec.sftp().tmout_msg_resp(), 120000u);
    EXPECT_EQ(u8(rec.sftp().ciphers()), "des,arcfour,none");
    // An empty list differs from the default one, so it has to be written out, with nothing after
    // the name. If it were skipped, the next load would bring the default list back.
    rec.sftp().set_ciphers(KT_String());
    ASSERT_TRUE(rec.save(out, def));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.length()),
              "SET CIPHERS_DISABLE \n");
    bool known = false;
    // The return value tells whether loading worked; known tells separately whether the name
    // belongs to this record.
    ASSERT_TRUE(rec.load(KT_String(u"CIPHERS_DISABLE"), KT_String(u"blowfish-cbc,none"), known));
    EXPECT_TRUE(known);
    EXPECT_EQ(u8(rec.sftp().ciphers()), "blowfish-cbc,none");
    // The text is in seconds and the stored value in milliseconds, so "7" becomes 7000, just as
    // the default of 120000 is two minutes.
    ASSERT_TRUE(rec.load(KT_String(u"TMOUT_MESSAGE_RESP"), KT_String(u"7"), known));
    EXPECT_EQ(rec.sftp().tmout_msg_resp(), 7000u);
    KT_FileManSftpOpts target;
    // The options are copied by group. The first call brings over the time-out alone, and the
    // second adds the cipher list.
    target.set_params(rec, KT_OPT_LOW_LEVEL);
    EXPECT_EQ(target.sftp().tmout_msg_resp(), 7000u);
    EXPECT_EQ(u8(target.sftp().ciphers()), "des,arcfour,none") << "ciphers come with bit 16";
    target.set_params(rec, KT_OPT_PROTOCOL);
    EXPECT_EQ(u8(target.sftp().ciphers()), "blowfish-cbc,none");
    EXPECT_TRUE(target.can_resume_get() && target.can_resume_put());
}

TEST(TransLogCpTest, KeptDataResumeAndFragments) {
    const std::string dir = peers::temp_dir("sublog");
    const KT_String file =
        utf8_to_str((dir + "/j").data(), static_cast<std::uint32_t>(dir.size() + 2));
    {
        // The journal is closed at the end of this block, so the one opened after it has to learn
        // everything from the file.
        auto log = KT_TransLogCp::kept(file, KT_FileDataExt());
        ASSERT_TRUE(log->store_data(0, "hello world", 11));
        EXPECT_EQ(log->size(), 11);
        ASSERT_TRUE(log->set_size(5));
    }
    auto log = KT_TransLogCp::kept(file, KT_FileDataExt());
    EXPECT_EQ(log->size(), 5) << "the recorded size survives the process";
    std::ifstream in(dir + "/j", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // The stored data begins behind a header of data_offset() bytes. The substring runs to the end
    // of the file, so this also shows that set_size() removed " world".
    EXPECT_EQ(s.str().substr(static_cast<std::size_t>(log->data_offset())), "hello");
    // The end is exclusive: 100 to 110 holds ten bytes. Writing them moves pos to 110, which
    // completes the fragment, and one more byte is then refused.
    KT_FileFrag frag{.start = 100, .end = 110, .pos = 100};
    ASSERT_TRUE(log->write_frag_data(frag, "0123456789", 10));
    EXPECT_TRUE(frag.complete());
    EXPECT_FALSE(log->write_frag_data(frag, "x", 1)) << "nothing beyond the fragment's end";
    char buf[16];
    std::size_t n = sizeof buf;
    // The position 2 counts from the start of the fragment, not of the file. The last argument
    // goes in as the room in the buffer, 16, and comes back as the 8 bytes that were left to read.
    ASSERT_TRUE(log->read_frag_data(frag, buf, 2, n));
    EXPECT_EQ(std::string(buf, n), "23456789");
    KT_FileComparator cmp(KT_CMP_EXACT);
    ASSERT_TRUE(log->feed_comparator(cmp, 0, "hello", 5));
    // The empty call at 5 marks the end of the data to compare; equal() is asked only after it.
    ASSERT_TRUE(log->feed_comparator(cmp, 5, nullptr, 0));
    EXPECT_TRUE(cmp.equal());
    peers::remove_tree(dir);
}

}  // namespace sftp_msg_test
