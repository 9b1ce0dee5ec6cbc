// The transfer journal: head fields patched in place, records appended and patched, and reading
// back (equal keys, records cut short, damaged files, names outside the journal folder).
#include "journal_fixture.h"

namespace journal_trans_test {

using journal_test::JournalFolder;
using journal_test::path_of;
using journal_test::TestLog;
using journal_test::u32_at;

// Works on the journal file itself: the tests change a journal through one object, then look at
// its raw bytes or read it back through another.
class JournalTrans : public JournalFolder {
protected:
    // Makes a top-level journal. Its result name has 15 characters, and both the layout test and
    // the test that rewrites the parameters depend on that length.
    std::unique_ptr<TestLog> make() {
        auto log = std::make_unique<TestLog>(next_name());
        log->params.set_id_ret(u"/tmp/result.txt");
        EXPECT_TRUE(log->create());
        return log;
    }
    // Opens a second object on the same file, often while the first is still open, so it shows
    // what has reached the file and not what the first object merely remembers.
    std::unique_ptr<TestLog> back(const TestLog& log) {
        auto b = std::make_unique<TestLog>(log.file_name());
        EXPECT_TRUE(b->restore());
        return b;
    }
    // Builds a file-operation record without a number or a sub-journal. The path together with its
    // directory flag is the key by which a later record finds the one to patch.
    static KT_TransLogFileGrpFop fop(std::initializer_list<const char16_t*> names, bool dir,
                                     std::uint8_t state) {
        KT_TransLogFileGrpFop r;
        r.path = KT_PathDefDir(path_of(names), dir);
        r.state = state;
        r.op = 2;
        return r;
    }
    // Kind and path together are the key of an answer; the answer itself is the part that a patch
    // changes.
    static KT_TransLogFileGrpAns ans(std::uint8_t kind, const KT_PathDef& path, std::uint8_t a) {
        KT_TransLogFileGrpAns r;
        r.kind = kind;
        r.path = path;
        r.ans = a;
        r.stamp = true;
        return r;
    }
};

TEST_F(JournalTrans, HeadLayoutOfATopLevelJournal) {
    auto log = make();
    const std::string b = read(native(log->file_name()));
    // The status takes four bytes, 75 to 78, which puts the matches flag at 79. The finish time
    // fills 92 to 99 and the history flag follows at 100.
    EXPECT_EQ(u32_at(b, 75), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(b[79], 0) << "matches flag";
    EXPECT_EQ(b.substr(92, 8), std::string(8, '\xFF')) << "finish time unset";
    EXPECT_EQ(b[100], 0) << "history flag";
    // The parameter record follows at 101: forced execution, no-history, start time, the name
    // of the result file.
    EXPECT_EQ(u32_at(b, 101), 0u);
    // Offset 114 is 101 + 4 + 1 + 8, behind the forced execution, the no-history flag and the
    // start time. The length counts characters, not bytes.
    EXPECT_EQ(u32_at(b, 114), 15u) << "length of the result-file name";
    // The 17 bytes are the fields up to and including the name's length, 4 + 1 + 8 + 4; the 30 are
    // its 15 characters at two bytes each. A result name of another length moves everything behind
    // it.
    EXPECT_EQ(log->kind_pos, 101 + 17 + 30 + KT_FileFilter::kRecord + 258);
}

TEST_F(JournalTrans, HeadFieldsArePatchedInPlace) {
    auto log = make();
    // Four patches to fields at different offsets, all made before the file is read, so one that
    // ran into its neighbour would show up below.
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_RUNNING));
    ASSERT_TRUE(log->set_matches(true));
    ASSERT_TRUE(log->set_req_hist(true));
    ASSERT_TRUE(log->set_tm_finished());
    const std::string b = read(native(log->file_name()));
    EXPECT_EQ(u32_at(b, 75), KT_REQ_STAT_RUNNING);
    EXPECT_EQ(b[79], 1);
    EXPECT_EQ(b[100], 1);
    EXPECT_NE(b.substr(92, 8), std::string(8, '\xFF'));
    auto r = back(*log);
    EXPECT_EQ(r->req_status(), KT_REQ_STAT_RUNNING);
    EXPECT_TRUE(r->matches_flag());
    EXPECT_TRUE(r->req_hist());
    EXPECT_EQ(r->tm_finished().impl(), log->tm_finished().impl());
    // This field lies behind the parameters. Reading it back unchanged shows that the patches did
    // not shift or overwrite what follows the head.
    EXPECT_EQ(r->kind_field, 0xA5A5A5A5u);
    EXPECT_EQ(r->id_ret(), KT_String(u"/tmp/result.txt"));
}

