// The copy journal and its copy records: the body and its in-place fields, the phases, the
// records' stored form (relative paths, fixed texts, equal keys), their operations, and the
// sub-journals they name (linked back, deleted only inside the journal folder).
#include <fcntl.h>
#include <unistd.h>

#include "journal_fixture.h"
#include "requests/kt_req_types.h"
#include "requests/kt_trans_log_trans_cp.h"

namespace {

using journal_test::JournalFolder;
using journal_test::path_of;
using journal_test::u32_at;

constexpr std::uint16_t kLocal = 1;
constexpr std::uint16_t kFtp = 2;

KT_FileManId man(std::uint16_t type, const char16_t* name) {
    return KT_FileManId(KT_DsId(type, name, u"", u""), 1);
}

KT_TransFileSet set_of(std::initializer_list<const char16_t*> dir,
                       std::initializer_list<const char16_t*> files) {
    KT_TransFileSet s;
    s.set_path(path_of(dir));
    for (const char16_t* f : files) EXPECT_TRUE(s.add(f));
    return s;
}

KT_PathDefDir file(std::initializer_list<const char16_t*> names, bool dir = false) {
    return KT_PathDefDir(path_of(names), dir);
}

class JournalCp : public JournalFolder {
protected:
    std::unique_ptr<KT_TransLogTransCp> make(std::uint32_t fileop = KT_FILEOP_NONE,
                                             std::uint16_t src_type = kFtp,
                                             std::uint16_t dst_type = kLocal) {
        KT_FileReqTransParamsCp params;
        params.set_repl_srch(u"old");
        auto log = std::make_unique<KT_TransLogTransCp>(
            next_name(), set_of({u"/", u"srv", u"logs"}, {u"access.log", u"old"}),
            set_of({u"/", u"home", u"u"}, {}), params);
        log->set_fileop(fileop);
        log->set_ids(man(src_type, u"src"), man(dst_type, u"dst"));
        EXPECT_TRUE(log->create());
        return log;
    }
    std::unique_ptr<KT_TransLogTransCp> back(const KT_TransLogTransCp& log) {
        auto b = std::make_unique<KT_TransLogTransCp>(log.file_name(), KT_TransFileSet(),
                                                      KT_TransFileSet(), KT_FileReqTransParamsCp());
        EXPECT_TRUE(b->restore());
        return b;
    }
    static KT_TransLogFileGrpFopCp probe(const KT_PathDefDir& src, const KT_PathDefDir& dst,
                                         std::uint8_t status, std::uint8_t kind = 0) {
        KT_TransLogFileGrpFopCp p(kind);
        p.path_src = src;
        p.path_dst = dst;
        p.status = status;
        return p;
    }
    const KT_PathDefDir in_src = file({u"/", u"srv", u"logs", u"access.log"});
    const KT_PathDefDir in_dst = file({u"/", u"home", u"u", u"access.log"});
};

TEST_F(JournalCp, TheBodyReadsBackAndAnEmptyTopLevelCopyIsRefused) {
    auto log = make(KT_FILEOP_COMPARE);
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

    KT_TransLogTransCp empty(next_name(), set_of({u"/", u"srv"}, {}), KT_TransFileSet(),
                             KT_FileReqTransParamsCp());
    ASSERT_TRUE(empty.create());
    KT_TransLogTransCp again(empty.file_name(), KT_TransFileSet(), KT_TransFileSet(),
                             KT_FileReqTransParamsCp());
    EXPECT_FALSE(again.restore()) << "a top-level copy that names no file";
}

TEST_F(JournalCp, PhasesGoStraightToDoneOrThroughWaitAndWriteBack) {
    struct Case {
        const char* what;
        std::uint32_t fileop;
        std::uint16_t src_type;
        std::vector<std::uint8_t> phases;
    };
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
            EXPECT_EQ(back(*log)->phase(), p) << "rewritten in place";
        }
        EXPECT_FALSE(log->next_phase()) << "nothing after done";
        EXPECT_EQ(back(*log)->phase(), 3);
    }
}

