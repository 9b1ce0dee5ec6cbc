// The journal header: its bytes, the commit by the type byte, damaged headers and the link to the
// parent journal.
#include "journal_fixture.h"

namespace journal_file_test {

using journal_test::JournalFolder;
using journal_test::TestLog;
using journal_test::u32_at;

// Adds nothing to the fixture but gives the suite its name. GoogleTest builds a new fixture object
// for each test, so each one starts with its own empty journal folder.
class JournalFile : public JournalFolder {};

// Collects what an error handler is told.
class Sink : public KT_ErrHandler {
public:
    // Overwritten by each report, so after several errors only the newest text and code remain.
    KT_String last;
    unsigned char code = 0;

protected:
    void process_err(unsigned char c, const KT_String& text) override {
        code = c;
        last = text;
    }
};

// Spells out the byte order by shifting, low byte first, so the expected bytes don't depend on the
// host: 'T' (0x54) becomes 54 00.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (const char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST_F(JournalFile, HeaderBytes) {
    TestLog log(next_name());
    ASSERT_TRUE(log.set_link(0, KT_String()));
    ASSERT_TRUE(log.create());
    const std::string b = read(native(log.file_name()));
    // 16 bytes of magic, 4 of link id, 54 of parent name and the type byte make 75, so offset 74
    // is the last one checked here.
    ASSERT_GE(b.size(), 75u);
    // The explicit length 8 keeps the terminating zero unit in the view; without it the view would
    // end after 7 units, 14 bytes instead of 16.
    EXPECT_EQ(b.substr(0, 16), utf16le(std::u16string_view(u"TVX:2.7\0", 8)));
    EXPECT_EQ(u32_at(b, 16), 0u) << "link id";
    EXPECT_EQ(b.substr(20, 54), std::string(54, '\0')) << "no parent";
    EXPECT_EQ(b[74], char(KT_LOG_DEL)) << "the type byte commits the journal";
}

TEST_F(JournalFile, LinkNameIsStoredRelativeInsideTheFolder) {
    const KT_String parent = next_name();
    TestLog log(next_name());
    ASSERT_TRUE(log.create());
    ASSERT_TRUE(log.set_link(7, parent));
    const std::string b = read(native(log.file_name()));
    EXPECT_EQ(u32_at(b, 16), 7u);
    // The name has 24 characters, 48 bytes, and zeros fill the field up to 54. The folder part is
    // dropped, and number 1 is there because the parent took the first name of a fresh folder.
    EXPECT_EQ(b.substr(20, 54), utf16le(u"tvx-0000000000000001.tmp") + std::string(6, '\0'));

    TestLog back(log.file_name());
    ASSERT_TRUE(back.restore());
    EXPECT_EQ(back.link_id(), 7u);
    EXPECT_EQ(back.link_name(), parent) << "read back as the full name";
}

TEST_F(JournalFile, LongAndOutsideLinkNamesAreCutTo26Characters) {
    const KT_String outside_name = u"/elsewhere/a-parent-journal.tmp";  // 31 characters
    TestLog log(next_name());
    ASSERT_TRUE(log.create());
    ASSERT_TRUE(log.set_link(1, outside_name));
    TestLog back(log.file_name());
    ASSERT_TRUE(back.restore());
    // The 54-byte field has room for 27 units, 26 characters and a closing zero, so
    // "/elsewhere/a-parent-journa" comes back.
    EXPECT_EQ(back.link_name(), outside_name.part(0, 26));
}

TEST_F(JournalFile, SetLinkWithTheSameValuesWritesNothing) {
    TestLog log(next_name());
    ASSERT_TRUE(log.create());
    ASSERT_TRUE(log.set_link(3, u"/x/parent"));
    // Without its file a write would have to open it again, and fail.
    log.close();
    std::filesystem::remove(native(log.file_name()));
    EXPECT_TRUE(log.set_link(3, u"/x/parent"));
    EXPECT_FALSE(log.set_link(4, u"/x/parent"));
    // The failed write must not leave a new, empty file behind either.
    EXPECT_FALSE(std::filesystem::exists(native(log.file_name())));
}

