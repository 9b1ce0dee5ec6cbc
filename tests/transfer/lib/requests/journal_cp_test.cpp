// The copy journal and its copy records: the body and its in-place fields, the phases, the
// records' stored form (relative paths, fixed texts, equal keys), their operations, and the
// sub-journals they name (linked back, deleted only inside the journal folder).
#include <fcntl.h>
#include <unistd.h>

#include <limits>

#include "core/kt_speed.h"
#include "journal_fixture.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_types.h"
#include "req_fixture.h"
#include "requests/kt_trans_log_trans_cp.h"

namespace journal_cp_test {

using journal_test::JournalFolder;
using journal_test::path_of;
using journal_test::u32_at;

// The two data source types used here. Whether the source is local decides if an edited file has
// to be written back, so the tests on phases and on leftovers run the same operation with both
// types.
constexpr std::uint16_t kLocal = 1;
constexpr std::uint16_t kFtp = 2;

KT_FileManId man(std::uint16_t type, const char16_t* name) {
    return KT_FileManId(KT_DsId(type, name, u"", u""), 1);
}

// An empty list of files leaves a set that names the folder alone, which stands for every entry in
// it. The check is EXPECT and not ASSERT because a fatal assertion cannot be used in a function
// that returns a value.
KT_TransFileSet set_of(std::initializer_list<const char16_t*> dir,
                       std::initializer_list<const char16_t*> files) {
    KT_TransFileSet s;
    s.set_path(path_of(dir));
    for (const char16_t* f : files) EXPECT_TRUE(s.add(f));
    return s;
}

// The flag belongs to the key of a copy record: a file and a folder with the same names are two
// different entries.
KT_PathDefDir file(std::initializer_list<const char16_t*> names, bool dir = false) {
    return KT_PathDefDir(path_of(names), dir);
}

// The local computer's syntax as its data source has it: the data source's name is the prefix
// shown in front of its paths, and is never part of a local file name.
KT_PathMan named_local() {
    KT_PathMan rules;
    rules.set_dir_pre(KT_String(u"My Computer"));
    return rules;
}

// A local file's path as the journal may hold it: with or without the syntax's prefix.
struct LocalSyntax {
    const char* what;
    KT_PathMan rules;
    bool prefixed;
};
std::vector<LocalSyntax> local_syntaxes() {
    return {{"no name", KT_PathMan(), false},
            {"named, path without prefix", named_local(), false},
            {"named, path with prefix", named_local(), true}};
}

// The plain local name is split first and the prefix is put in afterwards, so both forms name the
// same file and differ in the prefix alone.
KT_PathDef local_def(const LocalSyntax& syntax, const KT_String& local) {
    KT_PathDef p;
    EXPECT_TRUE(syntax.rules.split_path(local, p));
    if (syntax.prefixed) {
        EXPECT_TRUE(p.set_dir_pre(syntax.rules));
    }
    return p;
}

class JournalCp : public JournalFolder {
protected:
    // These two are members and not free functions because they need make() and probe(). A test
    // calls each of them once per syntax, so a failure is reported together with the syntax it
    // belongs to.
    void changed_copies_are_seen(const LocalSyntax& syntax);
    void file_operations_on_the_fetched_file(const LocalSyntax& syntax);
    // Without arguments this is a plain download from an FTP source to the local computer. The
    // operation and the two ids are set before create(), so the journal file holds them from the
    // start and back() can read them.
    std::unique_ptr<KT_TransLogTransCp> make(std::uint32_t fileop = KT_FILEOP_NONE,
                                             std::uint16_t src_type = kFtp,
                                             std::uint16_t dst_type = kLocal) {
        KT_FileReqTransParamsCp params;
        // The replace operation uses this pair later on: it turns "an old line" into "an new
        // line".
        params.set_repl_srch(u"old");
        params.set_repl_new(u"new");
        auto log = std::make_unique<KT_TransLogTransCp>(
            next_name(), set_of({u"/", u"srv", u"logs"}, {u"access.log", u"old"}),
            set_of({u"/", u"home", u"u"}, {}), params);
        log->set_fileop(fileop);
        log->set_ids(man(src_type, u"src"), man(dst_type, u"dst"));
        EXPECT_TRUE(log->create());
        return log;
    }
    // Opens a second journal object on the same file, as a restart would. It is built from empty
    // sets and default parameters, so whatever it reports was read from the file by restore(). The
    // first object stays usable, which lets a test compare memory and file after every step.
    std::unique_ptr<KT_TransLogTransCp> back(const KT_TransLogTransCp& log) {
        auto b = std::make_unique<KT_TransLogTransCp>(log.file_name(), KT_TransFileSet(),
                                                      KT_TransFileSet(), KT_FileReqTransParamsCp());
        EXPECT_TRUE(b->restore());
        return b;
    }
    // Fills the key, the destination and the status, and leaves everything else at its default.
    // With the default kind the record belongs to the transfer phase, the one record() searches in
    // a journal that has not moved on.
    static KT_TransLogFileGrpFopCp probe(const KT_PathDefDir& src, const KT_PathDefDir& dst,
                                         std::uint8_t status, std::uint8_t kind = 0) {
        KT_TransLogFileGrpFopCp p(kind);
        p.path_src = src;
        p.path_dst = dst;
        p.status = status;
        return p;
    }
    // Both paths lie directly below the sets that make() uses, so their records are stored in the
    // relative form.
    const KT_PathDefDir in_src = file({u"/", u"srv", u"logs", u"access.log"});
    const KT_PathDefDir in_dst = file({u"/", u"home", u"u", u"access.log"});
};

TEST_F(JournalCp, TheBodyReadsBack) {
    auto log = make(KT_FILEOP_COMPARE);
    // Set after create(), so reading it back shows that the field was rewritten in the existing
    // body.
    ASSERT_TRUE(log->set_tm_last_cp(KT_Time(1700000000)));
    auto r = back(*log);
    EXPECT_EQ(r->fileop(), KT_FILEOP_COMPARE);
    EXPECT_TRUE(r->id_man_src() == man(kFtp, u"src"));
    EXPECT_TRUE(r->id_man_dst() == man(kLocal, u"dst"));
    EXPECT_TRUE(r->set_src() == log->set_src());
    EXPECT_TRUE(r->set_dst() == log->set_dst());
    EXPECT_EQ(r->phase(), 0);
    EXPECT_EQ(r->tm_last_cp().impl(), 1700000000);
    EXPECT_EQ(r->params().repl_srch(), KT_String(u"old"));
}

// A top-level copy reads back when its source names entries, or names a folder alone (every
// entry of it, the source "folder/*" of a download); one that names neither is refused.
TEST_F(JournalCp, ATopLevelCopyReadsBackWhenItsSourceNamesEntriesOrAFolder) {
    struct Case {
        const char* what;
        KT_TransFileSet src;
        bool reads;
    };
    const Case cases[] = {
        {"names in a folder", set_of({u"/", u"srv"}, {u"access.log"}), true},
        {"every entry of a folder", set_of({u"/", u"srv", u"logs"}, {}), true},
        {"neither names nor a folder", KT_TransFileSet(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third journal is written without complaint, and the refusal comes from restore(). A
        // caller therefore learns of a source that names nothing when the journal is read and not
        // when it is created.
        KT_TransLogTransCp written(next_name(), c.src, set_of({u"/", u"home"}, {}),
                                   KT_FileReqTransParamsCp());
        ASSERT_TRUE(written.create());
        KT_TransLogTransCp again(written.file_name(), KT_TransFileSet(), KT_TransFileSet(),
                                 KT_FileReqTransParamsCp());
        EXPECT_EQ(again.restore(), c.reads);
        if (c.reads) {
            EXPECT_TRUE(again.set_src() == c.src);
        }
    }
}

TEST_F(JournalCp, PhasesGoStraightToDoneOrThroughWaitAndWriteBack) {
    struct Case {
        const char* what;
        std::uint32_t fileop;
        std::uint16_t src_type;
        std::vector<std::uint8_t> phases;
    };
    // A new journal starts in phase 0. Editing or replacing in a remote file passes through 1 and
    // 2, because the changed copy has to go back to its source. With a local source, or an
    // operation that sends nothing back, the first step leads from 0 straight to 3.
    const Case cases[] = {
        {"copy", KT_FILEOP_NONE, kFtp, {3}},
        {"compare", KT_FILEOP_COMPARE, kFtp, {3}},
        {"remote edit", KT_FILEOP_EDIT, kFtp, {1, 2, 3}},
        {"remote replace", KT_FILEOP_REPLACE, kFtp, {1, 2, 3}},
        {"local edit", KT_FILEOP_EDIT, kLocal, {3}},
        {"find without content conditions", KT_FILEOP_FIND, kFtp, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = make(c.fileop, c.src_type, kLocal);
        for (const std::uint8_t p : c.phases) {
            ASSERT_TRUE(log->next_phase());
            EXPECT_EQ(log->phase(), p);
            // The phase is read from the file after every step and not just from memory, since a
            // request that is resumed continues in the stored phase.
            EXPECT_EQ(back(*log)->phase(), p) << "rewritten in place";
        }
        // In phase 3 next_phase() returns false and leaves the stored value alone, so a caller can
        // step on until it fails.
        EXPECT_FALSE(log->next_phase()) << "nothing after done";
        EXPECT_EQ(back(*log)->phase(), 3);
    }
}

TEST_F(JournalCp, SidesAndAnswersFollowThePhase) {
    auto log = make(KT_FILEOP_EDIT);
    EXPECT_FALSE(log->forced_exec(KT_LOG_ASK_OVERWRITE));
    // Two steps, 0 to 1 and 1 to 2, bring a remote edit to its write-back phase.
    ASSERT_TRUE(log->next_phase());
    ASSERT_TRUE(log->next_phase());
    ASSERT_EQ(log->phase(), KT_TransLogTransCp::kWriteBack);
    // While writing back, the local folder is the source and the remote folder the destination, so
    // path_src() and path_dst() change places. Code that needs the side the request began with has
    // to use path_src_const(), which stays at /srv/logs.
    EXPECT_TRUE(log->path_src() == path_of({u"/", u"home", u"u"}));
    EXPECT_TRUE(log->path_dst() == path_of({u"/", u"srv", u"logs"}));
    EXPECT_TRUE(log->path_src_const() == path_of({u"/", u"srv", u"logs"}));
    // Writing back has to replace the file that was fetched, so the overwrite question counts as
    // answered in this phase. Deleting gets no such leave, and before the write-back neither did
    // overwriting.
    EXPECT_TRUE(log->forced_exec(KT_LOG_ASK_OVERWRITE));
    EXPECT_FALSE(log->forced_exec(KT_LOG_ASK_DELETE));
    EXPECT_FALSE(log->can_conv_dst());
}

TEST_F(JournalCp, OperationTables) {
    struct Case {
        std::uint32_t fileop;
        std::uint8_t cmp_method;
        std::uint32_t cmp_type;
        std::uint16_t lock_auto;
        bool overwrite_exp;
    };
    // The compare method is a pair of bits: 8 ignores case, 16 ignores spaces, and 24 is both. The
    // first row carries 24 with no operation and still gives type 0, so the method has no effect
    // outside a compare.
    const Case cases[] = {
        {KT_FILEOP_NONE, 24, 0, 1, false},
        {KT_FILEOP_COMPARE, 0, KT_CMP_EXACT, 512, false},
        {KT_FILEOP_COMPARE, 8, KT_CMP_NOCASE, 512, false},
        {KT_FILEOP_COMPARE, 16, KT_CMP_NOSPACE, 512, false},
        {KT_FILEOP_COMPARE, 24, KT_CMP_NOSPACE_NOCASE, 512, false},
        {KT_FILEOP_EDIT, 0, 0, 16, false},
        {KT_FILEOP_REPLACE, 0, 0, 256, true},
        {KT_FILEOP_UPPER_CASE, 0, 0, 0, true},
        {KT_FILEOP_UPDATE_DEF, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileop);
        KT_FileReqTransParamsCp params;
        params.set_cmp_method(c.cmp_method);
        // This journal is never created on disk. The three values come from the parameters and the
        // operation in memory.
        KT_TransLogTransCp log(next_name(), set_of({u"/"}, {u"a"}), KT_TransFileSet(), params);
        log.set_fileop(c.fileop);
        EXPECT_EQ(log.cmp_type(), c.cmp_type);
        EXPECT_EQ(log.lock_auto(), c.lock_auto);
        EXPECT_EQ(log.overwrite_exp(), c.overwrite_exp);
    }
}

TEST_F(JournalCp, RecordsStoreRelativePathsWhereTheyCan) {
    struct Case {
        const char* what;
        KT_PathDefDir src;
        KT_PathDefDir dst;
        std::uint8_t flags;
    };
    // Bit 1 of the flags says that the source path is stored relative to its set and bit 2 says
    // the same of the destination, so 3 means both. /srv/logs/x/y.log can be stored as x/y.log,
    // while /srv/logs itself would leave no name at all and is therefore stored whole.
    const Case cases[] = {
        {"both below the sets", in_src, in_dst, 3},
        {"source below only", file({u"/", u"srv", u"logs", u"x", u"y.log"}),
         file({u"/", u"elsewhere", u"y.log"}), 1},
        {"outside both", file({u"/", u"srv", u"other.log"}), file({u"/", u"tmp", u"o.log"}), 0},
        {"the set's directory itself", file({u"/", u"srv", u"logs"}, true),
         file({u"/", u"home", u"u"}, true), 0},
    };
    auto log = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(log->set_status(probe(c.src, c.dst, KT_CP_RUNNING), nullptr));
        KT_TransLogFileGrpFopCp got;
        ASSERT_TRUE(log->record(c.src, got));
        // Whatever the stored form, the record hands back full paths. Callers never have to join a
        // relative path to its set themselves.
        EXPECT_EQ(got.path_flags, c.flags);
        EXPECT_TRUE(got.path_src == c.src);
        EXPECT_TRUE(got.path_dst == c.dst);
    }
    // The same checks again on a journal read from the file, because relative paths are made whole
    // anew when the records are restored.
    auto r = back(*log);
    EXPECT_EQ(r->cp_count(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KT_TransLogFileGrpFopCp got;
        ASSERT_TRUE(r->record(c.src, got));
        EXPECT_EQ(got.path_flags, c.flags);
        EXPECT_TRUE(got.path_src == c.src);
        EXPECT_TRUE(got.path_dst == c.dst);
        EXPECT_EQ(r->status(c.src, nullptr, nullptr, nullptr, nullptr, nullptr), KT_CP_RUNNING);
    }
    // The relative source path holds the entry's name alone: one name, no prefix.
    KT_TransLogFileGrpFopCp rel;
    ASSERT_TRUE(r->record(in_src, rel));
    KT_Stream stored;
    ASSERT_TRUE(KT_PathDefDir(path_of({u"access.log"}), false).write_bin(stored));
    // The raw bytes are checked as well, since reading back through the same class would not
    // notice a path stored in full. The source path starts kFixed bytes after the record's
    // position and has to equal the written form of the one name access.log.
    const std::string b = read(native(log->file_name()));
    EXPECT_EQ(b.substr(static_cast<std::size_t>(rel.pos + KT_TransLogFileGrpFopCp::kFixed),
                       stored.length()),
              std::string(reinterpret_cast<const char*>(stored.data()), stored.length()));
}

// Among many records each path finds its own: files and folders of one name, names that sort
// before and after each other, deeper and shallower paths, paths outside the source folder and
// the records of the write-back phase are all told apart, before and after a restart.
TEST_F(JournalCp, EveryPathFindsItsOwnRecordAmongMany) {
    // Two kinds, six names and five shapes of path give 60 different keys. The names b and B are
    // both there because paths differ by case, and a is used as a file, as a folder and as the
    // parent of other entries.
    std::vector<std::pair<KT_PathDefDir, std::uint8_t>> keys;
    for (const std::uint8_t kind : {KT_TransLogTransCp::kTransfer, KT_TransLogTransCp::kWriteBack}) {
        for (const char16_t* name : {u"a", u"b", u"B", u"ab", u"a.log", u"zz"}) {
            keys.emplace_back(file({u"/", u"srv", u"logs", name}), kind);
            keys.emplace_back(file({u"/", u"srv", u"logs", name}, true), kind);
            keys.emplace_back(file({u"/", u"srv", u"logs", u"a", name}), kind);
            keys.emplace_back(file({u"/", u"srv", name}), kind);
            keys.emplace_back(file({u"/", name}), kind);
        }
    }
    auto log = make();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KT_TransLogFileGrpFopCp p = probe(keys[i].first, in_dst, KT_CP_RUNNING, keys[i].second);
        // The size serves as a label. Transfer records get 1000 to 1029 and write-back records
        // 1030 to 1059, so a lookup that took the wrong record, or the right path in the wrong
        // phase, shows by its number.
        p.size_src = static_cast<std::int64_t>(1000 + i);
        ASSERT_TRUE(log->set_status(p, nullptr)) << i;
    }
    auto r = back(*log);
    EXPECT_EQ(r->cp_count(), keys.size());
    // The transfer phase's records: the write-back records of the same paths stay apart.
    for (KT_TransLogTransCp* j : {log.get(), r.get()}) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Neither journal has left phase 0, so record() answers for the transfer kind. The
            // write-back records stay in the file and take part in cp_count().
            if (keys[i].second != KT_TransLogTransCp::kTransfer) continue;
            KT_TransLogFileGrpFopCp got;
            ASSERT_TRUE(j->record(keys[i].first, got)) << i;
            EXPECT_EQ(got.size_src, static_cast<std::int64_t>(1000 + i)) << i;
        }
        KT_TransLogFileGrpFopCp none;
        EXPECT_FALSE(j->record(file({u"/", u"srv", u"logs", u"c"}), none));
        // /srv/logs/a/b exists, but nothing below it does. A lookup that stopped at the longest
        // known beginning of a path would find a record here.
        EXPECT_FALSE(j->record(file({u"/", u"srv", u"logs", u"a", u"b", u"a"}), none));
    }
}

TEST_F(JournalCp, TextsAreCutToTheirFixedFields) {
    auto log = make();
    KT_TransLogFileGrpFopCp p = probe(in_src, in_dst, KT_CP_DONE);
    // Both texts run past their fields: 50 characters are cut to 44 and 70 to 64. The extra
    // characters must not spill into the fields behind them, so the size is read back as well.
    p.tm_text = KT_String(std::u16string(50, u't'));
    p.tag = KT_String(std::u16string(70, u'g'));
    p.size_src = 1234;
    std::uint32_t seq = 0;
    ASSERT_TRUE(log->set_status(p, &seq));
    // The number handed out for the first record of a journal is 1. Later calls such as
    // link_sublog() and log_cmd() use this number to name the record.
    EXPECT_EQ(seq, 1u);
    auto r = back(*log);
    KT_String text;
    KT_String tag;
    std::int64_t size = 0;
    EXPECT_EQ(r->status(in_src, nullptr, &size, &text, &tag, nullptr), KT_CP_DONE);
    EXPECT_EQ(text, KT_String(std::u16string(44, u't')));
    EXPECT_EQ(tag, KT_String(std::u16string(64, u'g')));
    EXPECT_EQ(size, 1234);
}

TEST_F(JournalCp, ChangesAreRewrittenInPlaceAndTheFileGrowsOnlyWithNewEntries) {
    auto log = make();
    std::uint32_t seq = 0;
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_RUNNING), &seq));
    // Taken when the file holds one record. All the changes that follow go into that record's
    // fixed part, so the length must not move.
    const auto size = std::filesystem::file_size(native(log->file_name()));
    KT_TransLogFileGrpFopCp done = probe(in_src, in_dst, KT_CP_DONE);
    done.size_src = 77;
    std::uint32_t again = 0;
    ASSERT_TRUE(log->set_status(done, &again));
    // A status for a known source path keeps the record and its number, so numbers already given
    // to a sub-journal or to the log on display stay valid.
    EXPECT_EQ(again, seq);
    ASSERT_TRUE(log->update_prog(in_src, 40, 400, 1000));
    ASSERT_TRUE(log->set_props_dst(in_src, 999, KT_Time(1600000000)));
    EXPECT_EQ(std::filesystem::file_size(native(log->file_name())), size);
    EXPECT_FALSE(log->update_prog(file({u"/", u"none"}), 1, 1, 1)) << "no record";

    auto r = back(*log);
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(r->record(in_src, got));
    EXPECT_EQ(got.status, KT_CP_DONE);
    EXPECT_EQ(got.size_src, 77);
    // The counts come from update_prog(), which ran after the status was set to done. They have
    // their own place in the record and leave the status alone.
    EXPECT_EQ(got.transferred, 400);
    EXPECT_EQ(got.total, 1000);
    EXPECT_EQ(got.size_dst, 999);
    EXPECT_EQ(got.tm_dst.impl(), 1600000000);
    EXPECT_TRUE(got.tm_status.valid());
    EXPECT_EQ(got.prog, KT_TransLogFileGrpFopCp::kProgUnknown) << "progress is memory only";
}

