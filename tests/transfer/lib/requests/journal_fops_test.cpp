// The journals of the rename, delete and make-directory requests: what they keep on the disk and
// read back, which journals cannot be read back, and what they refuse while their request runs.
#include <initializer_list>
#include <string>

#include "journal_fixture.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_log_trans_mkdir.h"
#include "requests/kt_trans_log_trans_ren.h"
#include "requests/kt_trans_log_trans_rm.h"

namespace journal_fops_test {

using journal_test::JournalFolder;
using journal_test::path_of;

// Uses EXPECT_TRUE because GoogleTest's ASSERT macros return without a value and so can't stand in
// a function that returns a list.
KTTL::KT_ListVal<KT_String> names_of(std::initializer_list<const char16_t*> names) {
    KTTL::KT_ListVal<KT_String> out;
    for (const char16_t* n : names) EXPECT_TRUE(out.append(KT_String(n)));
    return out;
}

// Builds an equal id on each call, so the tests can write one and later compare what was read with
// another.
KT_FileManId man_id() {
    return KT_FileManId(KT_DsId(2, KT_String(u"server"), KT_String(u"u"), KT_String()), 3);
}

class JournalFops : public JournalFolder {};

TEST_F(JournalFops, EachKindReadsBackWhatItWrote) {
    // The names are taken outside the blocks below because they are all that links a writer to its
    // reader: each writing journal is destroyed at the end of its block, and a new object then
    // opens the same file.
    const KT_String rm_name = next_name();
    const KT_String ren_name = next_name();
    const KT_String mkdir_name = next_name();
    {
        KT_FileReqTransParamsRm p;
        p.set_del_at_once(true);
        p.set_del_check(true);
        KT_TransLogTransRm log(rm_name,
                               KT_TransFileSet(path_of({u"/", u"a"}), names_of({u"x", u"y*"})), p);
        log.set_id(man_id());
        ASSERT_TRUE(log.create());
    }
    {
        KT_FileReqTransParamsRen p;
        KT_DstFileNameMan rules;
        rules.set_cmd(KT_DST_REN_REPLACE);
        rules.set_ren_srch(u"old");
        rules.set_ren_repl(u"new");
        p.set_dfnm(rules);
        KT_TransLogTransRen log(ren_name,
                                KT_TransFileSet(path_of({u"/", u"src"}), names_of({u"x"})),
                                KT_TransFileSet(path_of({u"/", u"dst"}), names_of({u"z"})), p);
        log.set_id(man_id());
        // Set on the journal itself, not through the parameters; it is read back below as conv().
        log.set_fileop(KT_FILEOP_NAME_CONV);
        ASSERT_TRUE(log.create());
    }
    {
        KT_FileReqTransParamsMkdir p;
        p.set_crparent(false);
        KT_TransLogTransMkdir log(mkdir_name, path_of({u"/", u"new", u"dir"}), p);
        log.set_id(man_id());
        ASSERT_TRUE(log.create());
    }

    // Built with an empty set and default parameters, so the path, names and id checked below can
    // only have come from the file.
    KT_TransLogTransRm rm(rm_name, KT_TransFileSet(), KT_FileReqTransParamsRm());
    ASSERT_TRUE(rm.restore());
    EXPECT_EQ(rm.type(), KT_LOG_DEL);
    EXPECT_TRUE(rm.set().path() == path_of({u"/", u"a"}));
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(rm.files_rm(names));
    EXPECT_EQ(names.list_count(), 2u);
    // The mask is kept as it was given, in its place in the list, and is not expanded to file
    // names.
    EXPECT_EQ(names.at(1), KT_String(u"y*"));
    EXPECT_TRUE(rm.del_at_once());
    EXPECT_TRUE(rm.del_check());
    EXPECT_TRUE(rm.id_man() == man_id());

    KT_TransLogTransRen ren(ren_name, KT_TransFileSet(), KT_TransFileSet(),
                            KT_FileReqTransParamsRen());
    ASSERT_TRUE(ren.restore());
    EXPECT_EQ(ren.type(), KT_LOG_REN);
    EXPECT_TRUE(ren.conv());
    EXPECT_TRUE(ren.set_src().path() == path_of({u"/", u"src"}));
    EXPECT_TRUE(ren.set_dst().path() == path_of({u"/", u"dst"}));
    // The list still holds "x" and "y*" from the delete journal. Finding "z" at index 0 shows that
    // the call replaces the contents and doesn't append to them.
    ASSERT_TRUE(ren.files_ren_dst(names));
    EXPECT_EQ(names.at(0), KT_String(u"z"));
    EXPECT_EQ(ren.dfnm().cmd(), KT_DST_REN_REPLACE);
    EXPECT_EQ(ren.dfnm().ren_repl(), KT_String(u"new"));
    EXPECT_TRUE(ren.id_man() == man_id());

    KT_TransLogTransMkdir mk(mkdir_name, KT_PathDef(), KT_FileReqTransParamsMkdir());
    ASSERT_TRUE(mk.restore());
    EXPECT_EQ(mk.type(), KT_LOG_MKDIR);
    EXPECT_TRUE(mk.path() == path_of({u"/", u"new", u"dir"}));
    EXPECT_FALSE(mk.crparent());
    EXPECT_TRUE(mk.id_man() == man_id());
}

// Whether a journal without names is acceptable depends on its link: a linked one may lack them,
// an unlinked one may not.
TEST_F(JournalFops, ATopLevelJournalWithoutNamesIsNotReadBack) {
    struct Case {
        const char* what;
        bool linked;  // a journal of a subfolder, linked to its parent's
        bool named;
        bool readable;
    };
    for (const Case& c : {Case{"top level without names", false, false, false},
                          Case{"top level with names", false, true, true},
                          Case{"subfolder without names", true, false, true}}) {
        SCOPED_TRACE(c.what);
        const KT_String rm_name = next_name();
        const KT_String ren_name = next_name();
        // One list serves the delete set and both rename sets, so a case has names everywhere or
        // nowhere.
        const auto names = c.named ? names_of({u"x"}) : KTTL::KT_ListVal<KT_String>();
        {
            KT_TransLogTransRm rm(rm_name, KT_TransFileSet(path_of({u"/", u"a"}), names),
                                  KT_FileReqTransParamsRm());
            KT_TransLogTransRen ren(ren_name, KT_TransFileSet(path_of({u"/", u"a"}), names),
                                    KT_TransFileSet(path_of({u"/", u"b"}), names),
                                    KT_FileReqTransParamsRen());
            if (c.linked) {
                // The link is set before create(), so it is already known when the journal is
                // first written. The parent is just a fresh name here; no journal is created under
                // it.
                rm.init_link(1, next_name());
                ren.init_link(1, next_name());
            }
            // Creation succeeds in all three cases, even without names at top level; it is the
            // restore() below that refuses such a journal.
            ASSERT_TRUE(rm.create());
            ASSERT_TRUE(ren.create());
        }
        KT_TransLogTransRm rm(rm_name, KT_TransFileSet(), KT_FileReqTransParamsRm());
        EXPECT_EQ(rm.restore(), c.readable);
        KT_TransLogTransRen ren(ren_name, KT_TransFileSet(), KT_TransFileSet(),
                                KT_FileReqTransParamsRen());
        EXPECT_EQ(ren.restore(), c.readable);
        if (c.readable && c.linked) {
            // A subfolder's journal without names handles every entry of its folder.
            KTTL::KT_ListVal<KT_String> out;
            // False here means that there is no list to work through, not that the journal is
            // damaged: restore() has just succeeded.
            EXPECT_FALSE(rm.files_rm(out));
            EXPECT_FALSE(ren.files_ren_src(out));
        }
    }
}

TEST_F(JournalFops, TheUndeterminedForcedExecutionCountsAsOn) {
    for (const KT_FEXEC_TYPE given : {KT_FEXEC_OFF, KT_FEXEC_ON, KT_FEXEC_UNDEF}) {
        KT_FileReqTransParamsRm p;
        p.set_forced_exec(given);
        // The journal has an empty name and is never created, since forced_exec() is answered from
        // the parameters without a file.
        KT_TransLogTransRm log(KT_String(), KT_TransFileSet(), p);
        // Only KT_FEXEC_OFF gives false; KT_FEXEC_ON and KT_FEXEC_UNDEF both give true.
        EXPECT_EQ(log.forced_exec(), given != KT_FEXEC_OFF);
    }
}

TEST_F(JournalFops, TheSetsChangeOnlyWhileTheRequestNeitherRunsNorIsPaused) {
    KT_TransLogTransRm log(next_name(), KT_TransFileSet(path_of({u"/", u"a"}), names_of({u"x"})),
                           KT_FileReqTransParamsRm());
    ASSERT_TRUE(log.create());
    const KT_TransFileSet other(path_of({u"/", u"b"}), names_of({u"y"}));
    // The result tells whether the sets were changed, so false is not necessarily an error. This
    // check comes while the status still allows changes, which leaves equality as the only reason
    // for the refusal.
    EXPECT_FALSE(log.set_sets(log.set())) << "an equal set changes nothing";
    ASSERT_TRUE(log.set_req_status(KT_REQ_STAT_RUNNING));
    EXPECT_FALSE(log.set_sets(other));
    // A refused call must leave the old set whole, so the path is still /a and not /b.
    EXPECT_TRUE(log.set().path() == path_of({u"/", u"a"}));
    // The refusal lasts only as long as the status does: back at ready, the same set that was
    // turned down above is accepted.
    ASSERT_TRUE(log.set_req_status(KT_REQ_STAT_READY));
    EXPECT_TRUE(log.set_sets(other));
    EXPECT_TRUE(log.set().path() == path_of({u"/", u"b"}));
}

TEST_F(JournalFops, TheDescriptionNamesTheFolders) {
    const KT_PathMan rules;
    KT_TransLogTransRen ren(next_name(), KT_TransFileSet(path_of({u"/", u"src"}), names_of({u"x"})),
                            KT_TransFileSet(path_of({u"/", u"dst"}), KTTL::KT_ListVal<KT_String>()),
                            KT_FileReqTransParamsRen());
    ASSERT_TRUE(ren.create());
    // Called after create(), so the description goes into a journal that already exists; the
    // checks below look for it in the file, not in the object.
    ASSERT_TRUE(ren.add_info(rules));
    KT_TransLogTransMkdir mk(next_name(), path_of({u"/", u"p", u"new"}),
                             KT_FileReqTransParamsMkdir());
    ASSERT_TRUE(mk.create());
    ASSERT_TRUE(mk.add_info(rules));
    // Searches the raw bytes of the file for the text as UTF-16, low byte first, wherever it may
    // stand. Taking the base class lets it serve both journal kinds.
    auto holds = [this](KT_TransLogTrans& log, const std::u16string& text) {
        const std::string bytes = read(native(log.file_name()));
        std::string needle;
        for (const char16_t c : text) {
            needle.push_back(static_cast<char>(c & 0xFF));
            needle.push_back(static_cast<char>(c >> 8));
        }
        return bytes.find(needle) != std::string::npos;
    };
    EXPECT_TRUE(holds(ren, u"Source: /src"));
    EXPECT_TRUE(holds(ren, u"Destination: /dst"));
    // The folder the new directory goes into.
    EXPECT_TRUE(holds(mk, u"Location: /p"));
    // The search covers the whole file, so this also requires that the path kept for restoring is
    // not stored as one string joined with slashes.
    EXPECT_FALSE(holds(mk, u"/p/new"));
}

}  // namespace journal_fops_test
