// The copy parameter record: defaults, its binary form, the comparison used against duplicates,
// what it takes from a running file manager, and its rewrite in place inside a journal.
#include "journal_fixture.h"
#include "model/kt_ds_pool.h"
#include "model/kt_req_params.h"
#include "test_text.h"

namespace journal_params_cp_test {

using journal_test::JournalFolder;

// The length of the common part of a default record.
std::size_t common_len() {
    KT_FileReqTransParamsCp p;
    KT_Stream out;
    // The qualified name switches off virtual dispatch, so the base class's own write_bin runs and
    // the copy fields stay out of the count. The tests below use this length as the offset where
    // the copy part begins.
    EXPECT_TRUE(static_cast<const KT_FileReqTransParams&>(p).KT_FileReqTransParams::write_bin(out));
    return out.length();
}

// Bytes between the common part and the first replace text. Offsets used below: 2 transfer mode, 8
// mirror test, 19 multi-part; a field added or moved here shifts everything after it.
constexpr std::size_t kFixed = 21;
// Two bytes for a UTF-16 unit. The search and the new text both have this width, so the name rules
// begin at kFixed + 2 * kReplBytes after the common part, whatever the texts hold.
constexpr std::size_t kReplBytes = 2 * KT_FileReqTransParamsCp::kReplField;

// The values of the fixed fields all differ from their defaults (multi-part is off because it
// starts on), so a field lost in writing or reading shows up. 0x01020304 and 0x0506 have distinct
// bytes, which also exposes a wrong byte order.
KT_FileReqTransParamsCp filled() {
    KT_FileReqTransParamsCp p;
    p.set_op_mode(3);
    p.set_skip_tmsz(2);
    p.set_tmode(KT_TRANS_ASCII);
    p.set_cmp_method(0x1F);
    p.set_mirror_tm(3);
    p.set_mirror_cmp(5);
    p.set_tm_def(0x01020304);
    p.set_dayspec(0x0506);
    p.set_del_src(true);
    p.set_dtrans(true);
    p.set_preserve_tm(true);
    p.set_repl_csens(true);
    p.set_mfrag(false);
    p.set_sel_app(true);
    p.set_repl_srch(u"needle");
    p.set_repl_new(u"thread");
    p.dfnm()->set_cmd(KT_DST_REN_UPPER);
    p.set_name(u"nightly");
    return p;
}

TEST(CopyParams, ADefaultRecordWritesZerosButTheMirrorTestAndMultiPart) {
    KT_FileReqTransParamsCp p;
    EXPECT_EQ(p.type(), 15u);
    EXPECT_EQ(p.mirror_cmp(), 7);
    EXPECT_TRUE(p.mfrag());
    EXPECT_EQ(p.tmode(), 0);
    EXPECT_FALSE(p.del_src());
    EXPECT_TRUE(p.repl_srch().empty());

    KT_Stream out;
    ASSERT_TRUE(p.write_bin(out));
    const std::string b = bytes_of(out);
    const std::size_t at = common_len();
    // Start from 21 zeros and patch the two exceptions: the mirror test, 7, at offset 8 and the
    // multi-part flag at offset 19.
    std::string fixed(kFixed, '\0');
    fixed[8] = 7;
    fixed[19] = 1;
    EXPECT_EQ(b.substr(at, kFixed), fixed);
    EXPECT_EQ(b.substr(at + kFixed, 2 * kReplBytes), std::string(2 * kReplBytes, '\0'));
    KT_Stream rules;
    ASSERT_TRUE(KT_DstFileNameMan().write_bin(rules));
    // The substring runs to the end of the record, so this also proves that nothing follows the
    // rules. Comparing with a default rule object's own output keeps the rules' layout out of this
    // test.
    EXPECT_EQ(b.substr(at + kFixed + 2 * kReplBytes), bytes_of(rules));
}

TEST(CopyParams, FieldsSitAtTheirOffsetsAndReadBack) {
    const KT_FileReqTransParamsCp p = filled();
    KT_Stream out;
    ASSERT_TRUE(p.write_bin(out));
    const std::string b = bytes_of(out);
    // The result-file name is empty in both records and the name a fixed field, so the copy
    // fields start where they start in a default record.
    const std::size_t at = common_len();
    // In order: operation mode 3, skip 2, transfer mode 2 with three zero bytes after it,
    // comparison method 0x1F, mirror time 3, mirror test 5, then 04 03 02 01 and 06 05 with the
    // low byte first, and six flags of which only multi-part is 0. The explicit length is needed
    // because the string would otherwise end at the first zero byte.
    const std::string expect_fixed("\x03\x02\x02\x00\x00\x00\x1F\x03\x05\x04\x03\x02\x01\x06\x05"
                                   "\x01\x01\x01\x01\x00\x01",
                                   kFixed);
    EXPECT_EQ(b.substr(at, kFixed), expect_fixed);
    // The text is stored as UTF-16 with the low byte first: six letters, twelve bytes. The length
    // is given for the same reason as above.
    EXPECT_EQ(b.substr(at + kFixed, 12), std::string("n\0e\0e\0d\0l\0e\0", 12));

    KT_FileReqTransParamsCp q;
    ASSERT_TRUE(q.read_bin(out));
    EXPECT_TRUE(q == p);
    // The comparison above leaves out the mirror values, the schedule and the name, so a loss
    // there would go unnoticed without these single checks.
    EXPECT_EQ(q.mirror_tm(), 3);
    EXPECT_EQ(q.mirror_cmp(), 5);
    EXPECT_EQ(q.tm_def(), 0x01020304u);
    EXPECT_EQ(q.dayspec(), 0x0506);
    EXPECT_EQ(q.repl_new(), KT_String(u"thread"));
    EXPECT_EQ(q.dfnm_rules().cmd(), KT_DST_REN_UPPER);
    EXPECT_EQ(q.name(), KT_String(u"nightly"));
}

TEST(CopyParams, ReplaceTextsAreFixedFieldsCutAt256) {
    KT_FileReqTransParamsCp p;
    KT_Stream empty;
    ASSERT_TRUE(p.write_bin(empty));
    // One text beyond the limit and one exactly on it: 300 units are cut to 256 by the setter,
    // while 256 must stay whole.
    p.set_repl_srch(KT_String(std::u16string(300, u's')));
    p.set_repl_new(KT_String(std::u16string(256, u'n')));
    EXPECT_EQ(p.repl_srch().length(), 256u);
    EXPECT_EQ(p.repl_new().length(), 256u);
    KT_Stream full;
    ASSERT_TRUE(p.write_bin(full));
    EXPECT_EQ(full.length(), empty.length()) << "the record keeps its length";
    KT_FileReqTransParamsCp q;
    ASSERT_TRUE(q.read_bin(full));
    EXPECT_EQ(q.repl_srch(), p.repl_srch());
    EXPECT_EQ(q.repl_new(), p.repl_new());
}

TEST(CopyParams, ARecordCutAnywhereFailsToRead) {
    KT_Stream out;
    ASSERT_TRUE(filled().write_bin(out));
    const std::size_t whole = out.length();
    const std::size_t at = common_len();
    // Inside each fixed field, inside both replace texts and inside the rules.
    const std::size_t cuts[] = {at,      at + 1,  at + 4,  at + 7,  at + 10, at + 14, at + 15,
                                at + 20, at + 21, at + 300, at + 21 + kReplBytes + 1, whole - 1};
    for (std::size_t keep : cuts) {
        SCOPED_TRACE(keep);
        // Each round shortens its own copy, so the next cut again starts from the whole record.
        KT_Stream cut(out);
        cut.shrink_tail(whole - keep);
        KT_FileReqTransParamsCp q;
        EXPECT_FALSE(q.read_bin(cut));
    }
}

TEST(CopyParams, ADamagedTransferModeLeavesTheChoiceToTheFile) {
    KT_Stream out;
    ASSERT_TRUE(filled().write_bin(out));
    // Offset 2 of the copy part is the transfer mode, and 9 is none of the modes. The reader
    // replaces the bad value with 0, automatic, and still accepts the record.
    out.data()[common_len() + 2] = 9;
    KT_FileReqTransParamsCp q;
    ASSERT_TRUE(q.read_bin(out));
    EXPECT_EQ(q.tmode(), 0);
}

TEST(CopyParams, TheComparisonLeavesOutScheduleAndMirrorTest) {
    using Change = void (*)(KT_FileReqTransParamsCp&);
    struct Case {
        const char* what;
        Change change;
        bool equal;
    };
    // Rows marked true are fields that may differ between two requests still taken as duplicates.
    // A row marked false works only if its new value differs from filled(), which is why
    // multi-part is switched on here and the flags that filled() sets are switched off.
    const Case cases[] = {
        {"mirror_tm", [](KT_FileReqTransParamsCp& p) { p.set_mirror_tm(1); }, true},
        {"tm_def", [](KT_FileReqTransParamsCp& p) { p.set_tm_def(60); }, true},
        {"dayspec", [](KT_FileReqTransParamsCp& p) { p.set_dayspec(3); }, true},
        {"mirror_cmp", [](KT_FileReqTransParamsCp& p) { p.set_mirror_cmp(1); }, true},
        {"name", [](KT_FileReqTransParamsCp& p) { p.set_name(u"other"); }, true},
        {"op_mode", [](KT_FileReqTransParamsCp& p) { p.set_op_mode(0); }, false},
        {"skip_tmsz", [](KT_FileReqTransParamsCp& p) { p.set_skip_tmsz(1); }, false},
        {"tmode", [](KT_FileReqTransParamsCp& p) { p.set_tmode(KT_TRANS_BINARY); }, false},
        {"cmp_method", [](KT_FileReqTransParamsCp& p) { p.set_cmp_method(1); }, false},
        {"del_src", [](KT_FileReqTransParamsCp& p) { p.set_del_src(false); }, false},
        {"dtrans", [](KT_FileReqTransParamsCp& p) { p.set_dtrans(false); }, false},
        {"preserve_tm", [](KT_FileReqTransParamsCp& p) { p.set_preserve_tm(false); }, false},
        {"repl_csens", [](KT_FileReqTransParamsCp& p) { p.set_repl_csens(false); }, false},
        {"mfrag", [](KT_FileReqTransParamsCp& p) { p.set_mfrag(true); }, false},
        {"sel_app", [](KT_FileReqTransParamsCp& p) { p.set_sel_app(false); }, false},
        {"repl_srch", [](KT_FileReqTransParamsCp& p) { p.set_repl_srch(u"x"); }, false},
        {"repl_new", [](KT_FileReqTransParamsCp& p) { p.set_repl_new(u"x"); }, false},
        {"dfnm", [](KT_FileReqTransParamsCp& p) { p.dfnm()->set_cmd(KT_DST_REN_KEEP); }, false},
        {"filter",
         [](KT_FileReqTransParamsCp& p) {
             // filled() leaves the filter at its default, so recursion is the single difference.
             KT_FileFilter f;
             f.set_recursive(false);
             p.set_filter(f);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are built anew for each row, so a row sees its own change and none of the
        // earlier ones.
        const KT_FileReqTransParamsCp a = filled();
        KT_FileReqTransParamsCp b = filled();
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
    }
}

TEST(CopyParams, InheritTakesMultiPartAndTheManagersTransferMode) {
    struct Case {
        std::uint8_t man_tmode;
        KT_TRANS_MODE before;
        KT_TRANS_MODE after;
    };
    // Manager values 0 and 1 leave the record's mode alone; 2 and 3 replace it, even where the
    // record already had a choice, as the last row shows with ASCII turning into binary.
    const Case cases[] = {
        {0, static_cast<KT_TRANS_MODE>(0), static_cast<KT_TRANS_MODE>(0)},  // automatic
        {1, KT_TRANS_ASCII, KT_TRANS_ASCII},  // automatic keeps the record's
        {2, static_cast<KT_TRANS_MODE>(0), KT_TRANS_ASCII},
        {3, static_cast<KT_TRANS_MODE>(0), KT_TRANS_BINARY},
        {3, KT_TRANS_ASCII, KT_TRANS_BINARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.man_tmode));
        KT_DsManReqSettings man;
        man.tmode = c.man_tmode;
        // A fresh record has multi-part on, so finding it off afterwards proves that the value
        // came from the manager.
        man.mfrag = false;
        // The filter is handed over only when both switches are on.
        man.tree_filter_on = true;
        man.filter_for_reqs = true;
        man.filter.set_recursive(false);
        KT_FileReqTransParamsCp p;
        p.set_tmode(c.before);
        // Through the base, as the factories call it.
        static_cast<KT_FileReqTransParams&>(p).inherit(man);
        EXPECT_EQ(p.tmode(), c.after);
        EXPECT_FALSE(p.mfrag());
        EXPECT_FALSE(p.filter().recursive()) << "the common part took the manager's filter";
    }
}

TEST(CopyParams, AnotherKindsRecordGivesOnlyTheCommonPart) {
    KT_FileReqTransParamsCp p = filled();
    KT_FileReqTransParamsRm rm;
    rm.set_name(u"cleanup");
    rm.set_no_hist(true);
    // The cast selects the base class's assignment, which takes the common fields and leaves the
    // copy fields of p as they were.
    static_cast<KT_FileReqTransParams&>(p) = rm;
    EXPECT_EQ(p.name(), KT_String(u"cleanup"));
    EXPECT_TRUE(p.no_hist());
    EXPECT_EQ(p.op_mode(), 3);
    EXPECT_EQ(p.repl_srch(), KT_String(u"needle"));

    // Constructing from a base reference depends on what the reference really denotes: a copy
    // record is taken whole, any other kind gives its common part and the copy fields get
    // defaults. The day specification is checked separately because the comparison skips it.
    KT_FileReqTransParamsCp whole(static_cast<const KT_FileReqTransParams&>(filled()));
    EXPECT_TRUE(whole == filled());
    EXPECT_EQ(whole.dayspec(), 0x0506);
    const KT_FileReqTransParamsCp common(static_cast<const KT_FileReqTransParams&>(rm));
    EXPECT_EQ(common.mirror_cmp(), 7) << "defaults for the copy fields";
    EXPECT_EQ(common.name(), KT_String(u"cleanup"));
}

// A journal that keeps a copy record (the parameter part of a copy journal).
class CpParamLog : public KT_TransLogTrans {
public:
    using KT_TransLogTrans::KT_TransLogTrans;
    std::uint8_t type() const override { return KT_LOG_TRANS_CP; }
    KT_FileReqTransParamsCp params;

protected:
    // The base class reaches the record through this pointer when it creates, changes or restores
    // the journal. The record stays a member of the log, so the pointer must not be deleted or
    // kept beyond the log's life.
    KT_FileReqTransParams* params_impl() override { return &params; }
};

using CopyParamsInJournal = JournalFolder;

TEST_F(CopyParamsInJournal, ChangedReplaceTextsAreRewrittenInPlace) {
    CpParamLog log(next_name());
    log.params = filled();
    // The journal is created with a one-unit text so that the later change to 200 units would
    // lengthen the file if the field were not of fixed width.
    log.params.set_repl_srch(u"a");
    ASSERT_TRUE(log.create());
    const auto size = std::filesystem::file_size(native(log.file_name()));

    KT_FileReqTransParamsCp changed = filled();
    changed.set_repl_srch(KT_String(std::u16string(200, u'x')));
    // The shorter direction: nothing of the old "thread" may remain after the rewrite.
    changed.set_repl_new(u"");
    changed.set_op_mode(1);
    ASSERT_TRUE(log.set_trans_params(changed));
    EXPECT_EQ(std::filesystem::file_size(native(log.file_name())), size);

    // A second object reads the file, so the comparison covers what reached the journal and not
    // what the first object holds in memory.
    CpParamLog back(log.file_name());
    ASSERT_TRUE(back.restore());
    EXPECT_TRUE(back.params == changed);
    EXPECT_EQ(back.params.repl_srch().length(), 200u);
}

}  // namespace journal_params_cp_test