TEST_F(JournalTrans, AnUnchangedStatusWritesNothingAndCallsNoHook) {
    auto log = make();
    // A new journal is already queued, so this sets the value it has. It still returns true, but
    // the hook's counter stays at 0 until the status really changes.
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_QUEUED));
    EXPECT_EQ(log->status_changes, 0);
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_READY));
    EXPECT_EQ(log->status_changes, 1);
}

TEST_F(JournalTrans, AChildJournalHasItsKindFieldsAt80AndNoParameters) {
    TestLog log(next_name());
    log.init_link(9, next_name());
    // Set on purpose although a child does not store it: the start time must be invalid after the
    // restore.
    log.params.set_tm_start(KT_Time(1000));
    ASSERT_TRUE(log.create());
    // The position is 80 because the child's own fields begin right after the matches flag at 79,
    // with no finish time, history flag or parameter record between them.
    EXPECT_EQ(log.kind_pos, 80);
    auto r = back(log);
    EXPECT_EQ(r->kind_pos, 80);
    EXPECT_FALSE(r->tm_start().valid());
    EXPECT_TRUE(r->set_tm_finished()) << "memory only for a child";
}

TEST_F(JournalTrans, ParametersAreRewrittenOnlyAtTheirLength) {
    auto log = make();
    journal_test::TestParams p;
    p.set_id_ret(u"/tmp/result.txt");
    // The name may change from empty to "nightly" without changing the record's length; only the
    // result name, kept at its 15 characters here, would do that.
    p.set_name(u"nightly");
    p.set_no_hist(true);
    ASSERT_TRUE(log->set_trans_params(p));
    EXPECT_EQ(back(*log)->name(), KT_String(u"nightly"));
    EXPECT_TRUE(back(*log)->no_hist());
    // With 23 characters instead of 15 the record would grow by 16 bytes and run into the fields
    // behind it, so the call must fail and leave the file alone.
    p.set_id_ret(u"/tmp/another-result.txt");
    EXPECT_FALSE(log->set_trans_params(p)) << "a longer record would overwrite what follows";
    EXPECT_EQ(back(*log)->kind_field, 0xA5A5A5A5u);
}

