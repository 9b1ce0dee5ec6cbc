// Request parameters prefilled from the data sources of a tree: what each kind takes from the
// source, the destination, the folders it inherits from and the root group.
#include <gtest/gtest.h>

#include <string>

#include "../core/ds_test_util.h"
#include "core/kt_login.h"
#include "core/kt_storage.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_sources.h"
#include "requests/kt_ds_params.h"
#include "test_text.h"

namespace ds_params_test {

using namespace ds_test;

std::string params_fixture() {
    std::ifstream in(std::string(TVX_REQ_DATA) + "/params.ds", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// params.ds: the root forces execution and sets the skip and compare rules; the FTP folder
// "Mirrors" copies server to server within one data source and lower-cases names, North
// inherits both, South keeps its own (always server to server, no conversion); the HTTP folder
// sets shared locks for 600 s and deletes entry by entry, Docs inherits that, Plain keeps the
// defaults (exclusive locks, delete at once); the
// local computer keeps update times and does not recycle; the SFTP source keeps update times.
class DsRequestParams : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write(params_fixture());
        ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
    }
    KT_FileManId id(const char16_t* name) {
        const KT_DsTreeNode* node = tree.find(KT_String(name));
        EXPECT_TRUE(node) << u8(KT_String(name));
        return node ? node->id() : KT_FileManId();
    }

    DataDir dir;
    KT_DsTree tree{nullptr};
    FakePool pool{&tree};
};

TEST_F(DsRequestParams, CopyTable) {
    struct Row {
        const char16_t* src;
        const char16_t* dst;
        bool dtrans;
        bool preserve_tm;
        KT_LOCK_TYPE lock;
        std::uint8_t conv;  // name conversion taken from the destination
    };
    const Row rows[] = {
        {u"North", u"North", true, false, KT_LOCK_EXCLUSIVE, 2},   // same source, folder's rule
        {u"North", u"South", false, false, KT_LOCK_EXCLUSIVE, 0},  // another source
        {u"South", u"North", true, false, KT_LOCK_EXCLUSIVE, 2},   // its own "always"
        {u"North", u"My Computer", false, true, KT_LOCK_EXCLUSIVE, 0},
        {u"Docs", u"Backup", false, true, KT_LOCK_SHARED, 0},
        {u"Plain", u"North", false, false, KT_LOCK_EXCLUSIVE, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(u8(KT_String(r.src)) + " -> " + u8(KT_String(r.dst)));
        const KT_FileReqTransParamsCp p = KT_DsParams::params_cp(tree, id(r.src), id(r.dst));
        EXPECT_EQ(p.dtrans(), r.dtrans);
        EXPECT_EQ(p.preserve_tm(), r.preserve_tm);
        EXPECT_EQ(p.lock_type(), r.lock);
        EXPECT_EQ(p.dfnm_rules().cmd(), r.conv);
        EXPECT_EQ(p.forced_exec(), KT_FEXEC_ON);
        EXPECT_EQ(p.skip_tmsz(), 2);
        EXPECT_EQ(p.cmp_method(), 5);
    }
    // Either source missing: the record's defaults, nothing from the root.
    const KT_FileManId gone(KT_DsId(KT_DS_NODE_FTP, u"GONE", u"", u""), 0);
    for (const auto& p : {KT_DsParams::params_cp(tree, gone, id(u"North")),
                          KT_DsParams::params_cp(tree, id(u"North"), gone)}) {
        EXPECT_EQ(p.forced_exec(), KT_FEXEC_OFF);
        EXPECT_EQ(p.skip_tmsz(), 0);
        EXPECT_EQ(p.mirror_cmp(), 7);
        EXPECT_TRUE(p.mfrag());
    }
}

TEST_F(DsRequestParams, FileOperationTable) {
    struct Row {
        KT_FILEOP op;
        KT_TRANS_MODE tmode;
    };
    const Row rows[] = {
        {KT_FILEOP_NL_TO_WIN, KT_TRANS_BINARY},
        {KT_FILEOP_NL_TO_UNIX, KT_TRANS_BINARY},
        {KT_FILEOP_EDIT, static_cast<KT_TRANS_MODE>(0)},
        {KT_FILEOP_REPLACE, static_cast<KT_TRANS_MODE>(0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.op));
        const KT_FileReqTransParamsCp p = KT_DsParams::params_fileop(tree, id(u"Docs"), r.op);
        EXPECT_EQ(p.tmode(), r.tmode);
        EXPECT_EQ(p.lock_type(), KT_LOCK_SHARED);
        EXPECT_EQ(p.lock_tmout(), 600u);
        EXPECT_EQ(p.forced_exec(), KT_FEXEC_ON);
    }
}

TEST_F(DsRequestParams, DeleteRenameMkdirTable) {
    struct Row {
        const char16_t* name;
        bool del_at_once;
        std::uint8_t conv;
        KT_LOCK_TYPE lock;
        std::uint32_t lock_tmout;
    };
    const Row rows[] = {
        {u"My Computer", false, 0, KT_LOCK_EXCLUSIVE, 0},  // no recycle bin
        {u"North", false, 2, KT_LOCK_EXCLUSIVE, 0},        // conversion from the folder
        {u"South", false, 0, KT_LOCK_EXCLUSIVE, 0},        // not inherited
        {u"Docs", false, 0, KT_LOCK_SHARED, 600},          // WebDAV settings of the folder
        {u"Plain", true, 0, KT_LOCK_EXCLUSIVE, 0},
        {u"Backup", false, 0, KT_LOCK_EXCLUSIVE, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(u8(KT_String(r.name)));
        const KT_FileManId i = id(r.name);
        const KT_FileReqTransParamsRm rm = KT_DsParams::params_rm(tree, i);
        EXPECT_EQ(rm.del_at_once(), r.del_at_once);
        EXPECT_FALSE(rm.del_check());
        EXPECT_TRUE(rm.filter().recursive());
        EXPECT_EQ(rm.lock_type(), r.lock);
        EXPECT_EQ(rm.lock_tmout(), r.lock_tmout);
        EXPECT_EQ(rm.forced_exec(), KT_FEXEC_ON);

        KT_FileReqTransParamsRen ren = KT_DsParams::params_ren(tree, i);
        EXPECT_EQ(ren.dfnm()->cmd(), r.conv);
        EXPECT_EQ(ren.lock_type(), r.lock);
        EXPECT_EQ(ren.forced_exec(), KT_FEXEC_ON);

        const KT_FileReqTransParamsMkdir mk = KT_DsParams::params_mkdir(tree, i);
        EXPECT_TRUE(mk.crparent());
        EXPECT_EQ(mk.lock_tmout(), r.lock_tmout);
        EXPECT_EQ(mk.forced_exec(), KT_FEXEC_ON);
    }
    // The local computer recycles by default.
    KT_DsTreeNodeStd local;
    EXPECT_TRUE(KT_DsParams::new_params_rm(local).del_at_once());
}

TEST_F(DsRequestParams, PermissionsCrawlWatch) {
    struct Row {
        KT_FILEOP op;
        bool recursive;
    };
    const Row rows[] = {{KT_FILEOP_LOCK, false}, {KT_FILEOP_UNLOCK, true}, {KT_FILEOP_NONE, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.op));
        const KT_FileReqTransParamsSetPerm p = KT_DsParams::params_setperm(tree, id(u"Docs"), r.op);
        EXPECT_EQ(p.filter().recursive(), r.recursive);
        EXPECT_EQ(p.lock_type(), KT_LOCK_SHARED);
        EXPECT_TRUE(p.subdirs_first());
        EXPECT_EQ(p.perm(), 0u);
        EXPECT_EQ(p.forced_exec(), KT_FEXEC_ON);
    }
    const KT_FileReqTransParamsCrawl crawl = KT_DsParams::params_crawl(tree, id(u"Docs"));
    EXPECT_TRUE(crawl.only_web_pages());
    EXPECT_FALSE(crawl.export_file());
    EXPECT_EQ(crawl.forced_exec(), KT_FEXEC_ON);
    const KT_FileReqTransParamsWatch watch = KT_DsParams::params_watch(tree, id(u"North"));
    EXPECT_EQ(watch.tm_poll(), 10u);
    EXPECT_TRUE(watch.use_pwd());
    EXPECT_EQ(watch.forced_exec(), KT_FEXEC_ON);

    // Without the root's forced execution the records ask their questions.
    KT_DsTree empty{nullptr};
    DataDir other;
    other.write("");
    ASSERT_TRUE(empty.load(nullptr));
    const KT_DsTreeNode* local = empty.find(KT_DS_NODE_STD, false);
    ASSERT_TRUE(local);
    EXPECT_EQ(KT_DsParams::params_watch(empty, local->id()).forced_exec(), KT_FEXEC_OFF);
}

// A pool whose one running manager filters its tree, downloads in one part and in ASCII.
class ManPool : public FakePool {
public:
    ManPool(const KT_DsTreeView* tree, const KT_FileManId& id, bool for_reqs)
        : FakePool(tree), id_(id), for_reqs_(for_reqs) {}
    bool man_req_settings(const KT_FileManId& id, KT_DsManReqSettings& s) const override {
        if (!(id == id_)) return false;
        s.tree_filter_on = true;
        s.filter_for_reqs = for_reqs_;
        s.filter.set_recursive(false);
        s.mfrag = false;
        s.tmode = 2;
        return true;
    }

private:
    KT_FileManId id_;
    bool for_reqs_;
};

TEST_F(DsRequestParams, RunningManagerHandsOverItsRequestSettings) {
    const KT_FileManId running(static_cast<const KT_DsId&>(id(u"North")), 2);
    {
        ManPool man(&tree, running, true);
        const KT_FileReqTransParamsCp cp = KT_DsParams::params_cp(tree, running, id(u"South"));
        EXPECT_FALSE(cp.filter().recursive());
        EXPECT_FALSE(cp.mfrag());
        EXPECT_EQ(cp.tmode(), KT_TRANS_ASCII);
        EXPECT_EQ(cp.skip_tmsz(), 2);  // the tree's part stays
        EXPECT_FALSE(KT_DsParams::params_rm(tree, running).filter().recursive());
        EXPECT_FALSE(KT_DsParams::params_ren(tree, running).filter().recursive());
        EXPECT_FALSE(KT_DsParams::params_mkdir(tree, running).filter().recursive());
        EXPECT_FALSE(
            KT_DsParams::params_setperm(tree, running, KT_FILEOP_NONE).filter().recursive());
        // A line-end conversion stays binary only when the manager does not say otherwise.
        EXPECT_EQ(KT_DsParams::params_fileop(tree, running, KT_FILEOP_NL_TO_WIN).tmode(),
                  KT_TRANS_ASCII);
        // Crawl and watch, the data source itself and another source take nothing.
        EXPECT_TRUE(KT_DsParams::params_crawl(tree, running).filter().recursive());
        EXPECT_TRUE(KT_DsParams::params_watch(tree, running).filter().recursive());
        EXPECT_TRUE(KT_DsParams::params_rm(tree, id(u"North")).filter().recursive());
        EXPECT_TRUE(KT_DsParams::params_cp(tree, id(u"South"), running).mfrag());
    }
    {
        // The filter not chosen for every request: the records keep their own.
        ManPool man(&tree, running, false);
        EXPECT_TRUE(KT_DsParams::params_rm(tree, running).filter().recursive());
        EXPECT_FALSE(KT_DsParams::params_cp(tree, running, running).mfrag());
    }
}

// A data source named by its place in the tree, as a tarvex:// address does.
TEST_F(DsRequestParams, ByLocation) {
    KT_DsTreeInfo info;
    ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_TVX, u"ftp|mirrors|north|", nullptr, 0, {}));
    ASSERT_EQ(info.list().size(), 1u);
    const KT_FileManId north = info.find_man();
    EXPECT_EQ(KT_DsParams::params_ren(tree, north).dfnm()->cmd(), 2);
    EXPECT_TRUE(KT_DsParams::params_cp(tree, north, north).dtrans());
    EXPECT_FALSE(KT_DsParams::params_cp(tree, north, id(u"South")).dtrans());
}