// A download's count short of its size is written at once; its whole count goes to the file with
// the record's next status, alone or in a batch, so a file of one piece costs no write of its own
// for it.
TEST_F(JournalCp, AWholeDownloadCountGoesWithTheNextStatus) {
    const KT_PathDefDir other = file({u"/", u"srv", u"logs", u"b"});
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        // A new journal for each way of writing, since the counts of the first pass would still be
        // in the file during the second.
        auto log = make();
        ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_RUNNING), nullptr));
        ASSERT_TRUE(log->set_status(probe(other, in_dst, KT_CP_RUNNING), nullptr));
        // Opens the file anew at each call, so it returns what has been written and not what the
        // live journal knows.
        const auto transferred = [&] {
            KT_TransLogFileGrpFopCp got;
            EXPECT_TRUE(back(*log)->record(in_src, got));
            return got.transferred;
        };
        ASSERT_TRUE(log->update_prog(in_src, 40, 400, 1000));
        EXPECT_EQ(transferred(), 400);
        // 1000 of 1000 bytes is a whole count, so it stays in memory and the file still says 400.
        // Until the next status is written, a program that ends here resumes with the older and
        // smaller count.
        ASSERT_TRUE(log->update_prog(in_src, 100, 1000, 1000));
        EXPECT_EQ(transferred(), 400) << "waits for the status";
        // Neither probe carries a count of its own, so the 1000 found in the file below has to
        // come from the live record.
        const KT_TransLogFileGrpFopCp done = probe(in_src, in_dst, KT_CP_DONE);
        const KT_TransLogFileGrpFopCp next = probe(other, in_dst, KT_CP_DONE);
        if (batch) {
            // The batch takes pointers, so both probes have to live until the call returns.
            const KT_TransLogFileGrpFopCp* both[] = {&done, &next};
            ASSERT_TRUE(log->set_statuses(both));
        } else {
            ASSERT_TRUE(log->set_status(done, nullptr));
        }
        KT_TransLogFileGrpFopCp got;
        ASSERT_TRUE(back(*log)->record(in_src, got));
        EXPECT_EQ(got.status, KT_CP_DONE);
        EXPECT_EQ(got.transferred, 1000);
        EXPECT_EQ(got.total, 1000);
        // Once the record is no longer running, a count is written at once again.
        ASSERT_TRUE(log->update_prog(in_src, 100, 2000, 2000));
        ASSERT_TRUE(back(*log)->record(in_src, got));
        EXPECT_EQ(got.transferred, 2000);
    }
}