TEST_F(JournalTrans, AppendPatchRestore) {
    auto log = make();
    // Each new record takes the next number: the answer 1, the message 2, the lock 3 and the file
    // operation 4, which is what seq must show below.
    ASSERT_TRUE(log->set_answer(ans(KT_LOG_ASK_OVERWRITE, path_of({u"/", u"a"}), KT_LOG_ANS_YES)));
    ASSERT_TRUE(log->add_msg(u"Started", KT_LOG_MSG_OTHER, false));
    KT_TransLogFileGrpLck lck;
    lck.path = KT_PathDefDir(path_of({u"/", u"dav"}), true);
    lck.token = u"opaquelocktoken:1";
    ASSERT_TRUE(log->set_lck(lck));
    std::uint32_t seq = 0;
    KT_TransLogFileGrpFop f = fop({u"/", u"a", u"b.txt"}, false, KT_FOP_PENDING);
    f.sub.set_full(KT_TmpFileMan::singleton().str_path_log() + u"tvx-00000000000000aa.tmp");
    ASSERT_TRUE(log->set_status(f, &seq));
    EXPECT_EQ(seq, 4u);
    // Patches.
    ASSERT_TRUE(log->set_answer(ans(KT_LOG_ASK_OVERWRITE, path_of({u"/", u"a"}), KT_LOG_ANS_NO)));
    // This record has no sub-journal, yet the name stored with the first one is still there after
    // the restore. A status patch must not wipe it.
    ASSERT_TRUE(log->set_status(fop({u"/", u"a", u"b.txt"}, false, KT_FOP_DONE), &seq));
    EXPECT_EQ(seq, 4u) << "a patched record keeps its number";
    lck.token = u"opaquelocktoken:2";
    ASSERT_TRUE(log->set_lck(lck));
    // The command finds its record by number, here the 4 that set_status gave back. It marks the
    // entry as skipped by the user but leaves its state at done, so the two are read separately
    // below.
    ASSERT_TRUE(log->log_cmd(4, KT_TransLogTrans::kCmdSkip));

    auto r = back(*log);
    EXPECT_EQ(r->srt(), 4u);
    EXPECT_EQ(r->answer(KT_LOG_ASK_OVERWRITE, path_of({u"/", u"a"})), KT_LOG_ANS_NO);
    EXPECT_EQ(r->last_msg(), KT_String(u"Started"));
    // The lock was set on the directory "dav" and is asked for by a path below it, so the lookup
    // has to go up through the parents.
    EXPECT_EQ(r->lck_tkn(path_of({u"/", u"dav", u"x"}), false), KT_String(u"opaquelocktoken:2"));
    KT_String sub;
    std::uint32_t skip = 0;
    bool found = false;
    EXPECT_EQ(r->status(KT_PathDefDir(path_of({u"/", u"a", u"b.txt"}), false), &sub, &skip, &found),
              KT_FOP_DONE);
    EXPECT_TRUE(found);
    EXPECT_EQ(skip, KT_LOG_SKIP_USER);
    EXPECT_EQ(sub, f.sub.full());
    EXPECT_TRUE(r->tmp_used(f.sub.full()));
    // The next record continues the numbering after the restore.
    ASSERT_TRUE(r->set_status(fop({u"/", u"c"}, true, KT_FOP_PENDING), &seq));
    EXPECT_EQ(seq, 5u);
}

TEST_F(JournalTrans, LockTokenUpdateRewritesOnlyTheTokenField) {
    auto log = make();
    KT_TransLogFileGrpLck lck;
    lck.path = KT_PathDefDir(path_of({u"/", u"d"}), true);
    EXPECT_TRUE(log->set_lck(lck)) << "an empty token for an unknown path";
    // Records are appended, so this size is the offset at which the record written next begins.
    // The two limits at the end are counted from it.
    const auto size0 = std::filesystem::file_size(native(log->file_name()));
    lck.token = u"t1";
    ASSERT_TRUE(log->set_lck(lck));
    const std::string before = read(native(log->file_name()));
    lck.token = u"t2";
    ASSERT_TRUE(log->set_lck(lck));
    const std::string after = read(native(log->file_name()));
    ASSERT_EQ(before.size(), after.size());
    std::size_t first = before.size();
    std::size_t last = 0;
    // Finds the first and last byte that differ between the two states. Equal sizes, checked
    // above, make it valid to compare them by index.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        first = std::min(first, i);
        last = i;
    }
    EXPECT_GE(first, size0 + 4) << "the record's type stays";
    // The range allowed for changes is 258 bytes long, from offset 4 to 261 of the record. The
    // path is outside it and must stay as it was.
    EXPECT_LT(last, size0 + 262);
}

