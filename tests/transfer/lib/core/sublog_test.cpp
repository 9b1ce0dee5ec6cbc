// The per-file sub-journal: its stored form, the in-place changes, the fragment blocks, reading it
// back (damaged records and files cut short), progress, and moving the data out of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../../../platform/temp_dir.h"
#include "core/kt_file_comparator.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_trans_log_head.h"

namespace sublog_test {

// The body follows the head directly, so the tests reach its first bytes as kHead + 0 for the
// state, + 1 for the mode flags and + 2 for the transfer flags.
constexpr std::int64_t kHead = KT_TransLogHead::kSize;

// Keeps each report in order instead of acting on it. The tests declare it before the journal that
// points to it, so it is destroyed after the journal.
struct Progress : KT_TransLogCpOwner {
    void sub_progress(const KT_PathDefDir& src, std::int32_t percent, std::int64_t count,
                      std::int64_t size) override {
        seen.emplace_back(src, percent, count, size);
    }
    std::vector<std::tuple<KT_PathDefDir, std::int32_t, std::int64_t, std::int64_t>> seen;
};

// The flags tell how far the size can be relied on: exact, estimated, or with 0 not known, which
// decides whether progress can be given as a percentage.
KT_FileDataExt entry(const char16_t* name, std::int64_t size, std::uint16_t flags) {
    KT_FileDataExt e(name, u"Jan 01 2026", size, KT_String(), KT_String(), KT_String(), KT_Time(),
                     KT_String(), u"\"tag\"");
    e.set_flags(flags);
    return e;
}

// A failed append is reported with EXPECT because ASSERT can only be used in functions that return
// nothing.
KT_PathDefDir path(std::initializer_list<const char16_t*> names) {
    KT_PathDef p;
    for (const char16_t* n : names) EXPECT_TRUE(p.append(n));
    return KT_PathDefDir(p, false);
}

// The generator's sequence is fixed by the standard for a given seed, so a failing run can be
// repeated with the same bytes.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Gives each test a directory and two views of a journal in it. read and write go to the files
// directly, past any journal object, so they show and change what is really stored; make and back
// go through KT_TransLogCp. A journal reopened by back is a new object, so what it reports must
// have come from the file.
class SubLog : public ::testing::Test {
protected:
    KT_String name(const std::string& leaf) const { return KT_File::from_native(dir_.str(leaf)); }
    // A file that cannot be opened reads as an empty string. An open journal should be flushed
    // first if its latest data are to be seen.
    std::string read(const std::string& leaf) const {
        std::ifstream in(dir_.str(leaf), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The temporary stream is closed at the end of the statement, so the bytes can be read by name
    // as soon as this returns.
    void write(const std::string& leaf, const std::string& bytes) const {
        std::ofstream(dir_.str(leaf), std::ios::binary | std::ios::trunc) << bytes;
    }
    // A new sub-journal in `leaf` keeping its data.
    std::unique_ptr<KT_TransLogCp> make(const std::string& leaf, bool multi, std::int64_t size,
                                        KT_TransLogCpOwner* owner = nullptr) {
        auto log = std::make_unique<KT_TransLogCp>(
            owner, u"/srv/data/big.bin", entry(u"big.bin", size, KT_FD_SZ_EXACT),
            path({u"/", u"srv", u"data", u"big.bin"}), path({u"/", u"home", u"big.bin"}));
        EXPECT_TRUE(log->set_file_name(name(leaf)));
        // The mode must be set before create, which writes it into the body. The ASCII destination
        // given here is what later shows up as kDstAscii in the mode byte.
        log->set_mode_flags(true, KT_TRANS_BINARY, multi, KT_TRANS_ASCII);
        EXPECT_TRUE(log->create());
        return log;
    }
    // Only for journals that are expected to be readable, since a failed restore is counted as a
    // test failure. Tests of damaged files build the object themselves.
    std::unique_ptr<KT_TransLogCp> back(const std::string& leaf, KT_TransLogCpOwner* owner = nullptr) {
        auto log = std::make_unique<KT_TransLogCp>(owner, name(leaf));
        EXPECT_TRUE(log->restore());
        return log;
    }
    // Returns a plain descriptor that the caller has to close or hand over; what the file held
    // before is gone.
    int open_out(const std::string& leaf) const {
        return ::open(dir_.str(leaf).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }

    platform_test::TempDir dir_;
};

TEST(SubLogName, AnEmptyFileNameIsRefused) {
    KT_TransLogCp log(nullptr, KT_String(), KT_FileData(), KT_PathDefDir(), KT_PathDefDir());
    EXPECT_FALSE(log.set_file_name(KT_String()));
    // With the name refused there is nowhere to write, so create has to fail as well.
    EXPECT_FALSE(log.create());
}

TEST_F(SubLog, ANewBodyHoldsStateZeroTheMultiPartBitAndNoStoredLength) {
    struct Case {
        bool multi;
        std::uint8_t flags;
    };
    // Both rounds use the same leaf, so the second one also shows that making a journal replaces
    // the file of the first.
    for (const Case c : {Case{false, 0}, Case{true, KT_TransLogCp::kMultiPart}}) {
        SCOPED_TRACE(c.multi);
        auto log = make("j", c.multi, 5000);
        // Flags set while running are dropped when the body is written anew.
        ASSERT_TRUE(log->set_flags(0, KT_TransLogCp::kRequested | KT_TransLogCp::kWritten));
        ASSERT_TRUE(log->set_state(KT_TransLogCp::kSending));
        // The second create writes the body anew: the state returns to 0 and the flags set while
        // running go, but the multi-part bit stays because it follows from the mode.
        ASSERT_TRUE(log->create());
        const std::string b = read("j");
        // The length is given because the text contains zero bytes. The literal is split before
        // each digit, as \0 followed by 2 or 7 would be read as a single octal escape.
        EXPECT_EQ(b.substr(0, 16), std::string("T\0V\0X\0:\0" "2\0.\0" "7\0\0\0", 16));
        EXPECT_EQ(b[KT_TransLogHead::kTypePos], 1) << "committed";
        EXPECT_EQ(b[kHead], 0) << "state";
        EXPECT_EQ(b[kHead + 1], KT_TransLogCp::kKeepsData | KT_TransLogCp::kDstAscii);
        EXPECT_EQ(b[kHead + 2], c.flags);
        EXPECT_EQ(b.substr(kHead + 3, 8), std::string("\x00\x90\x01\x00\x00\x00\x00\x00", 8));
        EXPECT_EQ(log->trans_flags(), c.flags);
        if (c.multi) {
            // Nothing is reserved for fragments yet: the file ends where its data area begins, and
            // blocks are appended later.
            EXPECT_EQ(static_cast<std::int64_t>(b.size()), log->data_offset());
        } else {
            EXPECT_EQ(static_cast<std::int64_t>(b.size()), log->data_offset());
            // In a single-stream journal the last eight bytes before the data are the stored
            // length, still zero.
            EXPECT_EQ(b.substr(b.size() - 8), std::string(8, '\0')) << "stored length";
        }
    }
}

TEST_F(SubLog, FieldsAndInPlaceChangesReadBack) {
    {
        // The block ends the first journal's life, so its file is closed before back opens it.
        auto log = make("j", false, 11);
        ASSERT_TRUE(log->store_data(0, "hello world", 11));
        ASSERT_TRUE(log->flush());
        // From here on the body is changed while data already lie behind it. The "world" read at
        // the end would be damaged if one of these changes moved or resized the body.
        ASSERT_TRUE(log->set_state(KT_TransLogCp::kSending));
        ASSERT_TRUE(log->set_flags(0, KT_TransLogCp::kRequested));
        // The report has two fates: its text lives only in this object, but the verdict "equal"
        // becomes the flag kCmpEqual, which is stored and found again below.
        ASSERT_TRUE(log->set_cmp_report(u"same", true));
        ASSERT_TRUE(log->set_link(7, u"tvx-0000000000000003.tmp"));
    }
    auto log = back("j");
    EXPECT_EQ(log->state(), KT_TransLogCp::kSending);
    EXPECT_EQ(log->trans_flags(), KT_TransLogCp::kRequested | KT_TransLogCp::kCmpEqual);
    EXPECT_EQ(log->mode_flags(), KT_TransLogCp::kKeepsData | KT_TransLogCp::kDstAscii);
    EXPECT_EQ(log->part_size(), KT_TransLogCp::kPartSize);
    EXPECT_EQ(log->src_name(), KT_String(u"/srv/data/big.bin"));
    EXPECT_EQ(log->src().name(), KT_String(u"big.bin"));
    EXPECT_EQ(log->src().size(), 11);
    EXPECT_EQ(log->src().tm_text(), KT_String(u"Jan 01 2026"));
    EXPECT_TRUE(log->dir_src() == path({u"/", u"srv", u"data", u"big.bin"}));
    EXPECT_TRUE(log->dir_dst() == path({u"/", u"home", u"big.bin"}));
    EXPECT_EQ(log->size(), 11);
    EXPECT_EQ(log->link_id(), 7u);
    EXPECT_EQ(log->link_name(), KT_String(u"tvx-0000000000000003.tmp"));
    EXPECT_TRUE(log->cmp_report().empty()) << "memory only";
    EXPECT_EQ(log->size_down, -1);
    char buf[16] = {};
    // n goes in as the room in the buffer and comes back as the bytes read: 16 are asked for at
    // offset 6, but only 5 of the 11 are left.
    std::size_t n = sizeof buf;
    ASSERT_TRUE(log->read_stored_data(6, buf, n));
    EXPECT_EQ(std::string(buf, n), "world");
}

TEST_F(SubLog, TheStoredLengthIsRewrittenAfterEachStoreAndCutBySetSize) {
    auto log = make("j", false, 0);
    ASSERT_TRUE(log->store_data(0, "abcdef", 6));
    ASSERT_TRUE(log->flush());
    // The length sits in the eight bytes before the data, low byte first, so for values below 256
    // looking at this one byte is enough.
    const std::int64_t len_at = log->data_offset() - 8;
    EXPECT_EQ(read("j")[static_cast<std::size_t>(len_at)], 6);
    // Two things must happen together: the length field drops to 2 and the file is cut behind
    // "ab". With only the first, the old "cdef" would still lie in the file.
    ASSERT_TRUE(log->set_size(2));
    const std::string b = read("j");
    EXPECT_EQ(b[static_cast<std::size_t>(len_at)], 2);
    EXPECT_EQ(b.substr(static_cast<std::size_t>(log->data_offset())), "ab") << "no stale bytes";
}

TEST_F(SubLog, AFragmentsFirstBytesReserveItsBlock) {
    auto log = make("j", true, 5000);
    // The end of the file before any fragment data, which is where the first block must start.
    const auto before = static_cast<std::int64_t>(read("j").size());
    KT_FileFrag frag{.start = 1000, .end = 5000, .pos = 1000};
    // Ten bytes make the file grow by 4,032: a record of 32 bytes and room for the whole range of
    // 1000 to 5000. The call also moves frag.pos on and notes the block's place in jrnl_off.
    ASSERT_TRUE(log->write_frag_data(frag, "0123456789", 10));
    EXPECT_EQ(frag.pos, 1010);
    EXPECT_EQ(frag.jrnl_off, before);
    const std::string b = read("j");
    ASSERT_EQ(static_cast<std::int64_t>(b.size()), before + 32 + 4000);
    KT_Stream rec;
    // The expected record is built from the fragment as it is after the write, so the stored one
    // must already carry position 1010 and the block's offset.
    KT_FileFrag expect = frag;
    ASSERT_TRUE(expect.write_bin(rec));
    EXPECT_EQ(b.substr(static_cast<std::size_t>(before), 32),
              std::string(reinterpret_cast<const char*>(rec.data()), rec.length()));
    EXPECT_EQ(b.substr(static_cast<std::size_t>(before) + 32, 10), "0123456789");
    // The data start 32 bytes into the block and ten are written, so the remaining 3,990 bytes of
    // room, from 42 on, read as zeros.
    EXPECT_EQ(b.substr(static_cast<std::size_t>(before) + 42), std::string(3990, '\0'));
    // 3,990 bytes of room are left, so 3,991 is the smallest amount that has to be refused.
    EXPECT_FALSE(log->write_frag_data(frag, std::string(3991, 'x').data(), 3991))
        << "beyond the fragment's end";
    // A second fragment gets the next block, whatever its place in the file.
    KT_FileFrag first{.start = 0, .end = 1000, .pos = 0};
    ASSERT_TRUE(log->write_frag_data(first, "A", 1));
    EXPECT_EQ(first.jrnl_off, before + 32 + 4000);
}

TEST_F(SubLog, FragmentsReadBackWithGapsDamagedRecordsAndACutLastBlock) {
    // Sizes of whole records, so the reading that steps over a damaged record finds the next.
    const std::int64_t size = 10240;
    std::int64_t cut_block = 0;
    {
        auto log = make("j", true, size);
        KT_FileFrag a{.start = 0, .end = 2048, .pos = 0};
        KT_FileFrag b{.start = 6144, .end = 8192, .pos = 6144};
        KT_FileFrag c{.start = 8192, .end = 10240, .pos = 8192};
        // The blocks are stored in the order b, a, c, while the list read back must be in the
        // order of the file's offsets.
        ASSERT_TRUE(log->write_frag_data(b, std::string(2048, 'b').data(), 2048));
        ASSERT_TRUE(log->write_frag_data(a, std::string(700, 'a').data(), 700));
        ASSERT_TRUE(log->write_frag_data(c, std::string(100, 'c').data(), 100));
        cut_block = c.jrnl_off;
        // b's record gets a wrong check word.
        std::string bytes = read("j");
        // A single flipped bit in the last four bytes of the 32-byte record is enough. The room
        // behind it is 2,048 bytes, or 64 records, so going on in steps of 32 bytes arrives
        // exactly at the record of a.
        bytes[static_cast<std::size_t>(b.jrnl_off) + 28] ^= 1;
        // The last block is cut inside its room.
        bytes.resize(static_cast<std::size_t>(cut_block) + 32 + 500);
        write("j", bytes);
    }
    auto log = back("j");
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int32_t>> got;
    for (KT_FileFrag* f : log->frags().frags())
        got.emplace_back(f->start, f->end, f->pos, f->state);
    // The range 6144 to 8192 of the damaged record is treated like one never received and joins
    // the gap from 2048, giving one pending fragment. The other two keep their positions: 700, and
    // 8192 + 100 = 8292.
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int32_t>> want = {
        {0, 2048, 700, KT_FRAG_PARTIAL},
        {2048, 8192, 2048, KT_FRAG_PENDING},  // the gap and the damaged fragment's range
        {8192, 10240, 8292, KT_FRAG_PARTIAL},
    };
    EXPECT_EQ(got, want);
    // The cut fragment goes on at its recorded position; its next bytes land in its block.
    KT_FileFrag* c = nullptr;
    ASSERT_TRUE(log->frags().find_at(8292, c));
    EXPECT_EQ(c->jrnl_off, cut_block);
    ASSERT_TRUE(log->write_frag_data(*c, "Z", 1));
    std::size_t n = 2;
    char buf[2] = {};
    // The offset counts from the fragment's start, not the file's: 99 is the last 'c' written
    // before the cut, and 100 is the new 'Z'.
    ASSERT_TRUE(log->read_frag_data(*c, buf, 99, n));
    EXPECT_EQ(std::string(buf, n), "cZ");
}

// The part size a multi-part download was cut by is stored when the sub-journal is made, so a
// restart cuts what is still missing into pieces as large, not into the shortest default.
TEST_F(SubLog, APartSizeGivenAtTheStartCutsTheGapsAfterARestart) {
    // Four parts of 1,000,000 bytes, of which only the third gets no record at all and so has to
    // be found as a gap.
    const std::int64_t size = 4000000;
    const std::int64_t part = 1000000;
    {
        auto log = KT_TransLogCp::kept(name("j"), entry(u"big.bin", size, KT_FD_SZ_EXACT), true,
                                       KT_TRANS_BINARY, KT_TRANS_BINARY, part);
        ASSERT_TRUE(log && log->valid());
        ASSERT_TRUE(log->init_frags(false));
        // The first piece got 1000 bytes, the third none, the second and fourth are whole.
        KT_FileFrag a{.start = 0, .end = part, .pos = 0};
        KT_FileFrag b{.start = part, .end = 2 * part, .pos = part};
        KT_FileFrag d{.start = 3 * part, .end = size, .pos = 3 * part};
        ASSERT_TRUE(log->write_frag_data(a, std::string(1000, 'a').data(), 1000));
        ASSERT_TRUE(log->write_frag_data(b, std::string(part, 'b').data(), part));
        ASSERT_TRUE(log->write_frag_data(d, std::string(part, 'd').data(), part));
    }
    // The part size is not passed again, so the value compared on the next line can only come from
    // the file.
    auto log = back("j");
    EXPECT_EQ(log->part_size(), part);
    // What is handed out: the first piece from its position, then the gap whole.
    std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
    for (;;) {
        KT_FileFrag* f = nullptr;
        // next succeeds with a null pointer when nothing is left to hand out, so the end of the
        // list has to be told apart from a failure.
        ASSERT_TRUE(log->frags().next(f, log->part_size()));
        if (!f) break;
        pieces.emplace_back(f->pos, f->end);
        // Marking the piece as being transferred keeps next from offering it again; without this
        // the loop would not end.
        f->state = KT_FRAG_TRANS;
    }
    // The first piece goes on at 1000 inside its old range. The gap from 2,000,000 to 3,000,000 is
    // exactly one part long, so it comes out undivided.
    const std::vector<std::pair<std::int64_t, std::int64_t>> want = {{1000, part},
                                                                     {2 * part, 3 * part}};
    EXPECT_EQ(pieces, want);
}

TEST_F(SubLog, DamagedFilesAreNotRestored) {
    {
        auto log = make("j", false, 10);
        ASSERT_TRUE(log->store_data(0, "0123456789", 10));
    }
    // One good file is the base of the variants below, which differ from it in a single respect
    // each, so a refusal can be traced to that change.
    const std::string good = read("j");
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string uncommitted = good;
    // A type byte of 0 marks a head whose body was never committed; 1 is what a finished journal
    // carries, and 2 is another type.
    uncommitted[KT_TransLogHead::kTypePos] = 0;
    std::string other_type = good;
    other_type[KT_TransLogHead::kTypePos] = 2;
    std::string bad_magic = good;
    bad_magic[2] = 'Y';
    const Case cases[] = {
        {"empty", std::string()},
        {"head cut", good.substr(0, 40)},
        {"body cut", good.substr(0, static_cast<std::size_t>(kHead) + 20)},
        {"uncommitted", uncommitted},
        {"another type", other_type},
        {"magic", bad_magic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("d", c.bytes);
        KT_TransLogCp log(nullptr, name("d"));
        // The object is checked after the refusal too: a failed restore must not leave it looking
        // valid.
        EXPECT_FALSE(log.restore());
        EXPECT_FALSE(log.valid());
    }
    // The link leads to the undamaged journal, so the link itself is the only possible reason for
    // the refusal.
    std::filesystem::create_symlink(dir_.str("j"), dir_.str("link"));
    KT_TransLogCp through_link(nullptr, name("link"));
    EXPECT_FALSE(through_link.restore()) << "never through a link";
}

TEST_F(SubLog, ProgressFollowsTheState) {
    // stored and position are set apart on purpose in some rows, so that a report shows which of
    // the two it was computed from.
    struct Case {
        const char* what;
        std::int64_t size;
        std::uint16_t size_flags;
        KT_TransLogCp::State state;
        std::int64_t stored;
        std::int64_t position;
        std::int32_t percent;
        std::int64_t count;
    };
    // Receiving counts the stored bytes: 500 of 1000 gives 50 and the position 7 is ignored.
    // Sending counts the position and adds 101: 500 of 1000 gives 50 + 101 = 151, and the full
    // size gives 201. A size of 0 or one not known gives no percentage, which also avoids dividing
    // by zero.
    const Case cases[] = {
        {"receiving half", 1000, KT_FD_SZ_EXACT, KT_TransLogCp::kReceiving, 500, 7, 50, 500},
        {"receiving size 0", 0, KT_FD_SZ_EXACT, KT_TransLogCp::kReceiving, 0, 0,
         KT_TransLogCp::kProgUnknown, 0},
        {"receiving, size unknown", 1000, 0, KT_TransLogCp::kReceiving, 10, 10,
         KT_TransLogCp::kProgUnknown, 10},
        {"sending half", 1000, KT_FD_SZ_EXACT, KT_TransLogCp::kSending, 0, 500, 151, 500},
        {"sending, estimated size", 1000, KT_FD_SZ_ESTIMATED, KT_TransLogCp::kSending, 0, 1000,
         201, 1000},
        {"new", 1000, KT_FD_SZ_EXACT, KT_TransLogCp::kNew, 0, 3, KT_TransLogCp::kProgUnknown, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress owner;
        auto log = std::make_unique<KT_TransLogCp>(&owner, u"src", entry(u"f", c.size, c.size_flags),
                                                   path({u"/", u"f"}), path({u"/", u"g"}));
        ASSERT_TRUE(log->set_file_name(name("p")));
        log->set_mode_flags(true, KT_TRANS_BINARY, false, KT_TRANS_BINARY);
        ASSERT_TRUE(log->create());
        ASSERT_TRUE(log->set_state(c.state));
        const auto stored = static_cast<std::size_t>(c.stored);
        // Rows with nothing stored skip the call, so their journal is left as create and set_state
        // made it.
        if (stored) {
            ASSERT_TRUE(log->store_data(0, std::string(stored, 'x').data(), stored));
        }
        // Setting up the journal may already have sent reports. Dropping them lets the count below
        // cover the one call to progress alone.
        owner.seen.clear();
        log->progress(c.position);
        ASSERT_EQ(owner.seen.size(), 1u);
        EXPECT_TRUE(std::get<0>(owner.seen[0]) == path({u"/", u"f"}));
        EXPECT_EQ(std::get<1>(owner.seen[0]), c.percent);
        EXPECT_EQ(std::get<2>(owner.seen[0]), c.count);
    }
    // Completion reports at once, with the size as the count.
    Progress owner;
    auto log = make("c", false, 4242, &owner);
    ASSERT_TRUE(log->set_state(KT_TransLogCp::kComplete));
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(std::get<1>(owner.seen.back()), KT_TransLogCp::kProgDone);
    EXPECT_EQ(std::get<2>(owner.seen.back()), 4242);
    EXPECT_EQ(std::get<3>(owner.seen.back()), 4242);
}

TEST_F(SubLog, SizeOfAMultiPartJournalIsTheSourceSize) {
    auto log = make("j", true, 9000);
    KT_FileFrag f{.start = 0, .end = 100, .pos = 0};
    ASSERT_TRUE(log->write_frag_data(f, "x", 1));
    // One byte has been stored, in a block with room for 100, yet the size is that of the source:
    // neither the stored amount nor the length of the journal file would be right here.
    EXPECT_EQ(log->size(), 9000);
    EXPECT_TRUE(log->size_known(0));
    EXPECT_FALSE(log->size_known(6)) << "compare";
    EXPECT_TRUE(log->can_check_size(KT_TRANS_BINARY, 0));
    // An ASCII transfer may convert line ends and so change the length, which makes a comparison
    // of sizes meaningless.
    EXPECT_FALSE(log->can_check_size(KT_TRANS_ASCII, 0));
}

TEST_F(SubLog, ExtractMovesTheDataIntoTheDestination) {
    // 3 MiB, or 3,145,728 bytes, so the third fragment below is longer than the other two.
    const std::string content = random_bytes(3u << 20, 5);
    const auto size = static_cast<std::int64_t>(content.size());
    // Single-stream, from the start and from an offset into a file that holds the head.
    {
        auto log = make("single", false, size);
        ASSERT_TRUE(log->store_data(0, content.data(), content.size()));
        // With an offset the file already holds that many bytes and only the rest is to be added.
        // Starting again from 0, or writing at the wrong place, would spoil the comparison with
        // the whole content.
        for (const std::int64_t from : {std::int64_t{0}, std::int64_t{1234567}}) {
            write("out", content.substr(0, static_cast<std::size_t>(from)));
            // Opened without O_TRUNC, as the head written just before has to stay.
            const int fd = ::open(dir_.str("out").c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_TRUE(log->extract_frags(fd, from, nullptr));
            ::close(fd);
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary
            // data.
            EXPECT_TRUE(read("out") == content) << from;
        }
    }
    // Multi-part, the blocks stored in another order than the file's.
    auto log = make("multi", true, size);
    // The fragments a new multi-part journal starts with are replaced by three fixed ranges, so
    // the order of their blocks can be chosen below.
    log->frags().clear();
    ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 0, 1000000));
    ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 1000000, 2000000));
    ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 2000000, size));
    // The block for the end of the file is stored first. Extraction therefore has to follow the
    // offsets in the fragment list, not the order in the journal.
    for (const std::int64_t start : {2000000, 0, 1000000}) {
        KT_FileFrag* f = nullptr;
        ASSERT_TRUE(log->frags().find_at(start, f));
        ASSERT_TRUE(log->write_frag_data(*f, content.data() + start,
                                         static_cast<std::size_t>(f->end - f->start)));
    }
    const int fd = open_out("joined");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(log->extract_frags(fd, 0, nullptr));
    ::close(fd);
    EXPECT_TRUE(read("joined") == content);