TEST_F(JournalCp, OfTwoWholeRecordsOfOneEntryTheLaterWins) {
    auto log = make();
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_RUNNING), nullptr));
    KT_TransLogFileGrpFopCp first;
    ASSERT_TRUE(log->record(in_src, first));
    // The same record written whole once more at the end, with status done.
    std::string b = read(native(log->file_name()));
    // The journal has one record and it is the last thing in the file, so everything from its
    // position on is exactly that record.
    std::string copy = b.substr(static_cast<std::size_t>(first.pos));
    copy[KT_TransLogFileGrpFopCp::kStatusAt] = KT_CP_DONE;
    write(native(log->file_name()), b + copy);
    auto r = back(*log);
    EXPECT_EQ(r->cp_count(), 1u);
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(r->record(in_src, got));
    EXPECT_EQ(got.status, KT_CP_DONE);
    // The later copy begins where the old file ended. The position in memory has to move there, or
    // the next change would be written into the copy that loses at the next restart.
    EXPECT_EQ(got.pos, static_cast<std::int64_t>(b.size()));
    // The next change goes to the later copy.
    ASSERT_TRUE(r->update_prog(in_src, 5, 5, 10));
    // Reads the progress field straight from the second copy: its start is the old file length,
    // and the value is the 5 just reported.
    EXPECT_EQ(u32_at(read(native(log->file_name())), b.size() + KT_TransLogFileGrpFopCp::kProgAt),
              5u);
}

TEST_F(JournalCp, ARecordCutShortIsDroppedAndOverwritten) {
    auto log = make();
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_DONE), nullptr));
    const auto whole = std::filesystem::file_size(native(log->file_name()));
    ASSERT_TRUE(log->set_status(probe(file({u"/", u"srv", u"logs", u"b"}), in_dst, 1), nullptr));
    std::string b = read(native(log->file_name()));
    // Three bytes short, the second record looks like an append that was interrupted. Restoring
    // keeps the first record and cuts the file back to the end of it, so the next append starts at
    // a clean boundary and not behind half a record.
    b.resize(b.size() - 3);
    write(native(log->file_name()), b);
    auto r = back(*log);
    EXPECT_EQ(r->cp_count(), 1u);
    EXPECT_EQ(std::filesystem::file_size(native(log->file_name())), whole);
}

TEST_F(JournalCp, ErrorsSkipsAndLogCommands) {
    auto log = make();
    std::uint32_t seq = 0;
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_RUNNING), &seq));
    // With a limit of 3 the first three errors are let through with 0, and the fourth returns the
    // reason to skip the entry. A path without a record gives 0 and nothing is counted for it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log->inc_err(in_src, 3), 0u) << i;
    EXPECT_EQ(log->inc_err(in_src, 3), KT_LOG_SKIP_ERRORS);
    EXPECT_EQ(log->inc_err(file({u"/", u"none"}), 3), 0u);

    // A running entry must not have its source deleted, so the result is "incomplete". A finished
    // entry gives 0, and so does a path without a record, so 0 alone does not prove that the entry
    // was copied.
    EXPECT_EQ(log->skip_del(in_src), KT_REQ_SKIP_INCOMPLETE);
    EXPECT_EQ(log->skip_del(file({u"/", u"none"})), 0u);
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_DONE), nullptr));
    EXPECT_EQ(log->skip_del(in_src), 0u);

    // The command names the entry by its number and not by its path. The user's skip is written
    // into the record at once, as the raw bytes show, so it still holds after a restart.
    ASSERT_TRUE(log->log_cmd(seq, KT_TransLogTrans::kCmdSkip));
    KT_TransLogFileGrpFopCp rec;
    ASSERT_TRUE(log->record(in_src, rec));
    EXPECT_EQ(u32_at(read(native(log->file_name())),
                     static_cast<std::size_t>(rec.pos + KT_TransLogFileGrpFopCp::kSkipAt)),
              KT_LOG_SKIP_USER);
    EXPECT_EQ(back(*log)->skipped(in_src), KT_LOG_SKIP_USER);
    // No record has this number, so the command reports failure.
    EXPECT_FALSE(log->log_cmd(seq + 10, KT_TransLogTrans::kCmdSkip));
}