TEST_F(JournalTrans, ALongLockTokenIsKeptAsTheRecordHoldsIt) {
    auto log = make();
    KT_TransLogFileGrpLck lck;
    lck.path = KT_PathDefDir(path_of({u"/", u"d"}), true);
    // Two characters more than the record can hold. The token is cut to 128 already in memory, so
    // the live journal and the restored one give the same answer.
    lck.token = KT_String(std::u16string(130, u't'));
    ASSERT_TRUE(log->set_lck(lck));
    const KT_PathDef below = path_of({u"/", u"d", u"f"});
    EXPECT_EQ(log->lck_tkn(below, false).length(), 128u);
    EXPECT_EQ(back(*log)->lck_tkn(below, false), log->lck_tkn(below, false));
}

TEST_F(JournalTrans, RepeatedErrorsCountInOneRecord) {
    auto log = make();
    ASSERT_TRUE(log->add_msg(u"timeout", KT_LOG_MSG_ERROR, true));
    ASSERT_TRUE(log->add_msg(u"refused", KT_LOG_MSG_ERROR, true));
    // The equal error is not the newest, with "refused" in between, but the search goes back
    // through the run of errors and counts it in the first record.
    ASSERT_TRUE(log->add_msg(u"timeout", KT_LOG_MSG_ERROR, true));
    EXPECT_EQ(log->msg_count(), 2u) << "a run of errors is searched";
    ASSERT_TRUE(log->add_msg(u"note", KT_LOG_MSG_OTHER, false));
    // Without the search the note stands in the way, so this becomes a fourth record: two from the
    // errors above, the note, and this one.
    ASSERT_TRUE(log->add_msg(u"timeout", KT_LOG_MSG_ERROR, false));
    EXPECT_EQ(log->msg_count(), 4u) << "without search another kind ends it";
    EXPECT_EQ(log->last_err(), KT_String(u"timeout"));
    auto r = back(*log);
    EXPECT_EQ(r->msg_count(), 4u);
}

TEST_F(JournalTrans, ErrorsPerEntryReachTheLimit) {
    auto log = make();
    const KT_PathDefDir p(path_of({u"/", u"f"}), false);
    ASSERT_TRUE(log->set_status(fop({u"/", u"f"}, false, KT_FOP_PENDING), nullptr));
    // With a limit of 3 the first three errors are allowed and the fourth makes the entry skipped.
    // Further errors keep giving the same answer.
    const std::uint32_t expected[] = {0, 0, 0, KT_LOG_SKIP_ERRORS, KT_LOG_SKIP_ERRORS};
    for (const std::uint32_t e : expected) EXPECT_EQ(log->inc_err(p, 3), e);
    // An entry without a record has nowhere to keep a count, so it does not reach the limit,
    // however often it fails.
    EXPECT_EQ(log->inc_err(KT_PathDefDir(path_of({u"/", u"none"}), false), 3), 0u);
}

TEST_F(JournalTrans, ACutLastRecordIsDroppedAndOverwritten) {
    auto log = make();
    ASSERT_TRUE(log->set_status(fop({u"/", u"one"}, false, KT_FOP_DONE), nullptr));
    const auto whole_first = std::filesystem::file_size(native(log->file_name()));
    ASSERT_TRUE(log->set_status(fop({u"/", u"two"}, false, KT_FOP_DONE), nullptr));
    const std::string whole = read(native(log->file_name()));
    // Runs from a cut exactly at the end of the first record, with nothing left of the second, to
    // one that lacks only the last byte. Each must give the same result.
    for (std::size_t cut = whole_first; cut < whole.size(); ++cut) {
        write(native(log->file_name()), whole.substr(0, cut));
        auto r = back(*log);
        EXPECT_EQ(r->fop_count(), 1u) << cut;
        // The number of the dropped record is free again, so numbering goes on from the first
        // record.
        EXPECT_EQ(r->srt(), 1u);
        // Must be written where the damaged record began. If it went behind the leftover bytes,
        // the next restore would stop at them and not reach it.
        ASSERT_TRUE(r->set_status(fop({u"/", u"3"}, false, KT_FOP_PENDING), nullptr));
        r->close();
        auto again = back(*log);
        EXPECT_EQ(again->fop_count(), 2u) << cut;
        bool found = false;
        again->status(KT_PathDefDir(path_of({u"/", u"3"}), false), nullptr, nullptr, &found);
        EXPECT_TRUE(found) << cut;
    }
}