TEST_F(JournalFile, AFileCutBeforeItsTypeByteRestoresNothing) {
    TestLog log(next_name());
    ASSERT_TRUE(log.create());
    const std::string whole = read(native(log.file_name()));
    // The longest cut keeps 74 bytes, everything but the type byte.
    for (std::size_t cut = 0; cut < 75; ++cut) {
        write(native(log.file_name()), whole.substr(0, cut));
        TestLog back(log.file_name());
        std::uint8_t type = 0xFF;
        EXPECT_FALSE(back.restore(&type)) << cut;
        EXPECT_FALSE(back.restore()) << cut;
        EXPECT_FALSE(back.valid());
    }
}

TEST_F(JournalFile, AnUncommittedJournalShowsTypeZeroAndDoesNotRestore) {
    TestLog log(next_name());
    ASSERT_TRUE(log.create());
    std::string b = read(native(log.file_name()));
    b[74] = 0;
    write(native(log.file_name()), b);
    TestLog back(log.file_name());
    std::uint8_t type = 0xFF;
    // With a type pointer, restore() succeeds and hands out the zero; without one, the same file
    // is refused.
    EXPECT_TRUE(back.restore(&type));
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(back.restore());
    EXPECT_FALSE(back.reopen()) << "an invalid journal is never written";
}

TEST_F(JournalFile, WrongMagicOrTypeIsRejected) {
    TestLog log(next_name());
    ASSERT_TRUE(log.create());
    const std::string whole = read(native(log.file_name()));
    struct Case {
        std::size_t at;
        char byte;
        bool magic;
    };
    const Case cases[] = {
        {.at = 0, .byte = 'X', .magic = false},
        {.at = 14, .byte = 'A', .magic = false},  // the magic without its terminating unit
        {.at = 15, .byte = 1, .magic = false},
        {.at = 74, .byte = KT_LOG_TRANS_CP, .magic = true},  // another journal kind
    };
    for (const Case& c : cases) {
        std::string b = whole;
        b[c.at] = c.byte;
        write(native(log.file_name()), b);
        TestLog back(log.file_name());
        // Starts as the opposite of the expected value, so the check passes only if restore()
        // really sets it.
        bool magic = !c.magic;
        // The qualified name picks the base class's restore() and bypasses virtual dispatch.
        EXPECT_FALSE(back.KT_TransLog::restore(nullptr, &magic)) << c.at;
        EXPECT_EQ(magic, c.magic) << c.at;
    }
}

TEST_F(JournalFile, FailedCreateReportsAndLeavesTheJournalInvalid) {
    Sink sink;
    // The parent directory doesn't exist, so creating the file must fail.
    TestLog log(from(outside("missing-folder/tvx-0000000000000001.tmp").string()));
    log.set_eh(&sink);
    EXPECT_FALSE(log.create());
    EXPECT_FALSE(log.reopen());
    EXPECT_FALSE(log.set_req_status(KT_REQ_STAT_RUNNING));
    EXPECT_EQ(sink.code, 2);
    EXPECT_TRUE(sink.last.begins_with(u"Couldn't open the file ", true)) << native(sink.last);
}

TEST_F(JournalFile, RestoreRegistersTheNameSoNewNamesStayAbove) {
    // Numbered by hand, well above what next_name() would hand out in a fresh folder, so that 41
    // can only follow from this name having been noticed.
    TestLog log(from((folder() / "tvx-0000000000000040.tmp").string()));
    ASSERT_TRUE(log.create());
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    TestLog back(log.file_name());
    ASSERT_TRUE(back.restore());
    EXPECT_EQ(native(next_name()), (folder() / "tvx-0000000000000041.tmp").string());
}

}  // namespace journal_file_test