TEST_F(JournalCp, ProcessedAndSkippedEntries) {
    auto log = make(KT_FILEOP_COMPARE);
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcDone));
    // For a compare, "done" means that the comparison took place. The compare result in this probe
    // is left at its default, which counts as "files differ", so the entry is not yet among the
    // processed ones.
    KT_TransLogFileGrpFopCp differ = probe(in_src, in_dst, KT_CP_DONE);
    ASSERT_TRUE(log->set_status(differ, nullptr));
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcDone)) << "files differ";
    EXPECT_TRUE(log->some_processed(KT_TransLogTrans::kProcNotDone));
    KT_TransLogFileGrpFopCp match = probe(in_src, in_dst, KT_CP_DONE);
    match.cmp = KT_CP_CMP_MATCH;
    ASSERT_TRUE(log->set_status(match, nullptr));
    EXPECT_TRUE(log->some_processed(KT_TransLogTrans::kProcDone));
    EXPECT_FALSE(log->some_skipped());
    // A second record, outside the source folder. The two statuses above went to one record, so
    // the journal now has two, and two names come back below.
    ASSERT_TRUE(log->set_status(probe(file({u"/", u"x"}), in_dst, KT_CP_SKIP_ERRORS), nullptr));
    EXPECT_TRUE(log->some_skipped());
    std::vector<KT_String> names;
    log->rm_tmp_files(names);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(JournalCp, SubJournalsAreLinkedReportProgressAndAreDeletedOnlyInside) {
    auto log = make();
    // A sub-journal in the folder, linked to its record, reporting through the journal.
    const KT_String sub_name = next_name();
    // The size of 1000 is marked as exact, so a percentage can be worked out from it: 500 bytes
    // received are reported as 50.
    KT_FileDataExt entry(u"access.log", KT_String(), 1000, KT_String(), KT_String(), KT_String(),
                         KT_Time(), KT_String(), KT_String());
    entry.set_flags(KT_FD_SZ_EXACT);
    KT_TransLogCp sub(log.get(), u"", entry, in_src, in_dst);
    ASSERT_TRUE(sub.set_file_name(sub_name));
    sub.set_mode_flags(true, KT_TRANS_BINARY, false, KT_TRANS_BINARY);
    ASSERT_TRUE(sub.create());
    // The record has to name the sub-journal before the two are linked. The link then goes the
    // other way: the sub-journal stores the parent's file name and the record's number, from which
    // the parent entry can be found again.
    KT_TransLogFileGrpFopCp p = probe(in_src, in_dst, KT_CP_RUNNING);
    p.sub.set_full(sub_name);
    std::uint32_t seq = 0;
    ASSERT_TRUE(log->set_status(p, &seq));
    ASSERT_TRUE(log->link_sublog(sub, seq));
    EXPECT_EQ(sub.link_id(), seq);
    // The link holds the stored form of the name, relative to the journal folder, so the expected
    // value is brought into that form before it is compared.
    KT_TransLogName own(log->file_name());
    own.make_rel();
    EXPECT_EQ(sub.link_name(), own.stored());
    EXPECT_EQ(own.stored().data(0), u't') << "relative to the folder";
    ASSERT_TRUE(sub.set_state(KT_TransLogCp::kReceiving));
    // The string is a temporary, but it lives until the end of the full expression and so outlasts
    // the call that reads its data.
    ASSERT_TRUE(sub.store_data(0, std::string(500, 'x').data(), 500));
    sub.progress(500);
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(log->record(in_src, got));
    // The sub-journal was given the parent journal when it was built, and its progress() call
    // fills the parent's record: 500 of 1000 bytes, 50 percent.
    EXPECT_EQ(got.prog, 50);
    EXPECT_EQ(got.transferred, 500);
    EXPECT_EQ(got.total, 1000);
    EXPECT_TRUE(log->tmp_used(sub_name));

    // Records naming files outside the folder, as a damaged journal may.
    write(outside("precious"), "user data");
    KT_TransLogFileGrpFopCp o = probe(file({u"/", u"srv", u"logs", u"o"}), in_dst, 1);
    // The name starts inside the journal folder and leaves it again through "..", so comparing
    // just the beginning of the path would accept it.
    o.sub.set_full(KT_TmpFileMan::singleton().str_path_log() + u"../precious");
    ASSERT_TRUE(log->set_status(o, nullptr));

    // The deleting is done by a restored journal, so it works from the names in the file, which is
    // where a damaged name would be met.
    auto r = back(*log);
    unsigned outside_count = 0;
    // A name outside the folder is left alone and counted, and does not make the call fail. The
    // caller can report the number and carry on.
    ASSERT_TRUE(r->del_sublogs(&outside_count));
    EXPECT_EQ(outside_count, 1u);
    EXPECT_FALSE(std::filesystem::exists(native(sub_name)));
    EXPECT_EQ(read(outside("precious")), "user data");
    KT_String name;
    // The record itself stays, with its status. Only its sub-journal's name is gone, so nothing
    // points to the deleted file any more.
    EXPECT_EQ(r->status(in_src, &name, nullptr, nullptr, nullptr, nullptr), KT_CP_RUNNING);
    EXPECT_TRUE(name.empty()) << "the name is cleared in place";
    // Clearing names in place must not harm the rest of the file, so the journal is restored once
    // more and its source compared.
    EXPECT_TRUE(back(*r)->set_src() == r->set_src());
    EXPECT_TRUE(r->del_log());
    EXPECT_FALSE(std::filesystem::exists(native(log->file_name())));
    EXPECT_EQ(read(outside("precious")), "user data");
}

TEST_F(JournalCp, ResetAndRestart) {
    auto log = make(KT_FILEOP_EDIT);
    const KT_String sub_name = next_name();
    KT_TransLogFileGrpFopCp p = probe(in_src, in_dst, KT_CP_DONE);
    p.sub.set_full(sub_name);
    p.tm_text = u"Jan 1";
    ASSERT_TRUE(log->set_status(p, nullptr));
    // A destination path maps back to its record's source path.
    ASSERT_TRUE(log->file_del(in_dst));
    EXPECT_FALSE(std::filesystem::exists(native(sub_name)));
    // Starts with a text so that the empty result shows that status() wrote to it.
    KT_String text = u"x";
    EXPECT_EQ(log->status(in_src, nullptr, nullptr, &text, nullptr, nullptr), KT_CP_NONE);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(back(*log)->status(in_src, nullptr, nullptr, nullptr, nullptr, nullptr), KT_CP_NONE);

    // Phase, time of the last copy and a record are all present before the restart. Afterwards all
    // three have to be gone both in memory and in the file, or a resumed request would carry on
    // from the old run.
    ASSERT_TRUE(log->next_phase());
    ASSERT_TRUE(log->set_tm_last_cp(KT_Time(5)));
    ASSERT_TRUE(log->restart(false));
    EXPECT_EQ(log->phase(), 0);
    EXPECT_EQ(log->cp_count(), 0u);
    auto r = back(*log);
    EXPECT_EQ(r->phase(), 0);
    EXPECT_FALSE(r->tm_last_cp().valid());
    EXPECT_EQ(r->cp_count(), 0u);
}

TEST_F(JournalCp, ChildRequestsAreBoundReleasedAndCounted) {
    // Declared before the journal, which lives in the block below. Its destructor releases the
    // child still bound to it, so the requests and their error handler have to outlive it.
    KT_ErrHandler eh;
    req_fixture::TestReq first(eh);
    req_fixture::TestReq second(eh);
    const KT_PathDefDir dir = file({u"/", u"srv", u"logs", u"2026"}, true);
    const KT_String child_journal = next_name();
    {
        auto log = make();
        EXPECT_FALSE(log->set_req_cp(dir, &first)) << "no record";
        KT_TransLogFileGrpFopCp p = probe(dir, file({u"/", u"home", u"u", u"2026"}, true), 1);
        p.sub.set_full(child_journal);
        ASSERT_TRUE(log->set_status(p, nullptr));
        // Binding works only once the entry has a record: the same call before set_status()
        // failed.
        ASSERT_TRUE(log->set_req_cp(dir, &first));
        EXPECT_FALSE(first.del_forced());
        ASSERT_TRUE(log->set_req_cp(dir, &second));
        EXPECT_TRUE(first.del_forced()) << "the child bound before is released";
        EXPECT_FALSE(second.del_forced());
        KT_String sub;
        // The journal gives back the bound request and, through the second argument, the name of
        // the child's own journal.
        EXPECT_EQ(log->req_cp(dir, &sub), &second);
        EXPECT_EQ(sub, child_journal);
        KT_FileReq* child = nullptr;
        // For a folder copied by a child request the caller also gets the child, since that is
        // where the reason for the incomplete copy lies.
        EXPECT_EQ(log->skip_del(dir, &child), KT_REQ_SKIP_INCOMPLETE);
        EXPECT_EQ(child, &second);

        // A directory handled by a bound child keeps its child journal.
        ASSERT_TRUE(log->del_sublog(dir, false));
        EXPECT_TRUE(std::filesystem::exists(native(child_journal)));

        // Totals: the child's record gives the total; a missing child makes it unknown.
        ASSERT_TRUE(log->update_prog(dir, KT_TransLogFileGrpFopCp::kProgDone, 300, 300));
        ASSERT_TRUE(log->set_status(probe(in_src, in_dst, 1), nullptr));
        ASSERT_TRUE(log->update_prog(in_src, 40, 40, 100));
        std::int64_t done = 0;
        std::int64_t total = 0;
        log->sum_sz(done, total, true, 1);
        EXPECT_EQ(done, 340);
        EXPECT_EQ(total, 300);
        // The last argument is the number of children that are expected. With 1 the bound child
        // supplies the total of 300. With 2 one is missing, so the total is -1, unknown.
        log->sum_sz(done, total, false, 2);
        EXPECT_EQ(done, 300) << "a download percentage counts nothing when downloads do not";
        EXPECT_EQ(total, -1);
    }
    EXPECT_TRUE(second.del_forced()) << "the journal's end releases its children";
}