TEST_F(JournalTrans, AJournalCutAtAnyByteRestoresAWholePrefix) {
    auto log = make();
    ASSERT_TRUE(log->set_answer(ans(KT_LOG_ASK_OVERWRITE, path_of({u"/", u"a"}), KT_LOG_ANS_YES)));
    ASSERT_TRUE(log->add_msg(u"Started", KT_LOG_MSG_OTHER, false));
    KT_TransLogFileGrpLck lck;
    lck.path = KT_PathDefDir(path_of({u"/", u"dav"}), true);
    lck.token = u"t";
    ASSERT_TRUE(log->set_lck(lck));
    ASSERT_TRUE(log->set_status(fop({u"/", u"a", u"b"}, false, KT_FOP_DONE), nullptr));
    log->close();
    const std::string whole = read(native(log->file_name()));
    // The kind fields end the part that a journal cannot do without, and they take four bytes
    // here. A shorter file is refused; from this length on it restores, if need be with no
    // records.
    const std::int64_t body_end = log->kind_pos + 4;
    unsigned last_records = 0;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        // Written anew from the full copy each time, because restore() itself shortens the file
        // when its end is damaged.
        write(native(log->file_name()), whole.substr(0, cut));
        TestLog r(log->file_name());
        const bool ok = r.restore();
        EXPECT_EQ(ok, static_cast<std::int64_t>(cut) >= body_end) << cut;
        if (!ok) continue;
        // Counts the records that survived, one possible for each of the four kinds. The count may
        // not fall as the cut moves on, and must reach 4 for the uncut file.
        const unsigned records =
            (r.answer(KT_LOG_ASK_OVERWRITE, path_of({u"/", u"a"})) ? 1 : 0) + r.msg_count() +
            (r.lck_tkn(path_of({u"/", u"dav", u"x"}), false).empty() ? 0 : 1) + r.fop_count();
        EXPECT_GE(records, last_records) << cut;
        last_records = records;
        EXPECT_LE(std::filesystem::file_size(native(log->file_name())), cut)
            << "what does not read whole is cut off";
    }
    EXPECT_EQ(last_records, 4u);
}

TEST_F(JournalTrans, TheLastOfEqualKeysWins) {
    auto log = make();
    ASSERT_TRUE(log->set_status(fop({u"/", u"x"}, false, KT_FOP_PENDING), nullptr));
    ASSERT_TRUE(log->set_answer(ans(KT_LOG_ASK_DELETE, path_of({u"/", u"x"}), KT_LOG_ANS_YES)));
    // Closed first, since the file is about to be changed behind the object's back.
    log->close();
    // A second record of each key, appended after them as a journal of an older writer would.
    KT_Stream tail;
    KT_TransLogFileGrpFop f = fop({u"/", u"x"}, false, KT_FOP_SKIP_USER);
    // The two records above took the numbers 1 and 2, so the appended ones carry on with 3 and 4.
    f.seq = 3;
    KT_TransLogFileGrpAns a = ans(KT_LOG_ASK_DELETE, path_of({u"/", u"x"}), KT_LOG_ANS_NO);
    a.seq = 4;
    ASSERT_TRUE(f.write_bin(tail));
    ASSERT_TRUE(a.write_bin(tail));
    std::string b = read(native(log->file_name()));
    b.append(reinterpret_cast<const char*>(tail.data()), tail.length());
    write(native(log->file_name()), b);

    auto r = back(*log);
    // The two records of one key are merged into one entry, not listed side by side.
    EXPECT_EQ(r->fop_count(), 1u);
    EXPECT_EQ(r->status(KT_PathDefDir(path_of({u"/", u"x"}), false), nullptr, nullptr, nullptr),
              KT_FOP_SKIP_USER);
    EXPECT_EQ(r->answer(KT_LOG_ASK_DELETE, path_of({u"/", u"x"})), KT_LOG_ANS_NO);
    // A patch goes to the record that won.
    ASSERT_TRUE(r->set_answer(ans(KT_LOG_ASK_DELETE, path_of({u"/", u"x"}), KT_LOG_ANS_YES)));
    r->close();
    // A second restore is the real proof: had the patch gone to the earlier record, the later one
    // would win again and the answer would still be no.
    EXPECT_EQ(back(*log)->answer(KT_LOG_ASK_DELETE, path_of({u"/", u"x"})), KT_LOG_ANS_YES);
}