// The stored password goes out only for the server and user it was stored for.
TEST_F(DsRequestParams, StoredPasswordOnlyForItsServer) {
    KT_DsTreeNode* north = tree.find(KT_String(u"North"));
    ASSERT_TRUE(north);
    static_cast<KT_DsTreeNodeFtp*>(north)->params_ftp().ldata_ftp().set_pass(u"s3cret");
    struct Row {
        const char16_t* server;
        const char16_t* user;
        const char* pass;
    };
    const Row rows[] = {
        {u"north.example.org", u"mirror", "s3cret"},
        {u"other.example.org", u"mirror", ""},
        {u"north.example.org", u"someone", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(u8(KT_String(r.server)) + " " + u8(KT_String(r.user)));
        KT_DsTreeInfo info;
        KT_LoginData ldata(r.user, {});
        ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, r.server, &ldata,
                                  KT_DS_INFO_NEW | KT_DS_INFO_PASS, u"Mirrors|North"));
        EXPECT_EQ(u8(ldata.pass()), r.pass);
        ASSERT_FALSE(info.list().empty());
        EXPECT_TRUE(info.list().back()->new_node());
    }
}

// The records keep their kind through assignment, cloning and their binary form.
TEST(RequestParamRecords, KindsAssignCloneAndReadBack) {
    KT_FileReqTransParamsRm rm;
    rm.set_del_at_once(true);
    rm.set_name(u"cleanup");
    KT_FileReqTransParamsMkdir mk;
    mk.set_crparent(false);
    // Another kind gives only the common part.
    static_cast<KT_FileReqTransParams&>(rm) = mk;
    EXPECT_TRUE(rm.del_at_once());
    EXPECT_EQ(rm.name(), KT_String());
    KT_FileReqTransParamsMkdir mk2(static_cast<const KT_FileReqTransParams&>(mk));
    EXPECT_FALSE(mk2.crparent());
    EXPECT_EQ(mk2.type(), 18u);

    KT_FileReqTransParamsCp cp;
    cp.set_op_mode(3);
    cp.set_tmode(KT_TRANS_ASCII);
    cp.set_repl_srch(u"needle");
    cp.dfnm()->set_cmd(4);
    cp.set_dayspec(6);
    KT_FileReqTransParamsSetPerm sp;
    sp.set_perm(0644, 0777);
    sp.set_lock_type(KT_LOCK_SHARED);
    sp.set_tkns(u"a\r\nb", u"b");
    KT_FileReqTransParamsWatch wt;
    wt.set_email(KT_String(u"ops@example.org"));
    wt.set_tm_poll(3);
    KT_FileReqTransParamsCrawl cr;
    cr.set_export_path(u"/tmp/map.xml");
    cr.set_export_type(1);
    KT_FileReqTransParamsRen rn;
    rn.dfnm()->set_ren_srch(u"old");

    const KT_FileReqTransParams* all[] = {&cp, &sp, &wt, &cr, &rn, &rm, &mk};
    for (const KT_FileReqTransParams* p : all) {
        SCOPED_TRACE(p->type());
        KT_Stream mem;
        ASSERT_TRUE(p->write_bin(mem));
        const std::string written = bytes_of(mem);
        std::unique_ptr<KT_FileReqTransParams> back = p->clone();
        // Reading into a default record of the kind gives the same record back.
        KT_FileReqTransParamsCp fresh_cp;
        KT_FileReqTransParamsSetPerm fresh_sp;
        KT_FileReqTransParamsWatch fresh_wt;
        KT_FileReqTransParamsCrawl fresh_cr;
        KT_FileReqTransParamsRen fresh_rn;
        KT_FileReqTransParamsRm fresh_rm;
        KT_FileReqTransParamsMkdir fresh_mk;
        KT_FileReqTransParams* fresh[] = {&fresh_cp, &fresh_sp, &fresh_wt, &fresh_cr,
                                          &fresh_rn, &fresh_rm, &fresh_mk};
        KT_FileReqTransParams* target = nullptr;
        for (KT_FileReqTransParams* f : fresh)
            if (f->type() == p->type()) target = f;
        ASSERT_TRUE(target);
        ASSERT_TRUE(target->read_bin(mem));
        KT_Stream again;
        ASSERT_TRUE(target->write_bin(again));
        KT_Stream cloned;
        ASSERT_TRUE(back->write_bin(cloned));
        EXPECT_EQ(bytes_of(again), written);
        EXPECT_EQ(bytes_of(cloned), written);
    }
    KT_FileReqTransParamsCp cp_back(static_cast<const KT_FileReqTransParams&>(cp));
    EXPECT_TRUE(cp_back == cp);
    cp_back.set_mirror_tm(2);  // the schedule takes no part in the comparison
    EXPECT_TRUE(cp_back == cp);
    cp_back.set_repl_new(u"x");
    EXPECT_FALSE(cp_back == cp);
}

}  // namespace ds_params_test