// The bytes done are running totals over the records: after every report they equal the figure
// each record's state gives (finished: its total; sending: its total when downloads count, else
// its transferred bytes; receiving: its transferred bytes or nothing; unknown: its transferred
// bytes), for files done, skipped and resumed from the stored journal.
TEST_F(JournalCp, TheBytesDoneFollowEveryRecordsState) {
    // The progress number carries the direction: 40 is 40 percent received, and from 101 on it is
    // 101 plus the percent sent, so 131 means 30 percent sent, matching 300 of 1000 bytes.
    // Finished and unknown have values of their own.
    constexpr std::int32_t kDone = KT_TransLogFileGrpFopCp::kProgDone;
    constexpr std::int32_t kUnknown = KT_TransLogFileGrpFopCp::kProgUnknown;
    auto log = make();
    const KT_PathDefDir a = file({u"/", u"srv", u"logs", u"a"});
    const KT_PathDefDir b = file({u"/", u"srv", u"logs", u"b"});
    const KT_PathDefDir c = file({u"/", u"srv", u"logs", u"c"});
    const KT_PathDefDir d = file({u"/", u"srv", u"logs", u"d"});
    // Compares the running totals with what sum_sz() gives, for both ways of counting, so that the
    // two cannot drift apart unnoticed.
    const auto expect_done = [](KT_TransLogTransCp& j, std::int64_t down, std::int64_t up) {
        EXPECT_EQ(j.done_sz(true), down);
        EXPECT_EQ(j.done_sz(false), up);
        std::int64_t done = 0;
        std::int64_t total = 0;
        j.sum_sz(done, total, true, 0);
        EXPECT_EQ(done, down);
        j.sum_sz(done, total, false, 0);
        EXPECT_EQ(done, up);
    };
    ASSERT_TRUE(log->set_status(probe(a, in_dst, KT_CP_RUNNING), nullptr));
    ASSERT_TRUE(log->set_status(probe(b, in_dst, KT_CP_RUNNING), nullptr));
    ASSERT_TRUE(log->set_status(probe(c, in_dst, KT_CP_SKIP_USER), nullptr));
    expect_done(*log, 0, 0);
    // A record that arrives with bytes already counted (a file found partly copied).
    KT_TransLogFileGrpFopCp partial = probe(d, in_dst, KT_CP_RUNNING);
    partial.transferred = 70;
    partial.total = 100;
    ASSERT_TRUE(log->set_status(partial, nullptr));
    expect_done(*log, 70, 70);
    struct Step {
        const char* what;
        const KT_PathDefDir* src;
        std::int32_t percent;
        std::int64_t transferred;
        std::int64_t total;
        std::int64_t down;
        std::int64_t up;
    };
    // Each row takes the old share of its record out of the totals and puts the new one in. At "b
    // sending" the first total is 70 + 600 + 1000 = 1670 and the second 70 + 0 + 300 = 370. At "b
    // failed half way" the direction is lost, so b counts 500 in both, and a with 1000 and d with
    // 70 make it 1570.
    const Step steps[] = {
        {"a receiving", &a, 40, 400, 1000, 470, 70},
        {"a receiving again", &a, 60, 600, 1000, 670, 70},
        {"b sending", &b, 131, 300, 1000, 1670, 370},
        {"a finished", &a, kDone, 1000, 1000, 2070, 1370},
        {"b failed half way", &b, kUnknown, 500, 1000, 1570, 1570},
        {"d finished", &d, kDone, 100, 100, 1600, 1600},
        {"b resent", &b, 101, 0, 1000, 2100, 1100},
        {"b nothing known", &b, kUnknown, -1, -1, 1100, 1100},
        {"b finished", &b, kDone, 1000, 1000, 2100, 2100},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(log->update_prog(*s.src, s.percent, s.transferred, s.total));
        expect_done(*log, s.down, s.up);
    }
    // A new status of a known record keeps its bytes.
    ASSERT_TRUE(log->set_status(probe(c, in_dst, KT_CP_SKIP_ERRORS), nullptr));
    expect_done(*log, 2100, 2100);
    // Goes back from finished to receiving, so the totals have to be able to shrink as well.
    ASSERT_TRUE(log->update_prog(a, 30, 300, 1000));
    {
        SCOPED_TRACE("resumed: the stored bytes count whatever the way");
        auto r = back(*log);
        // The progress number is not stored, so after a restart a has 300 bytes and no direction:
        // 300 + 1000 + 100 = 1400 both ways. In the live journal the second total would be 1100,
        // because receiving does not count there.
        expect_done(*r, 1400, 1400);
        ASSERT_TRUE(r->update_prog(a, kDone, 1000, 1000));
        expect_done(*r, 2100, 2100);
    }
    ASSERT_TRUE(log->restart(false));
    expect_done(*log, 0, 0);
}

TEST_F(JournalCp, BytesDoneOfSizesNoFileCanHaveHoldAtTheLargestCount) {
    // A damaged or altered journal whose records claim sizes near the 64-bit limit: the running
    // totals stop at the largest count instead of wrapping round to a negative one.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    auto log = make();
    // The first record alone fills the total to the limit, so the 5 bytes of the second would
    // already overflow it. The third has a size near the limit too, so the sum has to hold more
    // than once.
    const struct {
        const char16_t* name;
        std::int64_t transferred;
    } records[] = {{u"a", kMax}, {u"b", 5}, {u"c", kMax - 1}};
    for (const auto& r : records) {
        KT_TransLogFileGrpFopCp p = probe(file({u"/", u"srv", u"logs", r.name}), in_dst,
                                          KT_CP_RUNNING);
        p.transferred = r.transferred;
        p.total = kMax;
        ASSERT_TRUE(log->set_status(p, nullptr));
    }
    EXPECT_EQ(log->done_sz(true), kMax);
    EXPECT_EQ(log->done_sz(false), kMax);
    // Restoring adds the records up again from the file, so the limit has to hold on this path as
    // well as on set_status().
    auto r = back(*log);
    EXPECT_EQ(r->cp_count(), 3u);
    EXPECT_EQ(r->done_sz(true), kMax);
    EXPECT_EQ(r->done_sz(false), kMax);
}

TEST_F(JournalCp, LeftoversOfFileOperationsGoOnlyInsideTheFolder) {
    const KT_PathMan rules = named_local();
    // Splits the local name and builds it again before it is used. If the two did not agree, the
    // journal would look for some other file and the checks on what was deleted would prove
    // nothing.
    const auto local_path = [&](const KT_String& name) {
        KT_PathDef p;
        EXPECT_TRUE(rules.split_path(name, p));
        KT_String back_again;
        EXPECT_TRUE(rules.build_path(back_again, p, false, 0));
        EXPECT_EQ(back_again, name);
        return KT_PathDefDir(p, false);
    };
    write(outside("precious"), "user data");
    struct Case {
        const char* what;
        std::uint32_t fileop;
        std::uint16_t src_type;
        bool deleted;
    };
    // Just the first two cases leave a fetched copy that belongs to the request. After a plain
    // copy the destination is the result the user wanted, and in a local edit it is the user's own
    // file, so both have to stay.
    const Case cases[] = {
        {"remote edit", KT_FILEOP_EDIT, kFtp, true},
        {"remote replace", KT_FILEOP_REPLACE, kFtp, true},
        {"plain copy", KT_FILEOP_NONE, kFtp, false},
        {"local edit", KT_FILEOP_EDIT, kLocal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KT_String fetched = KT_TmpFileMan::singleton().tmp_name(KT_PATH_TEMP, u"report.txt");
        ASSERT_FALSE(fetched.empty());
        auto log = make(c.fileop, c.src_type, kLocal);
        ASSERT_TRUE(log->set_status(probe(in_src, local_path(fetched), 2), nullptr));
        // A second record in every journal points outside the temporary folder. Even where fetched
        // copies are deleted, this file has to survive.
        ASSERT_TRUE(log->set_status(
            probe(file({u"/", u"srv", u"logs", u"p"}),
                  local_path(from(outside("precious").string())), 2),
            nullptr));
        // The records hold paths and not file names, so the local rules are needed to turn a
        // destination into a name that can be deleted.
        ASSERT_TRUE(log->del_log(rules));
        EXPECT_EQ(std::filesystem::exists(native(fetched)), !c.deleted);
        EXPECT_EQ(read(outside("precious")), "user data");
        EXPECT_FALSE(std::filesystem::exists(native(log->file_name())));
        (void)KT_TmpFileMan::singleton().del_inside(fetched);
    }
}

TEST_F(JournalCp, StatusTextsOfTheRequestLog) {
    // Builds the expected amounts with the same converter, so the test does not depend on how a
    // number of bytes is written out.
    const auto bytes = [](double n) { return KT_TransSpeedMan::conv_b(n, false, false); };
    struct Case {
        const char* what;
        std::uint32_t fileop;
        bool dir;
        std::uint8_t status;
        std::uint8_t cmp;
        std::int32_t prog;  // 0: no progress report
        std::int64_t transferred;
        unsigned errors;
        bool paused;
        std::uint32_t req;
        bool copy_data;
        std::uint8_t kind;
        std::uint8_t flags;
        KT_String text;
        std::int32_t percent;
    };
    constexpr std::int32_t kUnknown = KT_TransLogFileGrpFopCp::kProgUnknown;
    constexpr std::uint32_t kQueued = KT_REQ_STAT_QUEUED;
    // The text follows the entry's status, and a request that has ended takes over from an entry
    // still running. Progress below 101 reads as a download; above it the percent is what remains
    // after taking off 101, so 151 is 50 percent uploaded and 120 in a compare is 19. A failed
    // request shows "Error" without its two errors, while a ready one shows the number.
    const Case cases[] = {
        {"running", 0, false, 1, 0, kUnknown, 0, 0, false, kQueued, true, 1, 11, u"Running", -1},
        {"running with bytes", 0, false, 1, 0, kUnknown, 2048, 0, false, kQueued, true, 1, 11,
         KT_String(u"Running (") + bytes(2048) + u")", -1},
        {"downloading", 0, false, 1, 0, 40, 400, 0, false, kQueued, true, 1, 11,
         KT_String(u"Downloading (") + bytes(400) + u", 40%)", 40},
        {"uploading", 0, false, 1, 0, 151, 500, 0, false, kQueued, true, 1, 11,
         KT_String(u"Uploading (") + bytes(500) + u", 50%)", 50},
        {"comparing", KT_FILEOP_COMPARE, false, 1, 0, 120, 19, 0, false, kQueued, true, 1, 11,
         KT_String(u"Comparing (") + bytes(19) + u", 19%)", 19},
        {"no data moved", KT_FILEOP_FIND, false, 1, 0, 10, 1, 0, false, kQueued, false, 1, 11,
         KT_String(u"Running (") + bytes(1) + u", 10%)", 10},
        {"paused", 0, false, 1, 0, 10, 1, 0, true, kQueued, true, 7, 13, u"Paused", -1},
        {"request ready", 0, false, 1, 0, 10, 1, 1, false, KT_REQ_STAT_READY, true, 2, 8,
         u"Ready, Errors: 1", -1},
        {"request failed", 0, false, 1, 0, 10, 1, 2, false, KT_REQ_STAT_ERROR, true, 3, 8,
         u"Error", -1},
        {"errors while running", 0, false, 1, 0, kUnknown, 0, 1, false, kQueued, true, 1, 11,
         u"Running, Errors: 1", -1},
        {"errors, no status", 0, false, 0, 0, 0, 0, 2, false, kQueued, true, 0, 8, u"Errors: 2",
         -1},
        {"transferred", 0, false, 2, 0, 0, 0, 0, false, kQueued, true, 2, 8, u"Transferred", -1},
        {"files differ", KT_FILEOP_COMPARE, false, 2, 0, 0, 0, 0, false, kQueued, true, 7, 8,
         u"Files do not match", -1},
        {"directories differ", KT_FILEOP_COMPARE, true, 2, 0, 0, 0, 0, false, kQueued, true, 2,
         8, u"Processed", -1},
        {"files match", KT_FILEOP_COMPARE, false, 2, 3, 0, 0, 0, false, kQueued, true, 2, 8,
         u"Files match", -1},
        {"no source file", KT_FILEOP_COMPARE, false, 2, 1, 0, 0, 0, false, kQueued, true, 7, 8,
         u"The source file does not exist.", -1},
        {"found", KT_FILEOP_FIND, false, 2, 0, 0, 0, 0, false, kQueued, false, 2, 8, u"Found",
         -1},
        {"skipped by the user", 0, false, 4, 0, 0, 0, 0, false, kQueued, true, 4, 8,
         u"Skipped (user request)", -1},
        {"temporary file", 0, false, 6, 0, 0, 0, 0, false, kQueued, true, 6, 8,
         u"Skipped (Tarvex temporary files)", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = make(c.fileop);
        const KT_PathDefDir src = c.dir ? file({u"/", u"srv", u"logs", u"d"}, true) : in_src;
        KT_TransLogFileGrpFopCp p = probe(src, in_dst, c.status);
        p.cmp = c.cmp;
        ASSERT_TRUE(log->set_status(p, nullptr));
        // With 0 no report is made at all, so the record keeps its default of unknown progress.
        if (c.prog) {
            ASSERT_TRUE(log->update_prog(src, c.prog, c.transferred, 1000));
        }
        for (unsigned i = 0; i < c.errors; ++i) (void)log->inc_err(src, 0);
        // Pause and request status are set after the record exists, because both have to change
        // how an entry already there is shown.
        log->set_paused(c.paused);
        ASSERT_TRUE(log->set_req_status(c.req));
        KT_TransLogTransCp::View v;
        ASSERT_TRUE(log->view(src, c.copy_data, v));
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.flags, c.flags);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.percent, c.percent);
    }
}