TEST_F(JournalCp, SidesAndAnswersFollowThePhase) {
    auto log = make(KT_FILEOP_EDIT);
    EXPECT_FALSE(log->forced_exec(KT_LOG_ASK_OVERWRITE));
    ASSERT_TRUE(log->next_phase());
    ASSERT_TRUE(log->next_phase());
    ASSERT_EQ(log->phase(), KT_TransLogTransCp::kWriteBack);
    EXPECT_TRUE(log->path_src() == path_of({u"/", u"home", u"u"}));
    EXPECT_TRUE(log->path_dst() == path_of({u"/", u"srv", u"logs"}));
    EXPECT_TRUE(log->path_src_const() == path_of({u"/", u"srv", u"logs"}));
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
        EXPECT_EQ(got.path_flags, c.flags);
        EXPECT_TRUE(got.path_src == c.src);
        EXPECT_TRUE(got.path_dst == c.dst);
    }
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
    const std::string b = read(native(log->file_name()));
    EXPECT_EQ(b.substr(static_cast<std::size_t>(rel.pos + KT_TransLogFileGrpFopCp::kFixed),
                       stored.length()),
              std::string(reinterpret_cast<const char*>(stored.data()), stored.length()));
}

TEST_F(JournalCp, TextsAreCutToTheirFixedFields) {
    auto log = make();
    KT_TransLogFileGrpFopCp p = probe(in_src, in_dst, KT_CP_DONE);
    p.tm_text = KT_String(std::u16string(50, u't'));
    p.tag = KT_String(std::u16string(70, u'g'));
    p.size_src = 1234;
    std::uint32_t seq = 0;
    ASSERT_TRUE(log->set_status(p, &seq));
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
    const auto size = std::filesystem::file_size(native(log->file_name()));
    KT_TransLogFileGrpFopCp done = probe(in_src, in_dst, KT_CP_DONE);
    done.size_src = 77;
    std::uint32_t again = 0;
    ASSERT_TRUE(log->set_status(done, &again));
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
    EXPECT_EQ(got.transferred, 400);
    EXPECT_EQ(got.total, 1000);
    EXPECT_EQ(got.size_dst, 999);
    EXPECT_EQ(got.tm_dst.impl(), 1600000000);
    EXPECT_TRUE(got.tm_status.valid());
    EXPECT_EQ(got.prog, KT_TransLogFileGrpFopCp::kProgUnknown) << "progress is memory only";
}

TEST_F(JournalCp, OfTwoWholeRecordsOfOneEntryTheLaterWins) {
    auto log = make();
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_RUNNING), nullptr));
    KT_TransLogFileGrpFopCp first;
    ASSERT_TRUE(log->record(in_src, first));
    // The same record written whole once more at the end, with status done.
    std::string b = read(native(log->file_name()));
    std::string copy = b.substr(static_cast<std::size_t>(first.pos));
    copy[KT_TransLogFileGrpFopCp::kStatusAt] = KT_CP_DONE;
    write(native(log->file_name()), b + copy);
    auto r = back(*log);
    EXPECT_EQ(r->cp_count(), 1u);
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(r->record(in_src, got));
    EXPECT_EQ(got.status, KT_CP_DONE);
    EXPECT_EQ(got.pos, static_cast<std::int64_t>(b.size()));
    // The next change goes to the later copy.
    ASSERT_TRUE(r->update_prog(in_src, 5, 5, 10));
    EXPECT_EQ(u32_at(read(native(log->file_name())), b.size() + KT_TransLogFileGrpFopCp::kProgAt),
              5u);
}

TEST_F(JournalCp, ARecordCutShortIsDroppedAndOverwritten) {
    auto log = make();
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_DONE), nullptr));
    const auto whole = std::filesystem::file_size(native(log->file_name()));
    ASSERT_TRUE(log->set_status(probe(file({u"/", u"srv", u"logs", u"b"}), in_dst, 1), nullptr));
    std::string b = read(native(log->file_name()));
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
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log->inc_err(in_src, 3), 0u) << i;
    EXPECT_EQ(log->inc_err(in_src, 3), KT_LOG_SKIP_ERRORS);
    EXPECT_EQ(log->inc_err(file({u"/", u"none"}), 3), 0u);

    EXPECT_EQ(log->skip_del(in_src), KT_REQ_SKIP_INCOMPLETE);
    EXPECT_EQ(log->skip_del(file({u"/", u"none"})), 0u);
    ASSERT_TRUE(log->set_status(probe(in_src, in_dst, KT_CP_DONE), nullptr));
    EXPECT_EQ(log->skip_del(in_src), 0u);

    ASSERT_TRUE(log->log_cmd(seq, KT_TransLogTrans::kCmdSkip));
    KT_TransLogFileGrpFopCp rec;
    ASSERT_TRUE(log->record(in_src, rec));
    EXPECT_EQ(u32_at(read(native(log->file_name())),
                     static_cast<std::size_t>(rec.pos + KT_TransLogFileGrpFopCp::kSkipAt)),
              KT_LOG_SKIP_USER);
    EXPECT_EQ(back(*log)->skipped(in_src), KT_LOG_SKIP_USER);
    EXPECT_FALSE(log->log_cmd(seq + 10, KT_TransLogTrans::kCmdSkip));
}