TEST_F(JournalTrans, RestartKeepsLabelAndLinkAndDropsHistoryWhenAsked) {
    auto log = make();
    ASSERT_TRUE(log->set_req_hist(true));
    ASSERT_TRUE(log->add_msg(u"Terminated", KT_LOG_MSG_OTHER, false));
    // The argument says whether the history flag is kept. With false it is cleared, and the
    // messages go too, both in memory and in the file.
    ASSERT_TRUE(log->restart(false));
    EXPECT_TRUE(log->nomsgs());
    auto r = back(*log);
    EXPECT_FALSE(r->req_hist());
    EXPECT_TRUE(r->nomsgs());
}

TEST_F(JournalTrans, LabelsAreGivenOnce) {
    KT_TransLogTrans::set_new_label_id(41);
    TestLog log(next_name());
    EXPECT_EQ(log.set_label_id(), 42u);
    // A journal that already has a label gives it back and does not take another from the shared
    // counter.
    EXPECT_EQ(log.set_label_id(), 42u);
}

TEST_F(JournalTrans, AJournalNamingFilesOutsideTheFolderDeletesNothingThere) {
    write(outside("precious"), "user data");
    auto log = make();
    KT_TransLogFileGrpFop f = fop({u"/", u"a"}, false, KT_FOP_PENDING);
    // An absolute path elsewhere, the plain case of a name outside the folder.
    f.sub.set_full(from(outside("precious").string()));
    ASSERT_TRUE(log->set_status(f, nullptr));
    KT_TransLogFileGrpFop g = fop({u"/", u"b"}, false, KT_FOP_PENDING);
    // This one starts with the journal folder's own path and leaves it through "..", so comparing
    // only the beginning of the name would let it pass.
    g.sub.set_full(KT_TmpFileMan::singleton().str_path_log() + u"../precious");
    ASSERT_TRUE(log->set_status(g, nullptr));
    const KT_String inside_sub = next_name();
    KT_TransLogFileGrpFop h = fop({u"/", u"c"}, false, KT_FOP_PENDING);
    h.sub.set_full(inside_sub);
    ASSERT_TRUE(log->set_status(h, nullptr));
    auto r = back(*log);
    unsigned outside_count = 0;
    // Returns true even though two names were refused. Refusals are not failures; they are
    // reported through the count.
    EXPECT_TRUE(r->del_sublogs(&outside_count));
    EXPECT_EQ(outside_count, 2u);
    EXPECT_FALSE(std::filesystem::exists(native(inside_sub)));
    EXPECT_TRUE(r->del_log());
    EXPECT_FALSE(std::filesystem::exists(native(log->file_name())));
    EXPECT_EQ(read(outside("precious")), "user data");

    // A journal object whose own name lies outside refuses to delete it.
    TestLog stray(from(outside("precious").string()));
    EXPECT_FALSE(stray.del_log());
    EXPECT_EQ(read(outside("precious")), "user data");
}