TEST_F(JournalCp, ChangedLocalCopiesAreSeen) {
    for (const LocalSyntax& syntax : local_syntaxes()) {
        SCOPED_TRACE(syntax.what);
        changed_copies_are_seen(syntax);
    }
}

void JournalCp::changed_copies_are_seen(const LocalSyntax& syntax) {
    const KT_PathMan& rules = syntax.rules;
    write(outside("copy.txt"), "fetched");
    const KT_String local = from(outside("copy.txt").string());
    const KT_PathDef p = local_def(syntax, local);
    auto log = make(KT_FILEOP_EDIT);
    ASSERT_TRUE(log->set_status(probe(in_src, KT_PathDefDir(p, false), 2), nullptr));
    // Without a recorded time there is nothing to compare the file with, and the entry counts as
    // unchanged.
    EXPECT_FALSE(log->some_changed(rules)) << "no destination time recorded";
    std::int64_t size = 0;
    KT_Time time;
    // The size and time are taken from the file itself, as they stand right after fetching. They
    // are the reference for both checks that follow.
    ASSERT_TRUE(KT_File::props(local, size, time));
    ASSERT_TRUE(log->set_props_dst(in_src, size, time));
    EXPECT_FALSE(log->fop_changed(in_src, local));
    EXPECT_FALSE(log->some_changed(rules));
    // The new text has 18 bytes and the old one 7, so the change shows by the size even if both
    // writes fall into the same tick of the file's clock.
    write(outside("copy.txt"), "fetched and edited");
    EXPECT_TRUE(log->fop_changed(in_src, local));
    EXPECT_TRUE(log->some_changed(rules));
    EXPECT_FALSE(log->fop_changed(file({u"/", u"none"}), local)) << "no record";
    std::filesystem::remove(outside("copy.txt"));
    // A file that is gone cannot be shown to be unchanged, so it is reported as changed. A path
    // without a record, in contrast, gives false.
    EXPECT_TRUE(log->fop_changed(in_src, local)) << "a file that cannot be read changed";
}

TEST_F(JournalCp, FileOperationsOnTheFetchedFile) {
    for (const LocalSyntax& syntax : local_syntaxes()) {
        SCOPED_TRACE(syntax.what);
        file_operations_on_the_fetched_file(syntax);
    }
}

void JournalCp::file_operations_on_the_fetched_file(const LocalSyntax& syntax) {
    const KT_PathMan& rules = syntax.rules;
    struct Case {
        const char* what;
        std::uint32_t fileop;
        std::string before;
        std::string after;
        bool changed;
        bool announce;
    };
    // The first six operations work on the fetched file directly. Edit leaves it alone and sets
    // announce, so that the caller opens it for the user, and find does neither.
    const Case cases[] = {
        {"replace", KT_FILEOP_REPLACE, "an old line\n", "an new line\n", true, false},
        {"replace, nothing found", KT_FILEOP_REPLACE, "a line\n", "a line\n", false, false},
        {"to CR LF", KT_FILEOP_NL_TO_WIN, "a\nb\n", "a\r\nb\r\n", true, false},
        {"to LF", KT_FILEOP_NL_TO_UNIX, "a\r\nb\r\n", "a\nb\n", true, false},
        {"upper case", KT_FILEOP_UPPER_CASE, "abc", "ABC", true, false},
        {"lower case", KT_FILEOP_LOWER_CASE, "ABC", "abc", true, false},
        {"edit is handed on", KT_FILEOP_EDIT, "abc", "abc", false, true},
        {"find does nothing", KT_FILEOP_FIND, "abc", "abc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(outside("fetched.txt"), c.before);
        const KT_String local = from(outside("fetched.txt").string());
        const KT_PathDefDir dst(local_def(syntax, local), false);
        auto log = make(c.fileop);
        ASSERT_TRUE(log->set_status(probe(in_src, dst, KT_CP_RUNNING), nullptr));
        // Starts as the opposite of what is expected, so a call that never set it would fail the
        // check.
        bool announce = !c.announce;
        ASSERT_TRUE(log->exec_fileop(in_src, dst, rules, nullptr, nullptr, announce));
        EXPECT_EQ(announce, c.announce);
        EXPECT_EQ(read(outside("fetched.txt")), c.after);
        KT_TransLogFileGrpFopCp got;
        ASSERT_TRUE(log->record(in_src, got));
        if (c.changed) {
            // A size of -1 and an invalid time match no real file, so the check for changed copies
            // will find this one and have it written back.
            EXPECT_EQ(got.size_dst, -1) << "a changed file reads as changed";
            EXPECT_FALSE(got.tm_dst.valid());
        } else {
            // An untouched file gets its true size and time recorded. After an edit they are what
            // the user's saved version is compared with.
            EXPECT_EQ(got.size_dst, static_cast<std::int64_t>(c.before.size()));
            EXPECT_TRUE(got.tm_dst.valid());
        }
    }
    // A plain copy and any phase after the transfer leave the file alone.
    write(outside("fetched.txt"), "abc");
    const KT_PathDef p = local_def(syntax, from(outside("fetched.txt").string()));
    auto plain = make(KT_FILEOP_NONE);
    bool announce = false;
    EXPECT_TRUE(plain->exec_fileop(in_src, KT_PathDefDir(p, false), rules, nullptr, nullptr,
                                   announce));
    EXPECT_EQ(read(outside("fetched.txt")), "abc");
}

TEST_F(JournalCp, FileNamesAndTheFoldersShown) {
    auto log = make();
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(log->files_cp_src(names));
    EXPECT_EQ(names.list_count(), 2u);
    // The destination set names just a folder, so there are no names to hand out and the call
    // fails instead of returning an empty list. A find refuses the source names too, although its
    // set has two.
    EXPECT_FALSE(log->files_cp_dst(names)) << "no destination names";
    auto find = make(KT_FILEOP_FIND);
    EXPECT_FALSE(find->files_cp_src(names));

    bool shown = false;
    ASSERT_TRUE(log->add_info(KT_PathMan(), KT_PathMan(), shown));
    EXPECT_TRUE(shown);
    // Two messages, the source folder and then the destination folder, which is why the last one
    // is checked against the destination.
    EXPECT_EQ(log->msg_count(), 2u);
    KT_PathMan rules;
    KT_String folder;
    // The expected text is built by the same path rules that add_info() is given, so the test does
    // not fix how a folder is written.
    ASSERT_TRUE(rules.build_path(folder, path_of({u"/", u"home", u"u"}), true, 0));
    EXPECT_EQ(log->last_msg(), KT_String(u"Destination: ") + folder);
    ASSERT_TRUE(find->add_info(KT_PathMan(), KT_PathMan(), shown));
    EXPECT_FALSE(shown);
}

TEST_F(JournalCp, PauseReachesEveryRecord) {
    auto log = make();
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, 1), nullptr));
    // The flag is set on the journal, but the records carry it too, so the call has to visit those
    // already there.
    log->set_paused(true);
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(log->record(in_src, got));
    EXPECT_TRUE(got.paused);
    log->set_paused(false);
    ASSERT_TRUE(log->record(in_src, got));
    EXPECT_FALSE(got.paused);
}

TEST_F(JournalCp, SetsChangeOnlyWhileTheRequestIsIdle) {
    auto log = make();
    const KT_TransFileSet other = set_of({u"/", u"x"}, {u"y"});
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_RUNNING));
    // Source paths are stored relative to the sets, so the sets must not change under a running
    // request.
    EXPECT_FALSE(log->set_sets(other, other));
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_QUEUED));
    EXPECT_TRUE(log->set_sets(other, other));
    // False also means that nothing had to change, so a caller cannot take it for a refusal alone.
    EXPECT_FALSE(log->set_sets(other, other)) << "nothing differs";
    EXPECT_TRUE(log->set_src() == other);
}