TEST_F(JournalCp, ProcessedAndSkippedEntries) {
    auto log = make(KT_FILEOP_COMPARE);
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcDone));
    KT_TransLogFileGrpFopCp differ = probe(in_src, in_dst, KT_CP_DONE);
    ASSERT_TRUE(log->set_status(differ, nullptr));
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcDone)) << "files differ";
    EXPECT_TRUE(log->some_processed(KT_TransLogTrans::kProcNotDone));
    KT_TransLogFileGrpFopCp match = probe(in_src, in_dst, KT_CP_DONE);
    match.cmp = KT_CP_CMP_MATCH;
    ASSERT_TRUE(log->set_status(match, nullptr));
    EXPECT_TRUE(log->some_processed(KT_TransLogTrans::kProcDone));
    EXPECT_FALSE(log->some_skipped());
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
    KT_FileDataExt entry(u"access.log", KT_String(), 1000, KT_String(), KT_String(), KT_String(),
                         KT_Time(), KT_String(), KT_String());
    entry.set_flags(KT_FD_SZ_EXACT);
    KT_TransLogCp sub(log.get(), u"", entry, in_src, in_dst);
    ASSERT_TRUE(sub.set_file_name(sub_name));
    sub.set_mode_flags(true, KT_TRANS_BINARY, false, KT_TRANS_BINARY);
    ASSERT_TRUE(sub.create());
    KT_TransLogFileGrpFopCp p = probe(in_src, in_dst, KT_CP_RUNNING);
    p.sub.set_full(sub_name);
    std::uint32_t seq = 0;
    ASSERT_TRUE(log->set_status(p, &seq));
    ASSERT_TRUE(log->link_sublog(sub, seq));
    EXPECT_EQ(sub.link_id(), seq);
    KT_TransLogName own(log->file_name());
    own.make_rel();
    EXPECT_EQ(sub.link_name(), own.stored());
    EXPECT_EQ(own.stored().data(0), u't') << "relative to the folder";
    ASSERT_TRUE(sub.set_state(KT_TransLogCp::kReceiving));
    ASSERT_TRUE(sub.store_data(0, std::string(500, 'x').data(), 500));
    sub.progress(500);
    KT_TransLogFileGrpFopCp got;
    ASSERT_TRUE(log->record(in_src, got));
    EXPECT_EQ(got.prog, 50);
    EXPECT_EQ(got.transferred, 500);
    EXPECT_EQ(got.total, 1000);
    EXPECT_TRUE(log->tmp_used(sub_name));

    // Records naming files outside the folder, as a damaged journal may.
    write(outside("precious"), "user data");
    KT_TransLogFileGrpFopCp o = probe(file({u"/", u"srv", u"logs", u"o"}), in_dst, 1);
    o.sub.set_full(KT_TmpFileMan::singleton().str_path_log() + u"../precious");
    ASSERT_TRUE(log->set_status(o, nullptr));

    auto r = back(*log);
    unsigned outside_count = 0;
    ASSERT_TRUE(r->del_sublogs(&outside_count));
    EXPECT_EQ(outside_count, 1u);
    EXPECT_FALSE(std::filesystem::exists(native(sub_name)));
    EXPECT_EQ(read(outside("precious")), "user data");
    KT_String name;
    EXPECT_EQ(r->status(in_src, &name, nullptr, nullptr, nullptr, nullptr), KT_CP_RUNNING);
    EXPECT_TRUE(name.empty()) << "the name is cleared in place";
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
    KT_String text = u"x";
    EXPECT_EQ(log->status(in_src, nullptr, nullptr, &text, nullptr, nullptr), KT_CP_NONE);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(back(*log)->status(in_src, nullptr, nullptr, nullptr, nullptr, nullptr), KT_CP_NONE);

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

TEST_F(JournalCp, SetsChangeOnlyWhileTheRequestIsIdle) {
    auto log = make();
    const KT_TransFileSet other = set_of({u"/", u"x"}, {u"y"});
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_RUNNING));
    EXPECT_FALSE(log->set_sets(other, other));
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_QUEUED));
    EXPECT_TRUE(log->set_sets(other, other));
    EXPECT_FALSE(log->set_sets(other, other)) << "nothing differs";
    EXPECT_TRUE(log->set_src() == other);
}

}  // namespace