TEST_F(JournalTrans, AFolderOfDamagedJournalsRestoresWhatIsWhole) {
    write(outside("precious"), "user data");
    std::vector<KT_String> whole_names;
    std::vector<std::string> bytes;
    for (int i = 0; i < 6; ++i) {
        auto log = make();
        KT_TransLogFileGrpFop f = fop({u"/", u"f"}, false, KT_FOP_PENDING);
        // Every journal names the same outside file, so each one that restores must report exactly
        // one refusal.
        f.sub.set_full(from(outside("precious").string()));
        ASSERT_TRUE(log->set_status(f, nullptr));
        ASSERT_TRUE(log->add_msg(u"Started", KT_LOG_MSG_OTHER, false));
        whole_names.push_back(log->file_name());
        bytes.push_back(read(native(log->file_name())));
    }
    // Damage: cut in the header, cut in the body, wrong magic, uncommitted; two stay whole (one
    // of them with its last record cut short).
    write(native(whole_names[0]), bytes[0].substr(0, 40));
    // Byte 120 lies behind the start of the parameter record at 101, so the head is present but
    // the body is incomplete.
    write(native(whole_names[1]), bytes[1].substr(0, 120));
    std::string b2 = bytes[2];
    b2[2] = 'Z';
    write(native(whole_names[2]), b2);
    std::string b3 = bytes[3];
    // This is the byte just before the status at 75. The rest of the file is whole, so the restore
    // is refused because of this byte alone.
    b3[74] = 0;
    write(native(whole_names[3]), b3);
    // Only the last record, the message, loses its end. The file operation before it survives,
    // which is why this journal too reports one outside name.
    write(native(whole_names[4]), bytes[4].substr(0, bytes[4].size() - 3));
    write(folder() / "not-a-journal.txt", "hello");
    ASSERT_TRUE(KT_TmpFileMan::singleton().init()) << "a new run: the counter starts at 0";

    unsigned restored = 0;
    unsigned rejected = 0;
    // The order in which a directory is listed is not fixed, so the loop only counts and does not
    // tie a result to a particular journal.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        if (!entry.is_regular_file()) continue;
        TestLog log(from(entry.path().string()));
        if (log.restore()) {
            ++restored;
            unsigned outside_count = 0;
            EXPECT_TRUE(log.del_sublogs(&outside_count));
            EXPECT_EQ(outside_count, 1u);
        } else {
            ++rejected;
            // Deleting works without a restore and even for the text file: what matters is that
            // the name lies in the folder, not what the file contains.
            EXPECT_TRUE(log.del_log());
        }
    }
    // The two are the untouched journal and the one with the short message. The five rejected are
    // the four other damaged journals and the text file.
    EXPECT_EQ(restored, 2u);
    EXPECT_EQ(rejected, 5u);
    EXPECT_EQ(read(outside("precious")), "user data");
    // The six journals took the numbers 1 to 6. After the counter's reset the next name is 7 only
    // because the names met in the loop raised it; starting over at 1 could hit a file that still
    // exists.
    EXPECT_EQ(native(next_name()), (folder() / "tvx-0000000000000007.tmp").string())
        << "names continue above every journal met";
}

TEST_F(JournalTrans, SomeProcessedAndSkipped) {
    auto log = make();
    // An empty journal has nothing done; one pending record below changes only the answer for what
    // is not done.
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcDone));
    ASSERT_TRUE(log->set_status(fop({u"/", u"f"}, false, KT_FOP_PENDING), nullptr));
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcDone));
    EXPECT_TRUE(log->some_processed(KT_TransLogTrans::kProcNotDone));
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_READY));
    // The record is still pending here, so this answer comes from the status of the request and
    // not from its entries.
    EXPECT_TRUE(log->some_processed(KT_TransLogTrans::kProcDone)) << "a ready request did it";
    EXPECT_FALSE(log->some_processed(KT_TransLogTrans::kProcNone));
    EXPECT_FALSE(log->some_skipped());
    // The same path as before, so the pending record is patched and the journal still has a single
    // entry, now a skipped one.
    ASSERT_TRUE(log->set_status(fop({u"/", u"f"}, false, KT_FOP_SKIP_ERRORS), nullptr));
    EXPECT_TRUE(log->some_skipped());
}

}  // namespace journal_trans_test