// The log on display belongs to one request family: a new query puts a journal's family on
// display and sends its lines, copy lines among them; other families send nothing; clearing ends
// the display.
TEST_F(JournalCp, TheRequestLogOfTheFamilyOnDisplayCarriesACopyLinePerEntry) {
    // The family and query on display are static, shared by all journals, so whatever an earlier
    // test left there is cleared first.
    KT_TransLogTrans::clr_req_query();
    auto log = make();
    // The id tells the families apart. With two different ids the journals belong to different
    // requests, and just one of them can be on display.
    log->set_id(41);
    auto other = make();
    other->set_id(42);
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_READY));
    KT_TransLogFileGrpFopCp done = probe(in_src, in_dst, KT_CP_DONE);
    ASSERT_TRUE(log->set_status(done, nullptr));
    const KT_PathDefDir second = file({u"/", u"srv", u"logs", u"old"});
    ASSERT_TRUE(
        log->set_status(probe(second, file({u"/", u"home", u"u", u"old"}), KT_CP_SKIP_USER),
                        nullptr));

    KT_Informer ui(false);
    KT_FileReqInfo info;
    info.set_label(7);
    // Query number 5 is new, so this call puts family 41 on display and queues one message for the
    // informer.
    ASSERT_TRUE(log->get_log(&ui, 5, KT_FILE_REQ_LOG_LINES, KT_TransLogTrans::kProcDone, &info,
                             KT_REQ_STAT_READY));
    EXPECT_EQ(KT_TransLogTrans::id_log_req(), 41u);
    EXPECT_EQ(KT_TransLogTrans::id_log_query(), 5u);
    EXPECT_EQ(KT_TransLogTrans::log_proc(KT_REQ_STAT_READY), KT_TransLogTrans::kProcDone);
    // The check for processed entries applies to the request status it was asked for. For a
    // running request there is none, so its lines go unmarked.
    EXPECT_EQ(KT_TransLogTrans::log_proc(KT_REQ_STAT_RUNNING), KT_TransLogTrans::kProcNone);
    // The caller owns what pop() returns. The deleter gives the message back through destroy(),
    // also when an assertion ends the test early.
    std::unique_ptr<KT_Msg, void (*)(const KT_Msg*)> msg(ui.pop(), &KT_Informer::destroy);
    auto* sent = dynamic_cast<KT_MsgReqLog*>(msg.get());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->id_log_query(), 5u);
    EXPECT_EQ(sent->log_this(), log->file_name());
    const KT_FileReqLog& shown = sent->log();
    // Lines were asked for; the information part, the request to show the log and the error mark
    // come with a new query.
    EXPECT_EQ(shown.flags(), KT_FILE_REQ_LOG_INFO | KT_FILE_REQ_LOG_SHOW | KT_FILE_REQ_LOG_ERR |
                                 KT_FILE_REQ_LOG_LINES);
    EXPECT_EQ(shown.info().label(), 7u);
    EXPECT_EQ(shown.info().status(), KT_REQ_STAT_READY);
    struct Line {
        const char16_t* name;
        bool marked;
    };
    std::vector<Line> lines;
    for (const auto& e : shown.list_elems()) {
        ASSERT_EQ(e->kind(), KT_FILE_REQ_LOG_COPY);
        EXPECT_EQ(e->id_log(), 41u);
        lines.push_back({e->main() == KT_String(u"access.log") ? u"access.log" : u"old",
                         (e->flags() & 0x10) != 0});
    }
    ASSERT_EQ(lines.size(), 2u);
    // In journal order; only the transferred entry passes the "processed" check.
    EXPECT_EQ(std::u16string(lines[0].name), u"access.log");
    EXPECT_TRUE(lines[0].marked);
    EXPECT_EQ(std::u16string(lines[1].name), u"old");
    EXPECT_FALSE(lines[1].marked);

    // Another family is not on display: it sends nothing and fills no log.
    ASSERT_TRUE(other->get_log(&ui, 0, KT_FILE_REQ_LOG_LINES, KT_TransLogTrans::kProcDone,
                               nullptr, KT_REQ_STAT_READY));
    EXPECT_EQ(ui.pop(), nullptr);
    KT_FileReqLog plain;
    ASSERT_TRUE(other->get_log(plain));
    EXPECT_TRUE(plain.list_elems().empty());
    ASSERT_TRUE(log->get_log(plain));
    EXPECT_EQ(plain.list_elems().size(), 2u);

    // Clearing: the other journal's call changes nothing, this one's ends the display.
    other->log_clr(&ui);
    EXPECT_EQ(ui.pop(), nullptr);
    log->log_clr(&ui);
    std::unique_ptr<KT_Msg, void (*)(const KT_Msg*)> clr(ui.pop(), &KT_Informer::destroy);
    auto* cleared = dynamic_cast<KT_MsgReqLog*>(clr.get());
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared->log().flags(),
              KT_FILE_REQ_LOG_CLEAR | KT_FILE_REQ_LOG_SHOW | KT_FILE_REQ_LOG_ERR);
    EXPECT_EQ(KT_TransLogTrans::id_log_req(), 0u);
    EXPECT_EQ(KT_TransLogTrans::id_log_query(), 0u);
}

// While a family's log is on display every change of its journal sends the changed lines through
// the log informer; a copy line goes out only when what it shows changed, and other families
// send nothing.
TEST_F(JournalCp, ChangesOfTheFamilyOnDisplaySendTheirLines) {
    KT_TransLogTrans::clr_req_query();
    KT_Informer ui(false);
    // A static pointer to a local object: it has to be reset before ui goes out of scope, as the
    // last line of the test does. Being declared first, ui also outlives both journals.
    KT_TransLogTrans::set_log_informer(&ui);
    auto log = make();
    log->set_id(51);
    auto other = make();
    other->set_id(52);
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_RUNNING));
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_RUNNING), nullptr));
    EXPECT_EQ(ui.pop(), nullptr) << "nothing is on display yet";

    ASSERT_TRUE(log->get_log(&ui, 9, 0, KT_TransLogTrans::kProcDone, nullptr, KT_REQ_STAT_RUNNING));
    // The first message is the full log that answers the query. It is taken out so that next()
    // sees nothing but later changes.
    KT_Informer::destroy(ui.pop());

    // Takes the next message: its copy, message and file-operation lines as "main: detail".
    const auto next = [&ui]() {
        std::vector<std::u16string> out;
        std::unique_ptr<KT_Msg, void (*)(const KT_Msg*)> msg(ui.pop(), &KT_Informer::destroy);
        const auto* sent = dynamic_cast<KT_MsgReqLog*>(msg.get());
        if (!sent) return out;
        EXPECT_EQ(sent->id_log_query(), 9u);
        for (const auto& e : sent->log().list_elems())
            out.push_back(std::u16string(e->main().view()) + u": " +
                          std::u16string(e->detail().view()));
        if (out.empty()) out.push_back(u"<no lines>");
        return out;
    };

    // 512 of 1024 bytes, 50 percent. The checks leave out the middle of the text, where the amount
    // of bytes is written.
    ASSERT_TRUE(log->update_prog(in_src, 50, 512, 1024));
    auto lines = next();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"access.log: Downloading ("), std::u16string::npos);
    EXPECT_NE(lines[0].find(u"50%)"), std::u16string::npos);
    // The same progress again shows nothing new.
    ASSERT_TRUE(log->update_prog(in_src, 50, 512, 1024));
    // The change reached the journal, but the line would read as before, so sending it would cost
    // a message for nothing.
    EXPECT_TRUE(next().empty());

    // Another family changes: nothing is sent.
    ASSERT_TRUE(other->set_status(probe(in_src, in_dst, KT_CP_RUNNING), nullptr));
    ASSERT_TRUE(other->add_msg(KT_String(u"elsewhere"), KT_LOG_MSG_OTHER, false));
    EXPECT_TRUE(next().empty());

    ASSERT_TRUE(log->add_msg(KT_String(u"Connection lost"), KT_LOG_MSG_ERROR, true));
    EXPECT_EQ(next(), std::vector<std::u16string>{u"Connection lost: "});
    ASSERT_TRUE(log->add_msg(KT_String(u"Connection lost"), KT_LOG_MSG_ERROR, true));
    // The second report changes the line already shown instead of adding one, so the message again
    // carries a single line, now with the count.
    EXPECT_EQ(next(), std::vector<std::u16string>{u"Connection lost: 2 times"});

    // Pausing shows the entry paused; ending the request shows its final word.
    log->set_paused(true);
    lines = next();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"access.log: Paused");
    log->set_paused(false);
    (void)next();
    // The entry itself is still in progress. Its line changes because an ended request replaces
    // the word for every entry that was not finished.
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_CANCELLED));
    EXPECT_EQ(next(), std::vector<std::u16string>{u"access.log: Cancelled"});

    // The owning request's status reaches the log on display with its word.
    log->req_status_changed(KT_REQ_STAT_CANCELLED, u"Copy", KT_String(u"/srv/logs"));
    {
        // This message is about the request and not about an entry, so the new status is found in
        // the information part.
        std::unique_ptr<KT_Msg, void (*)(const KT_Msg*)> msg(ui.pop(), &KT_Informer::destroy);
        const auto* sent = dynamic_cast<KT_MsgReqLog*>(msg.get());
        ASSERT_NE(sent, nullptr);
        EXPECT_TRUE(sent->log().flags() & KT_FILE_REQ_LOG_SHOW);
        EXPECT_EQ(sent->log().info().status(), KT_REQ_STAT_CANCELLED);
    }

    // Once the display ends, changes are quiet again.
    log->log_clr(&ui);
    // Takes out the message that clears the display, so the empty queue below really shows that
    // the new message was not sent.
    KT_Informer::destroy(ui.pop());
    ASSERT_TRUE(log->add_msg(KT_String(u"after"), KT_LOG_MSG_OTHER, false));
    EXPECT_EQ(ui.pop(), nullptr);
    KT_TransLogTrans::set_log_informer(nullptr);
}