    // A fragment that is not complete stops the move.
    auto part = make("part", true, 2000);
    KT_FileFrag* f = nullptr;
    ASSERT_TRUE(part->frags().find_at(0, f));
    ASSERT_TRUE(part->write_frag_data(*f, "abc", 3));
    const int fd2 = open_out("partial");
    EXPECT_FALSE(part->extract_frags(fd2, 0, nullptr));
    ::close(fd2);
}

TEST_F(SubLog, StoreFileTakesALocalSourceWhole) {
    const std::string content = random_bytes(200000, 3);
    write("src", content);
    auto log = make("j", false, static_cast<std::int64_t>(content.size()));
    // Earlier data are there first, to show that store_file replaces them and does not write
    // behind them.
    ASSERT_TRUE(log->store_data(0, "stale bytes", 11));
    const int fd = ::open(dir_.str("src").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(log->store_file(fd, nullptr));
    ::close(fd);
    EXPECT_EQ(log->stored(), static_cast<std::int64_t>(content.size()));
    auto again = back("j");
    EXPECT_EQ(again->size(), static_cast<std::int64_t>(content.size()));
    // The data area is compared up to the end of the file, so bytes left over behind the content
    // would be noticed as well.
    EXPECT_TRUE(read("j").substr(static_cast<std::size_t>(again->data_offset())) == content);
    auto multi = make("m", true, 10);
    const int fd2 = ::open(dir_.str("src").c_str(), O_RDONLY | O_CLOEXEC);
    // One plain run of bytes has no fragment records to go with it, so a multi-part journal
    // refuses it and leaves the descriptor to the caller.
    EXPECT_FALSE(multi->store_file(fd2, nullptr)) << "single-stream only";
    ::close(fd2);
}

TEST_F(SubLog, ComparisonsOfTheKeptData) {
    const std::string content = random_bytes(10000, 4);
    auto log = make("j", false, static_cast<std::int64_t>(content.size()));
    ASSERT_TRUE(log->store_data(0, content.data(), content.size()));
    std::string flipped = content;
    flipped[9000] = static_cast<char>(flipped[9000] ^ 1);
    struct Case {
        const char* what;
        std::string file;
        bool equal;
    };
    // In the last two rows one side is the beginning of the other, so the comparison must also
    // notice where either of them ends.
    const Case cases[] = {
        {"same", content, true},
        {"one byte", flipped, false},
        {"longer", content + "x", false},
        {"shorter", content.substr(0, 9999), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("other", c.file);
        const int fd = ::open(dir_.str("other").c_str(), O_RDONLY | O_CLOEXEC);
        KT_FileComparator cmp(KT_CMP_EXACT);
        // The return value says only that the comparison could be carried out; the verdict is in
        // the comparator, which is new for each row. Different contents still return true.
        ASSERT_TRUE(log->compare_data(fd, cmp, nullptr));
        ::close(fd);
        EXPECT_EQ(cmp.equal(), c.equal);
    }
    // Received bytes against the kept ones; kept bytes nobody received are a difference.
    KT_FileComparator fed(KT_CMP_EXACT);
    // Half of the kept bytes have been matched, so at this point there is no difference yet.
    ASSERT_TRUE(log->feed_comparator(fed, 0, content.data(), 5000));
    EXPECT_TRUE(fed.equal());
    // A call without bytes marks the end of what was received. The kept bytes from 5000 on then
    // have no counterpart, and the verdict turns to different.
    ASSERT_TRUE(log->feed_comparator(fed, 5000, nullptr, 0));
    EXPECT_FALSE(fed.equal());
}

TEST_F(SubLog, ContentConditions) {
    // "needle" spans the first two chunks of 4,095 bytes.
    std::string data(9000, '.');
    // Position 4092 puts "nee" at the end of the first chunk and "dle" at the start of the second,
    // so a scan that looks at each chunk alone would miss the word.
    data.replace(4092, 6, "needle");
    auto log = make("j", false, static_cast<std::int64_t>(data.size()));
    ASSERT_TRUE(log->store_data(0, data.data(), data.size()));
    // Element 0 says what the content must contain and element 1 what it must not; an empty text
    // sets no condition.
    const auto filter = [](const char16_t* include, const char16_t* exclude) {
        KT_FileFilter f;
        f.elem(0).set_intrpr(KT_FF_INCLUDE);
        (void)f.elem(0).set_str_cont(include);
        f.elem(1).set_intrpr(KT_FF_EXCLUDE);
        (void)f.elem(1).set_str_cont(exclude);
        return f;
    };
    struct Case {
        const char16_t* include;
        const char16_t* exclude;
        bool passes;
    };
    const Case cases[] = {
        {u"", u"", true},
        {u"needle", u"", true},
        {u"thread", u"", false},
        {u"", u"needle", false},
        {u"", u"thread", true},
        {u"needle", u"needle", false},
        {u"thread", u"thread", false},  // stops at the first condition that fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.include, c.include + std::char_traits<char16_t>::length(c.include)));
        // Starts as the opposite of the expected answer, so a call that does not set it cannot
        // pass by chance.
        bool passes = !c.passes;
        ASSERT_TRUE(log->match_content(filter(c.include, c.exclude), passes, nullptr));
        EXPECT_EQ(passes, c.passes);
    }
    // Without conditions nothing is read: a sub-journal whose file is gone passes.
    log->close_data();
    std::filesystem::remove(dir_.str("j"));
    bool passes = false;
    EXPECT_TRUE(log->match_content(filter(u"", u""), passes, nullptr));
    EXPECT_TRUE(passes);
    // With a condition the file has to be opened. That it cannot be read is reported as a failure
    // of the call, which is not the same as a content that does not match.
    EXPECT_FALSE(log->match_content(filter(u"needle", u""), passes, nullptr));

    // Data not kept: the source file is read.
    write("source", data);
    auto local = KT_TransLogCp::local(name("source"), KT_FileDataExt());
    ASSERT_TRUE(local->match_content(filter(u"", u"needle"), passes, nullptr));
    EXPECT_FALSE(passes);
    // A fragment not yet complete cannot be scanned.
    auto multi = make("m", true, 100);
    KT_FileFrag* f = nullptr;
    ASSERT_TRUE(multi->frags().find_at(0, f));
    ASSERT_TRUE(multi->write_frag_data(*f, "needle", 6));
    // The word is already in the six bytes present, but with 94 of 100 missing no answer may be
    // given, not even a positive one.
    EXPECT_FALSE(multi->match_content(filter(u"needle", u""), passes, nullptr));
    // 6 + 94 = 100 completes the fragment, and the same question now gets an answer.
    ASSERT_TRUE(multi->write_frag_data(*f, std::string(94, '.').data(), 94));
    ASSERT_TRUE(multi->match_content(filter(u"needle", u""), passes, nullptr));
    EXPECT_TRUE(passes);
}

TEST_F(SubLog, ALocalJournalWritesThroughWithoutAFileOfItsOwn) {
    write("dest", "12345");
    auto log = KT_TransLogCp::local(name("dest"), KT_FileDataExt());
    // The size is taken from the file itself, as the entry passed in is empty. There is no head or
    // body, so the data begin at offset 0.
    EXPECT_EQ(log->size(), 5);
    EXPECT_EQ(log->data_offset(), 0);
    ASSERT_TRUE(log->set_size(2));
    ASSERT_TRUE(log->store_data(2, "ab", 2));
    ASSERT_TRUE(log->flush());
    // The state is held without being written: had the change gone to the file, the text read next
    // would not be the plain "12ab".
    ASSERT_TRUE(log->set_state(KT_TransLogCp::kSending));
    EXPECT_EQ(read("dest"), "12ab");
}

}  // namespace sublog_test
namespace sublog_test {

// The period of 251 does not divide the part size of 1,000, so each part starts with another
// value: offset 1000 with 247 and offset 2000 with 243. A part put in the wrong place is noticed.
std::string pattern(std::size_t n) {
    std::string p(n, '\0');
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<char>(i % 251);
    return p;
}

// Sub-journals written before a data area could be a file of its own (tests/data/transfer/
// subjournal-v1, one single-stream with 120 of 300 bytes, one in parts of 1,000 bytes with the
// first part whole, the last half there and the middle one missing) read back and go on.
TEST_F(SubLog, SubJournalsOfTheOldFormReadBackAndGoOn) {
    const std::string fixtures = std::string(KT_TEST_DATA) + "/transfer/subjournal-v1/";
    const std::string want = pattern(3000);
    {
        // Worked on as a copy, because the test goes on writing into the journal and the stored
        // fixture must stay as it is.
        std::filesystem::copy_file(fixtures + "single.sub", dir_.str("single"));
        auto log = back("single");
        EXPECT_FALSE(log->data_apart());
        EXPECT_TRUE(log->data_present());
        EXPECT_EQ(log->state(), KT_TransLogCp::kReceiving);
        EXPECT_EQ(log->link_id(), 3u);
        EXPECT_EQ(log->src().name(), KT_String(u"old.bin"));
        EXPECT_EQ(log->stored(), 120);
        EXPECT_EQ(log->file(), name("single"));
        // The data lie inside the journal, so there is no separate data file to name, and the
        // answer is empty rather than the journal's own name.
        EXPECT_TRUE(KT_TransLogCp::data_file_of(name("single")).empty());
        // Goes on exactly at the 120 bytes stored. The 180 added complete the 300, and the
        // extraction then covers old and new bytes together.
        ASSERT_TRUE(log->store_data(120, want.data() + 120, 180));
        const int fd = open_out("single.out");
        ASSERT_TRUE(log->extract_frags(fd, 0, nullptr));
        ::close(fd);
        EXPECT_TRUE(read("single.out") == want.substr(0, 300));
    }
    std::filesystem::copy_file(fixtures + "multi.sub", dir_.str("multi"));
    auto log = back("multi");
    EXPECT_FALSE(log->data_apart());
    EXPECT_EQ(log->part_size(), 1000);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> got;
    for (KT_FileFrag* f : log->frags().frags()) got.emplace_back(f->start, f->end, f->pos);
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> parts = {
        {0, 1000, 1000}, {1000, 2000, 1000}, {2000, 3000, 2500}};
    EXPECT_EQ(got, parts);
    // 1000 is both the end of the first part and the start of the second. Ends do not belong to
    // their range, so the second one must be found.
    for (const std::int64_t at : {std::int64_t{1000}, std::int64_t{2500}}) {
        KT_FileFrag* f = nullptr;
        ASSERT_TRUE(log->frags().find_at(at, f));
        // What is missing runs from the position to the end: 1,000 bytes for the middle part and
        // 500 for the last.
        const auto n = static_cast<std::size_t>(f->end - f->pos);
        ASSERT_TRUE(log->write_frag_data(*f, want.data() + f->pos, n));
    }
    const int fd = open_out("multi.out");
    ASSERT_TRUE(log->extract_frags(fd, 0, nullptr));
    ::close(fd);
    EXPECT_TRUE(read("multi.out") == want);
}

// Here the journal file holds only its body and, for several parts, their records, while the data
// go to a second file at the offsets they have in the finished file. The tests compare both files
// after each step, since bytes landing in the wrong one could still be read back correctly.
class SubLogApart : public SubLog {
protected:
    static constexpr const char* kData = ".tvx-00000000000000cd.part";
    // A new sub-journal in `leaf` whose data area is the (new, empty) file `data`.
    std::unique_ptr<KT_TransLogCp> make_apart(const std::string& leaf, const std::string& data,
                                              bool multi, std::int64_t size) {
        // The data file is created first because kept receives only its name; an earlier file of
        // that name is emptied.
        write(data, "");
        auto log = KT_TransLogCp::kept(name(leaf), entry(u"big.bin", size, KT_FD_SZ_EXACT), multi,
                                       KT_TRANS_BINARY, KT_TRANS_BINARY, 0, name(data));
        EXPECT_TRUE(log && log->valid());
        return log;
    }
};

TEST_F(SubLogApart, SingleStreamBytesLieAtTheirOffsetsInTheDataFile) {
    const std::string want = pattern(5000);
    // The lambda lets the journal go out of scope while its file size is kept. Inside it EXPECT is
    // used, as ASSERT is not possible in a function that returns a value.
    const std::int64_t body = [&] {
        auto log = make_apart("j", ".tvx-00000000000000ab.part", false, 5000);
        EXPECT_TRUE(log->data_apart());
        EXPECT_EQ(log->data_offset(), 0);
        EXPECT_EQ(log->file(), name(".tvx-00000000000000ab.part"));
        EXPECT_TRUE(log->store_data(0, want.data(), 2000));
        EXPECT_TRUE(log->flush());
        return static_cast<std::int64_t>(read("j").size());
    }();
    // The data file holds the bytes alone; the sub-journal only its body.
    EXPECT_TRUE(read(".tvx-00000000000000ab.part") == want.substr(0, 2000));
    // 2,000 bytes are stored by now, so a journal file below 1,000 cannot contain them.
    EXPECT_LT(body, 1000);
    // Both transfer modes are binary in this fixture, so kDstAscii is missing from the mode byte.
    EXPECT_EQ(read("j")[kHead + 1], KT_TransLogCp::kKeepsData | KT_TransLogCp::kDataApart);
    // Answered from the journal's file name alone, without restoring an object first.
    EXPECT_EQ(KT_TransLogCp::data_file_of(name("j")), name(".tvx-00000000000000ab.part"));

    // Read back, it goes on where it stopped; a smaller stored length cuts the data file.
    auto log = back("j");
    EXPECT_TRUE(log->data_apart());
    EXPECT_TRUE(log->data_present());
    EXPECT_EQ(log->stored(), 2000);
    ASSERT_TRUE(log->store_data(2000, want.data() + 2000, 3000));
    ASSERT_TRUE(log->flush());
    EXPECT_TRUE(read(".tvx-00000000000000ab.part") == want);
    EXPECT_EQ(static_cast<std::int64_t>(read("j").size()), body) << "the data stay out of it";
    std::size_t n = 4;
    char buf[4] = {};
    ASSERT_TRUE(log->read_stored_data(4996, buf, n));
    EXPECT_EQ(std::string(buf, n), want.substr(4996));
    // The length kept in the journal and the real end of the data file must shrink together;
    // otherwise bytes beyond the 100 would remain in the file.
    ASSERT_TRUE(log->set_size(100));
    EXPECT_TRUE(read(".tvx-00000000000000ab.part") == want.substr(0, 100));

    // Without its data file the sub-journal still reads, but says its data are gone.
    log.reset();
    std::filesystem::remove(dir_.str(".tvx-00000000000000ab.part"));
    auto gone = back("j");
    // Restoring still succeeds, so a caller has to ask data_present before going on. Storing more
    // bytes fails, as the first 100 are no longer there to be continued.
    EXPECT_FALSE(gone->data_present());
    EXPECT_FALSE(gone->store_data(100, "x", 1));
}

TEST_F(SubLogApart, FragmentsAreWrittenInPlaceAndOnlyTheirRecordsKept) {
    const std::string want = pattern(3000);
    std::int64_t body = 0;
    {
        auto log = make_apart("j", kData, true, 3000);
        // Measured before the first fragment is written, so the later growth consists of records
        // alone.
        body = static_cast<std::int64_t>(read("j").size());
        log->frags().clear();
        for (const std::int64_t at : {0, 1000, 2000})
            ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, at, at + 1000));
        // In another order than the file's, the last one cut short.
        for (const auto& [at, n] : {std::pair<std::int64_t, std::size_t>{2000, 1000},
                                    {0, 1000}, {1000, 400}}) {
            KT_FileFrag* f = nullptr;
            ASSERT_TRUE(log->frags().find_at(at, f));
            // Each write begins at the start of its fragment. The middle one gets 400 of its 1,000
            // bytes and so stays at position 1400.
            ASSERT_TRUE(log->write_frag_data(*f, want.data() + at, n));
        }
    }
    // Three records of 32 bytes are 96 bytes. The room that a fragment takes up inside an ordinary
    // journal is not reserved here.
    EXPECT_EQ(static_cast<std::int64_t>(read("j").size()), body + 3 * 32) << "records only";
    // The last part was written first and still lies at offset 2000: its place depends on the
    // offset, not on the order of arrival.
    EXPECT_EQ(read(kData).substr(2000), want.substr(2000));
    auto log = back("j");
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> got;
    for (KT_FileFrag* f : log->frags().frags()) got.emplace_back(f->start, f->end, f->pos);
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> parts = {
        {0, 1000, 1000}, {1000, 2000, 1400}, {2000, 3000, 3000}};
    EXPECT_EQ(got, parts);
    KT_FileFrag* f = nullptr;
    // 1400 is the recorded position of the middle fragment and lies inside its range, so this
    // finds the one to go on with.
    ASSERT_TRUE(log->frags().find_at(1400, f));
    std::size_t n = 400;
    std::string buf(400, '\0');
    // Offset 0 within the fragment is byte 1000 of the file, so the 400 bytes read are 1000 to
    // 1399.
    ASSERT_TRUE(log->read_frag_data(*f, buf.data(), 0, n));
    EXPECT_TRUE(buf.substr(0, n) == want.substr(1000, 400));
    // 1400 + 600 = 2000 closes the last gap, so the data file now equals the finished file without
    // any copying.
    ASSERT_TRUE(log->write_frag_data(*f, want.data() + 1400, 600));
    EXPECT_TRUE(read(kData) == want);
    // The data can be compared, and copied out where a rename cannot go.
    KT_FileComparator cmp(KT_CMP_EXACT);
    write("same", want);
    const int same = ::open(dir_.str("same").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(log->compare_data(same, cmp, nullptr));
    ::close(same);
    EXPECT_TRUE(cmp.equal());
    const int fd = open_out("copy");
    ASSERT_TRUE(log->extract_frags(fd, 0, nullptr));
    ::close(fd);
    EXPECT_TRUE(read("copy") == want);
}

// A sub-journal read from disk names its data file: one of another form is never written into.
TEST_F(SubLogApart, ADataFileOfAnotherFormIsRefusedOnReading) {
    for (const char* data : {"notes.txt", ".tvx-00000000000000cd.part"}) {
        SCOPED_TRACE(data);
        (void)make_apart("j", data, false, 10);
        KT_TransLogCp log(nullptr, name("j"));
        EXPECT_EQ(log.restore(), std::string(data) != "notes.txt");
        // The lookup by file name applies the same rule as restore, so a name that is refused
        // there is not returned here either.
        EXPECT_EQ(KT_TransLogCp::data_file_of(name("j")).empty(), std::string(data) == "notes.txt");
    }
}

// An upload's sub-journal whose data are the local source itself.
class SubLogDirect : public SubLog {
protected:
    std::unique_ptr<KT_TransLogCp> make_direct(const std::string& leaf, const std::string& src,
                                               std::int64_t size) {
        auto log = KT_TransLogCp::direct(name(leaf), entry(u"up.bin", size, KT_FD_SZ_EXACT),
                                         name(src));
        EXPECT_TRUE(log && log->valid());
        return log;
    }
    // The identity of the file `leaf` as it is now.
    KT_TransLogCp::SrcId id_of(const std::string& leaf) const {
        KT_TransLogCp::SrcId id;
        const int fd = ::open(dir_.str(leaf).c_str(), O_RDONLY | O_CLOEXEC);
        // Taken from the open descriptor, so the identity belongs to the file really opened, even
        // if the name is given to another one later.
        EXPECT_TRUE(KT_TransLogCp::SrcId::of_fd(fd, id));
        if (fd >= 0) ::close(fd);
        return id;
    }
    // What the sub-journal finds moved in the file `leaf` (opened for the check).
    std::string moved(const KT_TransLogCp& log, const std::string& leaf) const {
        const int fd = ::open(dir_.str(leaf).c_str(), O_RDONLY | O_CLOEXEC);
        const std::string why = KT_File::native(log.src_moved(fd));
        if (fd >= 0) ::close(fd);
        return why;
    }
    // Waits (a bounded while) until the file system's clock has moved past the change time of
    // the file `leaf`, so that a change made now shows in its times.
    void clock_past(const std::string& leaf) const {
        const KT_TransLogCp::SrcId was = id_of(leaf);
        // File times advance in steps, so two changes close together can carry the same change
        // time. The loop rewrites a probe file until its time differs from that of the leaf. The
        // probe stays in the directory, which matters to tests that count files.
        for (int i = 0; i < 10000; ++i) {
            write("probe", std::to_string(i));
            const KT_TransLogCp::SrcId now = id_of("probe");
            if (now.ctime_s != was.ctime_s || now.ctime_ns != was.ctime_ns) return;
        }
        ADD_FAILURE() << "the file system's clock did not move";
    }
};

TEST_F(SubLogDirect, TheSourceIsReadWhereItIsAndNeverWritten) {
    const std::string content = random_bytes(70000, 5);
    write("up.bin", content);
    // Taken before the journal exists, so the comparison at the end covers everything done to the
    // source in between.
    const KT_TransLogCp::SrcId id = id_of("up.bin");
    {
        auto log = make_direct("j", "up.bin", 70000);
        EXPECT_TRUE(log->src_direct());
        EXPECT_FALSE(log->keeps_data());
        EXPECT_FALSE(log->multi_frag());
        EXPECT_EQ(log->file(), name("up.bin"));
        EXPECT_EQ(log->data_offset(), 0);
        // A new journal knows the source's name but no identity until set_src_id records one.
        EXPECT_TRUE(log->src_id().none());
        ASSERT_TRUE(log->set_src_id(id));
        EXPECT_EQ(log->size(), 70000);
    }
    // The journal holds the head and the body only: nothing of the data.
    EXPECT_LT(std::filesystem::file_size(dir_.str("j")), 1024u);
    auto log = back("j");
    EXPECT_TRUE(log->src_direct());
    EXPECT_EQ(log->src_name(), name("up.bin"));
    EXPECT_TRUE(log->src_id() == id);
    EXPECT_EQ(log->size(), 70000);
    // The source is not reported as a data file, so code that looks for data files by this call
    // does not come upon the user's own file.
    EXPECT_TRUE(KT_TransLogCp::data_file_of(name("j")).empty());
    std::string got(70000, '\0');
    std::size_t n = got.size();
    ASSERT_TRUE(log->read_stored_data(0, got.data(), n));
    EXPECT_EQ(n, got.size());
    EXPECT_TRUE(got == content);
    // Nothing writes into the source.
    EXPECT_FALSE(log->store_data(0, "x", 1));
    EXPECT_FALSE(log->set_size(0));
    EXPECT_FALSE(log->store_file(0, nullptr));
    KT_FileFrag frag{.start = 0, .end = 10, .pos = 0};
    EXPECT_FALSE(log->write_frag_data(frag, "x", 1));
    // There is nothing of its own to bring to disk, so this counts as success and not as a
    // refusal.
    EXPECT_TRUE(log->sync_data(false));
    log->close_data();
    EXPECT_TRUE(read("up.bin") == content);
    // The identity includes the change time, so even a rewrite with the same bytes would show
    // here, which the comparison of the content cannot notice.
    EXPECT_TRUE(id_of("up.bin") == id);
}

// A sender reads no more than the recorded size and finds a source that changed in any way.
TEST_F(SubLogDirect, SendingEndsAtTheRecordedSizeAndFindsWhatMoved) {
    write("up.bin", std::string(1000, 'a'));
    auto log = make_direct("j", "up.bin", 1000);
    ASSERT_TRUE(log->set_src_id(id_of("up.bin")));
    // The answer is the smaller of what is asked for and what is left: 1000 of 4096 at the start,
    // 50 of the remaining 100 at 900, and 0 at the end.
    EXPECT_EQ(log->send_room(0, 4096), 1000u);
    EXPECT_EQ(log->send_room(900, 50), 50u);
    EXPECT_EQ(log->send_room(1000, 4096), 0u);
    EXPECT_EQ(moved(*log, "up.bin"), "");
    const int fd = ::open(dir_.str("up.bin").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(log->send_begins(fd).empty());
    EXPECT_TRUE(log->send_ends(1000, fd).empty());
    // One byte less than the recorded size is an error of its own, even though the file itself has
    // not moved.
    EXPECT_NE(KT_File::native(log->send_ends(999, fd)).find("could not be read whole"),
              std::string::npos);
    ::close(fd);

    // Longer.
    clock_past("up.bin");
    std::ofstream(dir_.str("up.bin"), std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(moved(*log, "up.bin"), "its length changed (1000, 1004 bytes)");
    // Rewritten in place at its length, its modification time set back: the change time tells.
    write("up.bin", std::string(1000, 'a'));
    // Records the rewritten file as the new reference, so the next change is measured against it
    // alone.
    ASSERT_TRUE(log->set_src_id(id_of("up.bin")));
    struct stat before {};
    ASSERT_EQ(::stat(dir_.str("up.bin").c_str(), &before), 0);
    clock_past("up.bin");
    write("up.bin", std::string(1000, 'b'));
    // Access and modification time are put back by utimensat. The change time cannot be set this
    // way and moves on with the call, so it is the only trace left.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.str("up.bin").c_str(), times, 0), 0);
    EXPECT_EQ(moved(*log, "up.bin"), "it was modified");
    const int again = ::open(dir_.str("up.bin").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(KT_File::native(log->send_begins(again)),
              "The source file " + dir_.str("up.bin") +
                  " changed before it was sent: it was modified.");
    ::close(again);
    // Replaced by another file of the same length and times.
    ASSERT_TRUE(log->set_src_id(id_of("up.bin")));
    write("other.bin", std::string(1000, 'b'));
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.str("other.bin").c_str(), times, 0), 0);
    // Both files exist up to this moment, so they have different inode numbers, and that is what
    // gives the replacement away.
    std::filesystem::rename(dir_.str("other.bin"), dir_.str("up.bin"));
    EXPECT_EQ(moved(*log, "up.bin"), "it was replaced by another file");
}

// A small upload's bare form writes nothing anywhere (no journal file, the source untouched), yet
// its state, flags and the source's identity hold in memory, and a sender is held to the recorded
// size and finds a source that moved, as with a journal file.
TEST_F(SubLogDirect, ABareFormWritesNothingAndStillGuardsTheSend) {
    const std::string content = random_bytes(5000, 9);
    write("up.bin", content);
    auto log = KT_TransLogCp::bare_direct(name("up.bin"), entry(u"up.bin", 5000, KT_FD_SZ_EXACT));
    ASSERT_TRUE(log && log->valid());
    EXPECT_TRUE(log->is_bare());
    EXPECT_TRUE(log->src_direct());
    EXPECT_FALSE(log->keeps_data());
    EXPECT_EQ(log->trans_flags(), 0);
    EXPECT_TRUE(log->file_name().empty());
    EXPECT_EQ(log->file(), name("up.bin"));
    // An empty source name gives an object that is not valid rather than a null pointer, so
    // callers have to check valid as well.
    EXPECT_FALSE(KT_TransLogCp::bare_direct(KT_String(), entry(u"up.bin", 1, KT_FD_SZ_EXACT))
                     ->valid());
    ASSERT_TRUE(log->set_state(KT_TransLogCp::kReceiving));
    ASSERT_TRUE(log->set_src_id(id_of("up.bin")));
    EXPECT_EQ(log->size(), 5000);
    ASSERT_TRUE(log->set_flags(0, KT_TransLogCp::kWritten));
    ASSERT_TRUE(log->set_state(KT_TransLogCp::kSending));
    EXPECT_EQ(log->trans_flags(), KT_TransLogCp::kWritten);
    EXPECT_EQ(log->state(), KT_TransLogCp::kSending);
    // A link to a temporary name only makes sense if it is still there after a restart, and
    // without a journal file there is nowhere to keep it.
    EXPECT_FALSE(log->set_link(1, KT_String(u"tvx-0000000000000001.tmp")));
    EXPECT_FALSE(log->store_data(0, "x", 1));
    std::string got(5000, '\0');
    std::size_t n = got.size();
    ASSERT_TRUE(log->read_stored_data(0, got.data(), n));
    EXPECT_EQ(n, got.size());
    EXPECT_TRUE(got == content);
    // 5000 - 4000 leaves 1,000 bytes, fewer than the 4,096 asked for; the limit works from memory
    // just as it does with a journal file.
    EXPECT_EQ(log->send_room(4000, 4096), 1000u);
    const int fd = ::open(dir_.str("up.bin").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(log->send_begins(fd).empty());
    EXPECT_TRUE(log->send_ends(5000, fd).empty());
    ::close(fd);
    clock_past("up.bin");
    std::ofstream(dir_.str("up.bin"), std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(moved(*log, "up.bin"), "its length changed (5000, 5004 bytes)");
    log->close_data();
    // The folder holds the source (rewritten above by the test alone) and the clock's probe.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        files += e.is_regular_file() ? 1 : 0;
    // The source and the probe left by clock_past; a journal file written by mistake would be the
    // third.
    EXPECT_EQ(files, 2u);
    EXPECT_TRUE(read("up.bin") == content + "more");
}

// A source that is another file than the one whose transfer began: what was requested and written
// of the first goes, so the transfer starts again from 0; the same file keeps it.
TEST_F(SubLogDirect, AnotherSourceThanTheOneBegunStartsTheTransferAgain) {
    write("up.bin", std::string(1000, 'a'));
    auto log = make_direct("j", "up.bin", 1000);
    ASSERT_TRUE(log->set_src_id(id_of("up.bin")));
    const std::uint8_t begun = KT_TransLogCp::kRequested | KT_TransLogCp::kWritten;
    ASSERT_TRUE(log->set_flags(0, begun));
    // Setting the same identity again, as a restart would do, keeps the progress flags.
    ASSERT_TRUE(log->set_src_id(id_of("up.bin")));
    EXPECT_EQ(log->trans_flags() & begun, begun);
    // Written over in place: it is the same directory entry, but length and times differ, and that
    // is enough to count as another source.
    write("up.bin", std::string(2000, 'c'));
    const KT_TransLogCp::SrcId now = id_of("up.bin");
    ASSERT_TRUE(log->set_src_id(now));
    EXPECT_EQ(log->trans_flags() & begun, 0);
    // The size follows the newly recorded identity and no longer the 1,000 bytes of the entry the
    // journal was made with.
    EXPECT_EQ(log->size(), 2000);
    log.reset();
    auto read_back = back("j");
    // Read from the file once more: if the flags were cleared in memory only, a restart would
    // continue in the middle of the new source.
    EXPECT_EQ(read_back->trans_flags() & begun, 0);
    EXPECT_TRUE(read_back->src_id() == now);
    EXPECT_EQ(read_back->size(), 2000);
}

// A sub-journal read from disk is outside input: a direct source must be named in full, and
// never together with data kept elsewhere.
TEST_F(SubLogDirect, ADirectSourceOfAnotherFormIsRefusedOnReading) {
    write("up.bin", "abc");
    (void)KT_TransLogCp::direct(name("j"), entry(u"up.bin", 3, KT_FD_SZ_EXACT),
                                KT_String(u"relative/up.bin"));
    KT_TransLogCp relative(nullptr, name("j"));
    // The journal was written with the relative name without complaint; the refusal comes when it
    // is read.
    EXPECT_FALSE(relative.restore());
    (void)make_direct("k", "up.bin", 3);
    KT_TransLogCp whole(nullptr, name("k"));
    // The untouched file is restored first, so the refusal further down can only come from the one
    // bit that is added.
    EXPECT_TRUE(whole.restore());
    // The mode byte of a direct sub-journal with "data kept here" added.
    std::string bytes = read("k");
    // The mode byte is the second byte of the body. With this bit it claims both that the source
    // is read directly and that the data are kept here, which cannot both be true.
    bytes[static_cast<std::size_t>(kHead) + 1] |= KT_TransLogCp::kKeepsData;
    write("k", bytes);
    KT_TransLogCp kept(nullptr, name("k"));
    EXPECT_FALSE(kept.restore());
}

// A bare sub-journal writes its data area and nothing else: state, flags and the stored length
// live in memory; the data area's descriptor handed over is the one written.
TEST_F(SubLog, ABareJournalWritesOnlyItsDataArea) {
    const std::string leaf = "0123456789abcdef.part";
    const int fd = open_out(leaf);
    ASSERT_GE(fd, 0);
    // The -1 stands for no finished length yet, so the journal starts as a transfer still to be
    // done and writes through the descriptor passed last.
    auto log = KT_TransLogCp::bare(name(leaf), entry(u"small.bin", 6, KT_FD_SZ_EXACT), -1, fd);
    ASSERT_TRUE(log && log->valid());
    EXPECT_TRUE(log->is_bare());
    EXPECT_TRUE(log->data_apart());
    EXPECT_FALSE(log->multi_frag());
    ASSERT_TRUE(log->set_state(KT_TransLogCp::kReceiving));
    ASSERT_TRUE(log->store_data(0, "abc", 3));
    ASSERT_TRUE(log->store_data(3, "def", 3));
    ASSERT_TRUE(log->set_flags(0, KT_TransLogCp::kWritten));
    ASSERT_TRUE(log->flush());
    EXPECT_EQ(log->size(), 6);
    EXPECT_EQ(read(leaf), "abcdef");
    // Refused for want of a journal file, in which the link would have to outlast this run.
    EXPECT_FALSE(log->set_link(1, KT_String(u"tvx-0000000000000001.tmp")));
    log->close_data();
    EXPECT_EQ(read(leaf), "abcdef");
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        files += e.is_regular_file() ? 1 : 0;
    // Only the data area itself is in the directory: neither the state nor the flags have left a
    // file.
    EXPECT_EQ(files, 1u);
    // One standing for a file placed by an earlier run: complete, the listed length.
    auto placed = KT_TransLogCp::bare(name("fedcba9876543210.part"),
                                      entry(u"small.bin", 6, KT_FD_SZ_EXACT), 6);
    EXPECT_EQ(placed->state(), KT_TransLogCp::kComplete);
    EXPECT_EQ(placed->size(), 6);
    EXPECT_FALSE(placed->data_present());
}

// A download that starts over (its answer's head sets the length to zero) leaves nothing of an
// earlier body in a bare data area, however that body was stored; a new empty area stays empty.
TEST_F(SubLog, ABareDataAreaStartedOverHoldsTheNewBodyAlone) {
    write("src.bin", "0123456789");
    const struct {
        const char* how;
        bool from_file;
    } cases[] = {{"stored from the answer", false}, {"copied from a file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case has a data area of its own, so what one leaves behind cannot help or disturb
        // the other.
        const std::string leaf = c.from_file ? "00000000000000f1.part" : "00000000000000f2.part";
        const int fd = open_out(leaf);
        ASSERT_GE(fd, 0);
        auto log =
            KT_TransLogCp::bare(name(leaf), entry(u"small.bin", 10, KT_FD_SZ_EXACT), -1, fd);
        // Starting over before anything was stored must work too, and must not leave a file with
        // bytes in it.
        ASSERT_TRUE(log && log->set_size(0));
        EXPECT_EQ(read(leaf), "");
        if (c.from_file) {
            const int in = ::open(dir_.str("src.bin").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(in, 0);
            EXPECT_TRUE(log->store_file(in, nullptr));
            ::close(in);
        } else {
            ASSERT_TRUE(log->store_data(0, "0123456789", 10));
        }
        ASSERT_TRUE(log->flush());
        EXPECT_EQ(read(leaf), "0123456789");
        // The second start: the ten bytes of the earlier body have to go from the file itself, not
        // just from the length held in memory.
        ASSERT_TRUE(log->set_size(0));
        EXPECT_EQ(read(leaf), "");
        // The new body is shorter on purpose: if the old one had not been cut, the file would read
        // "xy23456789".
        ASSERT_TRUE(log->store_data(0, "xy", 2));
        ASSERT_TRUE(log->flush());
        EXPECT_EQ(read(leaf), "xy");
        log->close_data();
    }
}

TEST(SubLogDataLeaf, TheBareNameFormIsExact) {
    EXPECT_EQ(KT_TransLogCp::bare_leaf(0xab), KT_String(u"00000000000000ab.part"));
    // Sixteen hexadecimal digits and the five characters of ".part" make 21; the largest number
    // needs no more and small ones are filled up with zeros.
    EXPECT_EQ(KT_TransLogCp::bare_leaf(~std::uint64_t{0}).length(), 21u);
    EXPECT_TRUE(KT_TransLogCp::is_bare_leaf(KT_TransLogCp::bare_leaf(~std::uint64_t{0})));
    // Each name breaks the form in some way: a prefix, something behind the ending, a capital
    // digit, one digit too few, another ending, or a path in place of digits. A loose check would
    // let one of them through.
    for (const char16_t* other :
         {u"", u".tvx-00000000000000ab.part", u"00000000000000ab.part2", u"00000000000000aB.part",
          u"0000000000000ab.part", u"00000000000000ab.tmp", u"../000000000000ab.part"})
        EXPECT_FALSE(KT_TransLogCp::is_bare_leaf(KT_String(other)))
            << KT_File::native(KT_String(other));
}

TEST(SubLogDataLeaf, TheHiddenNameFormIsExact) {
    EXPECT_EQ(KT_TransLogCp::data_leaf(0xab), KT_String(u".tvx-00000000000000ab.part"));
    // Made and checked with the largest number, so the two functions agree on names with all
    // sixteen digits in use.
    EXPECT_TRUE(KT_TransLogCp::is_data_leaf(KT_TransLogCp::data_leaf(~std::uint64_t{0})));
    // The bare form without the leading dot, and names that would lead into another directory,
    // must fail here: this check decides which file a journal read from disk may write into.
    for (const char16_t* other :
         {u"", u"tvx-00000000000000ab.part", u".tvx-00000000000000ab.part2",
          u".tvx-00000000000000aB.part", u".tvx-0000000000000ab.part", u".tvx-00000000000000ab.tmp",
          u"big.bin", u".tvx-../0000000000ab.part"})
        EXPECT_FALSE(KT_TransLogCp::is_data_leaf(KT_String(other))) << KT_File::native(KT_String(other));
}

}  // namespace sublog_test