// The done records of a batch written together (set_statuses) against the same probes written
// one by one: existing neighbours, a record with a sub-journal's name and progress between them,
// a record not yet there (appended) and a probe naming a sub-journal (written by itself).
class JournalCpTogether : public JournalCp {
protected:
    // The status time fills the last eight bytes of the status part. It depends on the moment of
    // writing, so it has to be blanked before two journals are compared.
    static constexpr std::int64_t kTimeAt =
        KT_TransLogFileGrpFopCp::kStatusAt + KT_TransLogFileGrpFopCp::kStatusLen - 8;
    // The fourth path lies one folder deeper. The fifth is outside the source folder, so its
    // record holds the whole path and has another length than its neighbours.
    const std::vector<KT_PathDefDir> srcs = {
        file({u"/", u"srv", u"logs", u"a"}), file({u"/", u"srv", u"logs", u"b"}),
        file({u"/", u"srv", u"logs", u"c"}), file({u"/", u"srv", u"logs", u"d", u"e"}),
        file({u"/", u"srv", u"f"})};
    // Records in progress for every source; the second one reports progress and the third its
    // destination's length, so the bytes between the status parts are not all as first written.
    void running(KT_TransLogTransCp& log) {
        for (std::size_t i = 0; i < srcs.size(); ++i) {
            KT_TransLogFileGrpFopCp p = probe(srcs[i], in_dst, KT_CP_RUNNING);
            p.tm_text = u"2026-12-16 10:00";
            p.tag = u"\"etag\"";
            p.size_src = 1000 + static_cast<std::int64_t>(i);
            if (i == 3) p.sub.set_full(KT_TmpFileMan::singleton().str_path_log() + u"x.sub");
            ASSERT_TRUE(log.set_status(p, nullptr)) << i;
        }
        // Progress and destination length lie between the status parts of neighbouring records. A
        // batch that writes over such a gap has to put back these values and not the ones first
        // stored.
        ASSERT_TRUE(log.update_prog(srcs[1], 40, 400, 1001));
        ASSERT_TRUE(log.set_props_dst(srcs[2], 1002, KT_Time(1600000000)));
    }
    std::deque<KT_TransLogFileGrpFopCp> done_probes() {
        std::deque<KT_TransLogFileGrpFopCp> out;
        for (std::size_t i = 0; i < srcs.size(); ++i) {
            KT_TransLogFileGrpFopCp& p = out.emplace_back(probe(srcs[i], in_dst, KT_CP_DONE));
            p.tm_text = u"2026-12-16 10:00";
            p.tag = u"\"etag\"";
            p.size_src = 1000 + static_cast<std::int64_t>(i);
        }
        // The new probe goes in at index 2, giving a, b, new, c, d/e, f. That moves srcs[3] to
        // index 4, so its sub-journal is set after the insertion.
        out.insert(out.begin() + 2, probe(file({u"/", u"srv", u"logs", u"new"}), in_dst,
                                         KT_CP_DONE));
        out[4].sub.set_full(KT_TmpFileMan::singleton().str_path_log() + u"y.sub");  // srcs[3]
        return out;
    }
    // The pointers lead into the given deque, which has to stay alive and unchanged until the
    // batch is written.
    static std::vector<const KT_TransLogFileGrpFopCp*> ptrs(
        const std::deque<KT_TransLogFileGrpFopCp>& probes) {
        std::vector<const KT_TransLogFileGrpFopCp*> out;
        for (const auto& p : probes) out.push_back(&p);
        return out;
    }
    // The journal's records from the first one on, each record's status time blanked.
    std::string records_of(KT_TransLogTransCp& log, const std::vector<KT_PathDefDir>& of) {
        // The first path in the list has to be the one written first, because the result starts at
        // its record and leaves out everything before it.
        KT_TransLogFileGrpFopCp first;
        EXPECT_TRUE(log.record(of[0], first));
        std::string b = read(native(log.file_name()));
        for (const auto& src : of) {
            KT_TransLogFileGrpFopCp r;
            EXPECT_TRUE(log.record(src, r));
            // Eight bytes are replaced by eight, so the positions of the records behind stay
            // right.
            b.replace(static_cast<std::size_t>(r.pos + kTimeAt), 8, 8, '\0');
        }
        return b.substr(static_cast<std::size_t>(first.pos));
    }
};

TEST_F(JournalCpTogether, RecordsWrittenTogetherReadBackAsRecordsWrittenOneByOne) {
    auto one = make();
    auto together = make();
    running(*one);
    running(*together);
    const auto probes = done_probes();
    // Both journals get the probes in the same order, so the record that is not there yet is
    // appended at the same place in both.
    for (const auto& p : probes) ASSERT_TRUE(one->set_status(p, nullptr));
    ASSERT_TRUE(together->set_statuses(ptrs(probes)));
    // Compares the stored bytes and not just the fields read back, so a stray write between two
    // records would show as well.
    EXPECT_EQ(records_of(*together, srcs), records_of(*one, srcs));
    auto r = back(*together);
    // Five sources and the one appended record make six.
    EXPECT_EQ(r->cp_count(), srcs.size() + 1);
    for (std::size_t i = 0; i < srcs.size(); ++i) {
        KT_TransLogFileGrpFopCp got;
        ASSERT_TRUE(r->record(srcs[i], got)) << i;
        EXPECT_EQ(got.status, KT_CP_DONE) << i;
        EXPECT_EQ(got.size_src, 1000 + static_cast<std::int64_t>(i)) << i;
        EXPECT_TRUE(got.tm_status.valid()) << i;
    }
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(r->record(srcs[1], got));
    // The probes carry no count, so the 400 shows that writing the batch did not set the
    // neighbour's progress back.
    EXPECT_EQ(got.transferred, 400) << "the progress between the status parts is kept";
    ASSERT_TRUE(r->record(srcs[2], got));
    EXPECT_EQ(got.size_dst, 1002);
    ASSERT_TRUE(r->record(srcs[3], got));
    EXPECT_EQ(got.sub.full(), KT_TmpFileMan::singleton().str_path_log() + u"y.sub")
        << "the probe naming a sub-journal renamed it";
}

// A kill during the write leaves its first part on the disk: cut at every byte that changed,
// each record reads back done if its status byte was reached, else in progress, with every other
// field as it was, and the same write run again ends as the whole one.
TEST_F(JournalCpTogether, AWriteCutAnywhereLeavesEachRecordDoneOrInProgress) {
    auto log = make();
    std::vector<KT_PathDefDir> near(srcs.begin(), srcs.begin() + 3);
    // The record with the deeper path is left out, and none of the probes names a sub-journal or a
    // new entry, so the batch changes existing records alone.
    near.push_back(srcs[4]);
    for (const auto& src : near) {
        KT_TransLogFileGrpFopCp p = probe(src, in_dst, KT_CP_RUNNING);
        p.tag = u"\"etag\"";
        ASSERT_TRUE(log->set_status(p, nullptr));
    }
    ASSERT_TRUE(log->update_prog(near[1], 40, 400, 1000));
    const std::string before = read(native(log->file_name()));
    std::deque<KT_TransLogFileGrpFopCp> probes;
    for (const auto& src : near) {
        KT_TransLogFileGrpFopCp& p = probes.emplace_back(probe(src, in_dst, KT_CP_DONE));
        p.tag = u"\"etag\"";
    }
    ASSERT_TRUE(log->set_statuses(ptrs(probes)));
    const std::string after = read(native(log->file_name()));
    // The cuts below join the start of the new content to the rest of the old one. That makes
    // sense only while both have the same length, so that every byte keeps its place.
    ASSERT_EQ(after.size(), before.size());
    const std::string whole = records_of(*log, near);
    const KT_String name = log->file_name();
    std::vector<std::int64_t> pos;
    for (const auto& src : near) {
        KT_TransLogFileGrpFopCp r;
        ASSERT_TRUE(log->record(src, r));
        pos.push_back(r.pos);
    }
    // The live journal is given up before its file is rewritten underneath it. Its name, the
    // record positions and the expected bytes were saved above.
    log.reset();
    for (std::size_t cut = 0; cut <= after.size(); ++cut) {
        // If the byte at the cut is the same before and after, the next cut gives the same
        // content, so this one can be left out. The first and the last cut, nothing written and
        // everything written, are run in any case.
        if (cut > 0 && cut < after.size() && before[cut] == after[cut]) continue;
        write(native(name), after.substr(0, cut) + before.substr(cut));
        auto r = std::make_unique<KT_TransLogTransCp>(name, KT_TransFileSet(), KT_TransFileSet(),
                                                      KT_FileReqTransParamsCp());
        ASSERT_TRUE(r->restore()) << cut;
        ASSERT_EQ(r->cp_count(), near.size()) << cut;
        for (std::size_t i = 0; i < near.size(); ++i) {
            KT_TransLogFileGrpFopCp got;
            ASSERT_TRUE(r->record(near[i], got)) << cut;
            // A cut counts the bytes that were written. A cut right at the status byte leaves it
            // old, and one byte further it is new, hence the strict comparison.
            const bool reached = static_cast<std::size_t>(pos[i]) +
                                     KT_TransLogFileGrpFopCp::kStatusAt <
                                 cut;
            EXPECT_EQ(got.status, reached ? KT_CP_DONE : KT_CP_RUNNING) << cut << " " << i;
            EXPECT_EQ(got.tag, KT_String(u"\"etag\"")) << cut;
            // The second record keeps its reported 400 bytes. The others never had a count and
            // keep the default of -1.
            EXPECT_EQ(got.transferred, i == 1 ? 400 : -1) << cut;
        }
        // Some records are already done at this point and some are not. Writing the same batch
        // again has to bring all of them to the same end, apart from the time, so a resumed
        // request can repeat it without first asking how far it got.
        ASSERT_TRUE(r->set_statuses(ptrs(probes))) << cut;
        EXPECT_EQ(records_of(*r, near), whole) << cut;
    }
}

}  // namespace journal_cp_test
