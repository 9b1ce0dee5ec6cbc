// The command processor over a host that records what it is asked: the dispatch, the switches
// of each verb, the result file, the data sources that REG and UNREG make and remove, the rules
// for lines from the network and the lines that must not run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../core/ds_test_util.h"
#include "../core/log_capture.h"
#include "core/kt_informer.h"
#include "facade/kt_cmd_proc.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_sources.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_fman_params.h"
#include "model/kt_req_params.h"
#include "requests/kt_file_req_task.h"

namespace cmd_proc_test {

using ds_test::DataDir;
using ds_test::FakePool;

// Keeps the errors and the notifications it is given.
class RecInformer : public KT_Informer {
public:
    RecInformer() : KT_Informer(false) {}
    void send(KT_Msg* msg) override {
        if (auto* n = dynamic_cast<KT_MsgStdNtf*>(msg)) ntfs.push_back(n->ntf());
        KT_Informer::destroy(msg);
    }
    std::vector<std::string> errors;
    std::vector<unsigned> ntfs;

protected:
    void process_err(unsigned char code, const KT_String& text) override {
        errors.push_back(std::to_string(code) + " " + u8(text));
    }
};

// One call of a request factory.
struct Call {
    std::string what;  // "copy", "mkdir", "remove", "rename", "watch"
    KT_FileManId src, dst;
    std::string src_path, dst_path, new_name;
    std::unique_ptr<KT_FileReqTransParams> params;
    KT_FILEOP fop = KT_FILEOP_NONE;
};

class FakeHost : public KT_CmdHost {
public:
    explicit FakeHost(KT_DsTree& tree) : tree_(tree) {}

    KT_Informer& informer() override { return inf; }
    KT_DsTree& tree() override { return tree_; }
    std::uint32_t copy(const KT_FileManId& src, const KT_FileManId& dst, const KT_String& sp,
                       const KT_String& dp, const KT_FileReqTransParamsCp& params, KT_FILEOP fop,
                       KT_String& why) override {
        deltemp_during.push_back(deltemp);
        return made("copy", src, dst, sp, dp, KT_String(), params, fop, why);
    }
    std::uint32_t mkdir(const KT_FileManId& id, const KT_String& path,
                        const KT_FileReqTransParamsMkdir& params, KT_String& why) override {
        return made("mkdir", id, id, path, KT_String(), KT_String(), params, KT_FILEOP_NONE, why);
    }
    std::uint32_t rename(const KT_FileManId& id, const KT_String& path, const KT_String& name,
                         const KT_FileReqTransParamsRm& params, KT_String& why) override {
        return made("rename", id, id, path, KT_String(), name, params, KT_FILEOP_NONE, why);
    }
    std::uint32_t remove(const KT_FileManId& id, const KT_String& path,
                         const KT_FileReqTransParamsRm& params, KT_String& why) override {
        return made("remove", id, id, path, KT_String(), KT_String(), params, KT_FILEOP_NONE, why);
    }
    std::uint32_t watch(const KT_FileManId& id, const KT_FileReqTransParamsWatch& params,
                        KT_String& why) override {
        return made("watch", id, id, KT_String(), KT_String(), KT_String(), params, KT_FILEOP_NONE,
                    why);
    }
    KT_String file_op_tmp(const KT_String& path) override {
        return KT_String(u"/tmp/tvx-fileop/") + path.part(path.length() - 5, path.length());
    }
    bool set_deltemp(bool on) override { return std::exchange(deltemp, on); }
    bool upd_fman_param(KT_DsTreeNode*) override { return true; }
    bool update_ds(KT_DsTreeNode* node, const KT_DsTreeNode* copy) override {
        ++updates;
        return tree_.update(node, copy, 0);
    }
    bool add_task(const KT_FileReqTask& task) override {
        tasks.emplace_back(task.type(), task.target());
        return true;
    }
    KT_FileReqInfoMan* man_info() override { return &info; }

    RecInformer inf;
    std::vector<Call> calls;
    std::vector<std::pair<unsigned, std::uint32_t>> tasks;
    std::vector<bool> deltemp_during;
    KT_FileReqInfoMan info;
    bool deltemp = true;
    int updates = 0;
    std::uint32_t next_id = 7;  // 0: the factories fail
    std::string fail_why;       // their reason then

private:
    std::uint32_t made(const char* what, const KT_FileManId& src, const KT_FileManId& dst,
                       const KT_String& sp, const KT_String& dp, const KT_String& name,
                       const KT_FileReqTransParams& params, KT_FILEOP fop, KT_String& why) {
        Call c;
        c.what = what;
        c.src = src;
        c.dst = dst;
        c.src_path = u8(sp);
        c.dst_path = u8(dp);
        c.new_name = u8(name);
        c.params = params.clone();
        c.fop = fop;
        calls.push_back(std::move(c));
        if (next_id == 0) {
            why = ku(fail_why);
            inf.set_err(2, why);
        }
        return next_id;
    }

    KT_DsTree& tree_;
};

class CmdProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("");
        ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
        out = dir.dir() + "/out";
        std::filesystem::create_directory(out);
        result_file = dir.dir() + "/result.txt";
    }

    bool run(const std::string& line, KT_CMD_ORIGIN origin = KT_CMD_LOCAL) {
        return proc.run(ku(line), origin);
    }
    std::string result() const {
        std::ifstream in(result_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool has_result() const { return std::filesystem::exists(result_file); }
    void drop_result() { std::filesystem::remove(result_file); }
    const KT_FileReqTransParamsCp& cp(std::size_t i = 0) const {
        return static_cast<const KT_FileReqTransParamsCp&>(*host.calls.at(i).params);
    }
    KT_DsTreeNode* at(const std::string& loc) {
        KT_DsTreeInfo info;
        if (!tree.get_info(info, KT_DS_NODE_TVX, ku(loc), nullptr, KT_DS_INFO_GROUPS, KT_String()))
            return nullptr;
        return info.list().empty() ? nullptr : info.list()[0]->orig();
    }
    // The analyser's registration of its log set.
    void reg_log_set() {
        ASSERT_TRUE(run("reg \"/Result=" + result_file +
                        "\" /NoInfo /RdOnly /UseNew \"ftp://tvxftp@127.0.0.1:2121/logs\" "
                        "\"Logvane|Website3|LogSet1|\""))
            << (host.inf.errors.empty() ? "" : host.inf.errors.back());
        EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
        drop_result();
    }

    DataDir dir;
    KT_DsTree tree{nullptr};
    FakePool pool{&tree};
    FakeHost host{tree};
    KT_CmdProc proc{host};
    std::string out;
    std::string result_file;
};

TEST_F(CmdProcTest, RegisterFilesTheLogSetBelowTheFtpGroup) {
    reg_log_set();
    KT_DsTreeNode* node = at("FTP|Logvane|Website3|LogSet1|");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->type(), KT_DS_NODE_FTP);
    EXPECT_EQ(u8(node->srv()), "127.0.0.1:2121");
    EXPECT_EQ(u8(node->usr()), "tvxftp");
    EXPECT_TRUE(node->opts()->rdonly());
    EXPECT_FALSE(node->opts()->temporary());
    EXPECT_EQ(u8(node->params()->path_def()), "/logs");
    EXPECT_TRUE(host.inf.errors.empty());

    // Again with another folder: the same data source, updated.
    ASSERT_TRUE(run("REG /NOINFO ftp://tvxftp@127.0.0.1:2121/var/log Logvane|Website3|LogSet1|"));
    EXPECT_EQ(at("FTP|Logvane|Website3|LogSet1|"), node);
    EXPECT_EQ(u8(node->params()->path_def()), "/var/log");
    EXPECT_EQ(at("FTP|Logvane|Website3|")->list().size(), 1u);
}

// The user's own data source for the server and user (as the client's connection wizard files
// it, below the FTP group, named after the server) keeps its folder: the log set gets a data
// source of its own beside it, and later registrations change that one only.
TEST_F(CmdProcTest, RegisterLeavesTheUsersOwnSourceOfTheSameServerAlone) {
    ASSERT_TRUE(run("REG /NOINFO ftp://tvxftp:secret@127.0.0.1:2121/home/tvxftp"));
    KT_DsTreeNode* own = at("FTP|127.0.0.1:2121|");
    ASSERT_TRUE(own);
    reg_log_set();
    KT_DsTreeNode* set = at("FTP|Logvane|Website3|LogSet1|");
    ASSERT_TRUE(set);
    EXPECT_NE(set, own);
    EXPECT_EQ(u8(set->params()->path_def()), "/logs");
    EXPECT_TRUE(set->opts()->rdonly());
    EXPECT_EQ(u8(own->params()->path_def()), "/home/tvxftp");
    EXPECT_FALSE(own->opts()->rdonly());
    EXPECT_EQ(u8(own->params()->ldata().pass()), "secret");

    ASSERT_TRUE(run("REG /NOINFO /RDONLY /USENEW /KEEPPASS ftp://tvxftp@127.0.0.1:2121/var/log "
                    "Logvane|Website3|LogSet1|"));
    EXPECT_EQ(at("FTP|Logvane|Website3|LogSet1|"), set);
    EXPECT_EQ(u8(set->params()->path_def()), "/var/log");
    EXPECT_EQ(u8(own->params()->path_def()), "/home/tvxftp");
    EXPECT_EQ(host.updates, 1) << "the log set's source only";

    // The analyser's download names the log set's source, which now exists.
    ASSERT_TRUE(run("CP /Binary /SkipSz /Force tarvex://FTP|Logvane|Website3|LogSet1|/var/log/* " +
                    out));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(KT_FileManId(host.calls[0].src, 0), set->id());
    ASSERT_TRUE(run("UNREG /NOINFO tarvex://FTP|Logvane|Website3|LogSet1|"));
    EXPECT_EQ(at("FTP|127.0.0.1:2121|"), own);
    EXPECT_EQ(u8(own->params()->path_def()), "/home/tvxftp");
}

TEST_F(CmdProcTest, RegisterRefusesWhatIsNoUri) {
    struct Row {
        std::string line, error;
    };
    const Row rows[] = {
        {"REG /NOINFO /tmp/logs a|", "2 Invalid URI /tmp/logs."},
        {"REG /NOINFO gopher://h/ a|", "2 Invalid URI gopher://h/."},
        {"REG /NOINFO /KEEP ftp://h/ a|", "2 Unrecognized parameter KEEP."},
    };
    for (const Row& r : rows) {
        host.inf.errors.clear();
        EXPECT_FALSE(run("REG \"/RESULT=" + result_file + "\"" + r.line.substr(3)));
        ASSERT_EQ(host.inf.errors.size(), 1u) << r.line;
        EXPECT_EQ(host.inf.errors[0], r.error);
        EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n" + r.error.substr(2));
    }
}

TEST_F(CmdProcTest, AnalyserDownloadLine) {
    reg_log_set();
    const std::string line = "CP \"/Result=" + result_file +
                             "\" /Binary /SkipSz /Force "
                             "\"tarvex://FTP|Logvane|Website3|LogSet1|/logs/*\" \"" +
                             out + "\"";
    ASSERT_TRUE(run(line));
    EXPECT_EQ(proc.id_new(), 7u);
    ASSERT_EQ(host.calls.size(), 1u);
    const Call& c = host.calls[0];
    EXPECT_EQ(c.what, "copy");
    EXPECT_EQ(c.src_path, "/logs/*");
    EXPECT_EQ(c.dst_path, out + "/") << "an existing folder gets one trailing separator";
    EXPECT_EQ(u8(c.src.name1()), u8(at("FTP|Logvane|Website3|LogSet1|")->id().name1()));
    EXPECT_EQ(c.dst.type(), KT_DS_NODE_STD);
    EXPECT_EQ(cp().tmode(), KT_TRANS_BINARY);
    EXPECT_EQ(cp().skip_tmsz(), 2);
    EXPECT_EQ(cp().forced_exec(), KT_FEXEC_ON);
    EXPECT_EQ(cp().op_mode(), 0);
    EXPECT_EQ(u8(cp().id_ret()), result_file) << "the request writes the result file";
    EXPECT_FALSE(has_result());
    EXPECT_EQ(host.deltemp_during, std::vector<bool>{false});
    EXPECT_TRUE(host.deltemp) << "the deletion of temporary data sources is back on";
    EXPECT_TRUE(host.inf.errors.empty());
}

TEST_F(CmdProcTest, CopySwitchesAndTiming) {
    struct Row {
        std::string line;
        unsigned skip_tmsz, tmode, mirror_tm, dayspec, tm_def, op_mode;
        bool del_src;
    };
    const std::string src = " ftp://h/a/x.log " + out;
    const Row rows[] = {
        {"CP /SKIPSZ /SKIPTMSZ" + src, 1, 0, 0, 0, 0, 0, false},
        {"CP /ascii /delsrc" + src, 0, 2, 0, 0, 0, 0, true},
        {"SYNCHRO" + src, 0, 0, 0, 0, 0, 1, false},
        {"MIRROR1 /TIMING=weekly:mon,22:30" + src, 0, 0, 3, 1, 81000, 2, false},
        {"MIRROR2 /TIMING=02:00" + src, 0, 0, 0, 0, 7200, 3, false},
        {"mirror1 \"/timing=MONTHLY:15,6:00:30\"" + src, 0, 0, 4, 15, 21630, 2, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        host.calls.clear();
        ASSERT_TRUE(run(r.line)) << (host.inf.errors.empty() ? "" : host.inf.errors.back());
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(cp().skip_tmsz(), r.skip_tmsz);
        EXPECT_EQ(static_cast<unsigned>(cp().tmode()), r.tmode);
        EXPECT_EQ(cp().mirror_tm(), r.mirror_tm);
        EXPECT_EQ(cp().dayspec(), r.dayspec);
        EXPECT_EQ(cp().tm_def(), r.tm_def);
        EXPECT_EQ(cp().op_mode(), r.op_mode);
        EXPECT_EQ(cp().del_src(), r.del_src);
        EXPECT_EQ(host.calls[0].src.type(), KT_DS_NODE_FTP);
        EXPECT_EQ(host.calls[0].src_path, "/a/x.log");
    }
    EXPECT_TRUE(host.inf.errors.empty());
}

TEST_F(CmdProcTest, CopyFailures) {
    struct Row {
        std::string line, error;
    };
    const std::string src = " ftp://h/a/x.log " + out;
    const Row rows[] = {
        {"MIRROR1 /TIMING=DAILY:25" + src, "Invalid timing parameter (DAILY:25)."},
        {"MIRROR1 /TIMING=WEEKLY:xyz,1:00" + src, "Invalid timing parameter (WEEKLY:xyz,1:00)."},
        {"CP /TIMING=02:00" + src, "Unrecognized parameter TIMING=02:00."},
        {"CP /ASCII /BINARY" + src, "ASCII and BINARY modes cannot be specified together."},
        {"CP /FORCE=1" + src, "Unrecognized parameter FORCE=1."},
        {"CP nothing://h/x " + out, "Invalid URI nothing://h/x."},
        {"CP ftp://h/x relative", "Invalid URI relative."},
        {"CP \"ftp://u:top secret@h/x\" relative", "Invalid URI relative."},
        {"CP relative " + out, "Invalid URI relative."},
        {"RM \"foo://me:pa ss@h/x\"", "Invalid URI foo://me:***@h/x."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        host.inf.errors.clear();
        const std::string verb = r.line.substr(0, r.line.find(' '));
        EXPECT_FALSE(run(verb + " \"/RESULT=" + result_file + "\"" + r.line.substr(verb.size())));
        ASSERT_EQ(host.inf.errors.size(), 1u);
        EXPECT_EQ(host.inf.errors[0], "2 " + r.error);
        EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n" + r.error);
        drop_result();
        // NOERR keeps the report back, not the result file.
        host.inf.errors.clear();
        EXPECT_FALSE(
            run(verb + " /NOERR \"/RESULT=" + result_file + "\"" + r.line.substr(verb.size())));
        EXPECT_TRUE(host.inf.errors.empty());
        EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n" + r.error);
        drop_result();
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(CmdProcTest, FactoryFailureFailsTheCommandWithItsMessage) {
    host.next_id = 0;
    host.fail_why = "Invalid source file name  .";
    EXPECT_FALSE(run("CP \"/RESULT=" + result_file + "\" ftp://h/x " + out));
    EXPECT_EQ(proc.id_new(), 0u);
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nInvalid source file name  .");
    EXPECT_EQ(host.inf.errors, std::vector<std::string>{"2 Invalid source file name  ."})
        << "reported once, by the factory";
    EXPECT_TRUE(host.deltemp);
    drop_result();
    host.fail_why.clear();
    EXPECT_FALSE(run("MKDIR \"/RESULT=" + result_file + "\" ftp://h/new"));
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nThe request could not be created.");
}

TEST_F(CmdProcTest, SingleRequestVerbs) {
    ASSERT_TRUE(run("MKDIR /FORCE ftp://h/a/b"));
    ASSERT_TRUE(run("RM \"/RESULT=" + result_file + "\" ftp://h/a/b"));
    ASSERT_TRUE(run("REN ftp://h/a/b c"));
    ASSERT_TRUE(run("WATCH ftp://h/a"));
    ASSERT_TRUE(run("RM " + out + "/gone.txt"));
    ASSERT_EQ(host.calls.size(), 5u);
    EXPECT_EQ(host.calls[0].what, "mkdir");
    EXPECT_EQ(host.calls[0].src_path, "/a/b");
    EXPECT_EQ(host.calls[0].params->forced_exec(), KT_FEXEC_ON);
    EXPECT_TRUE(static_cast<KT_FileReqTransParamsMkdir&>(*host.calls[0].params).crparent());
    EXPECT_EQ(host.calls[1].what, "remove");
    EXPECT_EQ(u8(host.calls[1].params->id_ret()), result_file);
    EXPECT_FALSE(static_cast<KT_FileReqTransParamsRm&>(*host.calls[1].params).del_at_once());
    EXPECT_EQ(host.calls[2].what, "rename");
    EXPECT_EQ(host.calls[2].new_name, "c");
    EXPECT_EQ(host.calls[3].what, "watch");
    EXPECT_EQ(static_cast<KT_FileReqTransParamsWatch&>(*host.calls[3].params).tm_poll(), 10u);
    EXPECT_EQ(host.calls[4].src.type(), KT_DS_NODE_STD);
    EXPECT_EQ(host.calls[4].src_path, out + "/gone.txt");
    EXPECT_FALSE(has_result()) << "the request writes it";
    EXPECT_TRUE(host.inf.errors.empty());
}

TEST_F(CmdProcTest, FileOperationsGoToATemporaryFile) {
    ASSERT_TRUE(run("OPEN ftp://h/docs/a.txt"));
    ASSERT_TRUE(run("EDIT ftp://h/docs/b.txt"));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].fop, KT_FILEOP_OPEN);
    EXPECT_EQ(host.calls[0].dst_path, "/tmp/tvx-fileop/a.txt");
    EXPECT_EQ(host.calls[0].dst.type(), KT_DS_NODE_STD);
    EXPECT_EQ(host.calls[1].fop, KT_FILEOP_EDIT);
    EXPECT_FALSE(run("OPEN ftp://h/docs/a.txt /tmp/x"));
    EXPECT_EQ(host.inf.errors.back(), "2 Invalid number of parameters.");
}

TEST_F(CmdProcTest, Dispatch) {
    struct Row {
        std::string line;
        bool ok;
        std::vector<std::string> errors;
        std::vector<unsigned> ntfs;
    };
    const std::string src = " ftp://h/x.log " + out;
    const Row rows[] = {
        {"CP" + src + " /FORCE", false, {"2 Invalid number of parameters."}, {}},
        {"CP /AUTO_EXIT /AUTO_PWROFF" + src, false, {"2 Unrecognized parameter AUTO_PWROFF."}, {3}},
        {"CP /auto_suspend" + src, true, {}, {5}},
        {"FOO a", false, {"2 Unrecognized command FOO."}, {}},
        {"frob /AUTO_EXIT", false, {"2 Unrecognized command FROB."}, {3}},
        {"QUIT /AUTO_EXIT", true, {}, {3}},
        {"help", true, {}, {}},
        {"HELP /X", false, {"2 Unrecognized parameter X."}, {}},
        {"EXIT /NOERR", false, {"2 Unrecognized parameter NOERR."}, {}},
        {"", true, {}, {}},
        {"   ", true, {}, {}},
        {"CP /NOREST" + src, true, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        host.inf.errors.clear();
        host.inf.ntfs.clear();
        EXPECT_EQ(run(r.line), r.ok);
        EXPECT_EQ(host.inf.errors, r.errors);
        EXPECT_EQ(host.inf.ntfs, r.ntfs);
    }
}

TEST_F(CmdProcTest, RequestControl) {
    host.info.set_hist(true, false);
    EXPECT_TRUE(run("STOP all"));
    host.info.set_hist(false, false);
    EXPECT_TRUE(run("PAUSE ALL"));
    ASSERT_EQ(host.tasks.size(), 2u);
    EXPECT_EQ(host.tasks[0].second, 0xFFFFFFFFu);
    EXPECT_EQ(host.tasks[1].second, 0xFFFFFFFEu);
    for (const char* bad : {"12x", "x", "-3", "99999999999"}) {
        host.inf.errors.clear();
        EXPECT_FALSE(run(std::string("DROP ") + bad));
        EXPECT_EQ(host.inf.errors,
                  std::vector<std::string>{std::string("2 Invalid request ID (") + bad + ")."});
    }
    host.inf.errors.clear();
    EXPECT_FALSE(run("DROP 12")) << "no request has that label";
    EXPECT_EQ(host.inf.errors, std::vector<std::string>{"2 Invalid request ID (12)."});
    EXPECT_FALSE(run("DROP /FORCE 12"));
    EXPECT_EQ(host.inf.errors.back(), "2 Unrecognized parameter FORCE.");
    EXPECT_EQ(host.tasks.size(), 2u);
}

TEST_F(CmdProcTest, UnregisterRemovesTheLogSet) {
    reg_log_set();
    ASSERT_TRUE(run("Unreg \"/Result=" + result_file +
                    "\" /NoInfo \"tarvex://FTP|Logvane|Website3|LogSet1|\""));
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    EXPECT_FALSE(at("FTP|Logvane|Website3|LogSet1|"));
    drop_result();
    EXPECT_FALSE(run("Unreg \"/Result=" + result_file +
                     "\" /NoInfo \"tarvex://FTP|Logvane|Website3|LogSet1|\""));
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nInvalid data source.");
}

TEST_F(CmdProcTest, UnregisterOfAFixedFolderKeepsTheMarksBelowIt) {
    reg_log_set();
    KT_DsTreeNode* node = at("FTP|Logvane|Website3|LogSet1|");
    ASSERT_TRUE(node && node->opts()->rdonly());
    EXPECT_FALSE(run("UNREG \"/RESULT=" + result_file + "\" /NOINFO tarvex://FTP|"));
    EXPECT_EQ(host.inf.errors, std::vector<std::string>{"2 This data source cannot be removed."});
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n");
    EXPECT_EQ(at("FTP|Logvane|Website3|LogSet1|"), node);
    EXPECT_TRUE(node->opts()->rdonly()) << "the refused removal left the read-only mark alone";
    // A folder made by the registration goes with its read-only data source.
    ASSERT_TRUE(run("UNREG /NOINFO tarvex://FTP|Logvane|"));
    EXPECT_FALSE(at("FTP|Logvane|"));
}

TEST_F(CmdProcTest, LinesFromTheNetwork) {
    const std::string inside = dir.dir() + "/net";
    std::filesystem::create_directory(inside);
    proc.set_net_result_dir(ku(inside));
    const std::string ok_file = inside + "/r.txt";
    const std::string src = " ftp://h/x.log " + out;
    struct Row {
        std::string line;
        std::string error;
        bool file;  // the result file in the folder is written
    };
    const Row rows[] = {
        {"OPEN \"/RESULT=" + ok_file + "\" ftp://h/x.log",
         "The command OPEN is not accepted from the network.", true},
        {"view ftp://h/x.log", "The command VIEW is not accepted from the network.", false},
        {"EDIT ftp://h/x.log", "The command EDIT is not accepted from the network.", false},
        {"PRINT ftp://h/x.log", "The command PRINT is not accepted from the network.", false},
        {"CP /AUTO_PWROFF \"/RESULT=" + ok_file + "\"" + src,
         "The parameter AUTO_PWROFF is not accepted from the network.", true},
        {"CP /auto_exit /AUTO_SUSPEND" + src,
         "The parameter AUTO_SUSPEND is not accepted from the network.", false},
        {"CP \"/RESULT=" + result_file + "\"" + src,
         "The result file " + result_file + " is outside the folder of remote commands.", false},
        {"CP \"/RESULT=" + inside + "/../escape.txt\"" + src,
         "The result file " + inside + "/../escape.txt is outside the folder of remote commands.",
         false},
        {"CP \"/RESULT=r.txt\"" + src,
         "The result file r.txt is outside the folder of remote commands.", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        host.inf.errors.clear();
        host.inf.ntfs.clear();
        EXPECT_FALSE(run(r.line, KT_CMD_NET));
        EXPECT_EQ(host.inf.errors, std::vector<std::string>{"2 " + r.error});
        EXPECT_TRUE(host.inf.ntfs.empty());
        EXPECT_EQ(std::filesystem::exists(ok_file), r.file);
        std::filesystem::remove(ok_file);
    }
    EXPECT_FALSE(has_result());
    EXPECT_FALSE(std::filesystem::exists(dir.dir() + "/escape.txt"));
    EXPECT_TRUE(host.calls.empty());

    // What is allowed runs.
    EXPECT_TRUE(run("CP /AUTO_EXIT \"/RESULT=" + ok_file + "\"" + src, KT_CMD_NET));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(u8(cp().id_ret()), ok_file);
    // The same user's lines keep the whole language.
    EXPECT_TRUE(run("OPEN ftp://h/docs/a.txt"));
    // Without a folder no result file is taken from the network.
    proc.set_net_result_dir(KT_String());
    EXPECT_FALSE(run("CP \"/RESULT=" + ok_file + "\"" + src, KT_CMD_NET));
}

TEST_F(CmdProcTest, LinesThatMustNotRun) {
    const std::string res = "\"/RESULT=" + result_file + "\"";
    struct Row {
        KT_String line;
        std::string error;
        bool file;
    };
    KT_String nul = ku("CP " + res + " ftp://h/a");
    nul += KT_String(std::u16string_view(u"\0b", 2));
    nul += ku(" " + out);
    KT_String huge = ku("CP " + res + " ftp://h/");
    huge += KT_String(std::u16string(1 << 20, u'a'));
    huge += ku(" " + out);
    const Row rows[] = {
        {ku("CP " + res + " \"ftp://h/a " + out),
         "The command line has a quote that is never closed.", true},
        {nul,
         "The command line holds the control character 0 at column " +
             std::to_string(3 + res.size() + 11) + ".",
         true},
        {huge, "The command line is longer than 32768 characters.", true},
        {ku("STOP " + res + " \"12"), "The command line has a quote that is never closed.", false},
    };
    for (const Row& r : rows) {
        host.inf.errors.clear();
        ASSERT_TRUE(run("MKDIR ftp://h/made"));
        ASSERT_EQ(proc.id_new(), 7u);
        host.calls.clear();
        EXPECT_FALSE(proc.run(r.line));
        EXPECT_EQ(proc.id_new(), 0u) << "each line starts without a request";
        EXPECT_EQ(host.inf.errors, std::vector<std::string>{"2 " + r.error});
        if (r.file) {
            EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n" + r.error);
        } else {
            EXPECT_FALSE(has_result());
        }
        drop_result();
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(CmdProcTest, PasswordsStayOutOfTheLog) {
    LogCapture log;
    EXPECT_FALSE(
        run("CP \"/RESULT=" + result_file + "\" \"ftp://tvxftp:Top secret@127.0.0.1/x\" relative"));
    EXPECT_FALSE(run("CP \"/RESULT=" + result_file +
                     "\" ftp://tvxftp:Topsecret@127.0.0.1/x"
                     " gopher://u:Hidden@h/"));
    for (const auto& l : log.lines()) {
        EXPECT_EQ(l.find("secret"), std::string::npos) << l;
        EXPECT_EQ(l.find("Hidden"), std::string::npos) << l;
    }
    EXPECT_EQ(log.count_containing("Processing command: CP"), 2u);
    EXPECT_EQ(log.count_containing("ftp://tvxftp:***@127.0.0.1/x"), 2u);
    for (const auto& e : host.inf.errors) EXPECT_EQ(e.find("Hidden"), std::string::npos) << e;
    EXPECT_EQ(result().find("Hidden"), std::string::npos);
}

// The password a line gives is the one its server gets. A temporary data source of an earlier
// line for the same server and user takes the new one (a line without a password leaves it);
// a registered one keeps its own, and a line with another password gets a temporary data source
// of its own.
TEST_F(CmdProcTest, ALinesPasswordIsTheOneItsServerGets) {
    const auto pass_of = [&](std::size_t call) {
        const KT_DsTreeNode* node = tree.find(KT_FileManId(host.calls.at(call).src, 0));
        return node && node->params() ? u8(node->params()->ldata().pass()) : std::string("?");
    };
    ASSERT_TRUE(run("REG /NOINFO ftp://keeper:kept@g/logs Logvane|Website3|LogSet1|"));
    const KT_DsTreeNode* registered = at("FTP|Logvane|Website3|LogSet1|");
    ASSERT_TRUE(registered);
    ASSERT_EQ(u8(registered->params()->ldata().pass()), "kept");
    struct Row {
        std::string uri;
        std::size_t same_as;  // the call whose data source the line uses; 99: a new one
        std::string pass;     // the password that data source holds then
        int updates;          // of stored data sources
    };
    const Row rows[] = {
        {"ftp://u:one@h/x", 99, "one", 0},     // 0
        {"ftp://u:two@h/x", 0, "two", 1},      // 1: the temporary one takes the new password
        {"ftp://u@h/x", 0, "two", 0},          // 2: no password given: the stored one
        {"ftp://u:two@h/x", 0, "two", 0},      // 3
        {"ftp://keeper:kept@g/x", 99, "kept", 0},   // 4: the registered one
        {"ftp://keeper:other@g/x", 99, "other", 0}, // 5: a temporary one beside it
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.uri);
        const int before = host.updates;
        ASSERT_TRUE(run("CP \"" + r.uri + "\" " + out))
            << (host.inf.errors.empty() ? "" : host.inf.errors.back());
        ASSERT_EQ(host.calls.size(), i + 1);
        EXPECT_EQ(pass_of(i), r.pass);
        EXPECT_EQ(host.updates - before, r.updates);
        if (r.same_as != 99) {
            EXPECT_EQ(host.calls[i].src, host.calls[r.same_as].src);
        } else {
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(host.calls[i].src, host.calls[j].src);
        }
    }
    EXPECT_EQ(KT_FileManId(host.calls[4].src, 0), registered->id());
    EXPECT_EQ(u8(registered->params()->ldata().pass()), "kept");
}

// A host that shows each command first: it may cancel it or change it before it takes effect.
class AdjustingProc : public KT_CmdProc {
public:
    using KT_CmdProc::KT_CmdProc;
    bool adj_params_cp(KT_FileReqTransParamsCp& params, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                       KT_DS_NODE_TYPE, const KT_String&, KT_String& src_path, KT_DsTreeInfo&,
                       KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE, const KT_String&, KT_String& dst_path,
                       bool noerr, KT_FILEOP) override {
        ++asked;
        seen_noerr = noerr;
        seen_dst = u8(dst_path);
        if (!go) return false;
        params.set_del_src(true);
        src_path = KT_String(u"/changed/x.log");
        return true;
    }
    bool adj_params_unreg(KT_DsTreeInfo&, KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE, const KT_String&,
                          bool) override {
        ++asked;
        return go;
    }
    int asked = 0;
    bool go = true;
    bool seen_noerr = false;
    std::string seen_dst;
};

TEST_F(CmdProcTest, TheHostSeesEachCommandFirst) {
    AdjustingProc host_proc(host);
    // Without a destination the host is offered the source's file name.
    EXPECT_TRUE(host_proc.run(ku("CP /NOERR ftp://h/a/x.log")));
    EXPECT_EQ(host_proc.asked, 1);
    EXPECT_TRUE(host_proc.seen_noerr);
    EXPECT_EQ(host_proc.seen_dst, "x.log");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].src_path, "/changed/x.log") << "the host's change takes effect";
    EXPECT_TRUE(cp().del_src());

    // NOINFO skips the step.
    EXPECT_TRUE(host_proc.run(ku("CP /NOINFO ftp://h/a/y.log " + out)));
    EXPECT_EQ(host_proc.asked, 1);

    // A cancelled command goes into the result file only.
    host_proc.go = false;
    host.inf.errors.clear();
    EXPECT_FALSE(host_proc.run(ku("CP \"/RESULT=" + result_file + "\" ftp://h/a/z.log " + out)));
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nCancelled");
    EXPECT_TRUE(host.inf.errors.empty());
    EXPECT_EQ(host.calls.size(), 2u);

    // UNREG asks only when the URI names more than one data source.
    reg_log_set();
    const int before = host_proc.asked;
    EXPECT_TRUE(host_proc.run(ku("UNREG tarvex://FTP|Logvane|Website3|LogSet1|")));
    EXPECT_EQ(host_proc.asked, before);
}

// A host that takes part through steps of its own, handed to a processor it does not derive from.
class CountingSteps : public KT_CmdSteps {
public:
    bool adj_params_cp(KT_FileReqTransParamsCp&, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                       KT_DS_NODE_TYPE, const KT_String&, KT_String& src_path, KT_DsTreeInfo&,
                       KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE, const KT_String&, KT_String&, bool,
                       KT_FILEOP) override {
        ++asked;
        src_path = KT_String(u"/changed/x.log");
        return go;
    }
    bool help() override {
        ++helped;
        return true;
    }
    int asked = 0;
    int helped = 0;
    bool go = true;
};

TEST_F(CmdProcTest, TheHostsStepsTakePartWithoutDerivingFromTheProcessor) {
    CountingSteps steps;
    proc.set_steps(&steps);
    EXPECT_TRUE(run("CP ftp://h/a/x.log " + out));
    EXPECT_EQ(steps.asked, 1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].src_path, "/changed/x.log") << "the step's change takes effect";
    EXPECT_TRUE(run("HELP"));
    EXPECT_EQ(steps.helped, 1);
    steps.go = false;
    EXPECT_FALSE(run("CP /NOERR ftp://h/a/y.log " + out));
    EXPECT_EQ(steps.asked, 2);
    EXPECT_EQ(host.calls.size(), 1u) << "a cancelled step makes no request";
    // Without steps handed in the processor's own run every command unchanged again.
    proc.set_steps(nullptr);
    EXPECT_TRUE(run("CP ftp://h/a/z.log " + out));
    EXPECT_EQ(steps.asked, 2);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].src_path, "/a/z.log");
}

// A host's verb of its own, registered with a processor it does not derive from: ECHO reports its
// argument, or fails into the result file; every other verb is left to the processor.
class EchoVerbs : public KT_CmdVerbs {
public:
    bool run_verb(KT_CmdProc& proc, const KT_CmdWords& words, KT_CmdWords& switches,
                  bool& ok) override {
        seen.push_back(u8(words.at(0)));
        if (words.at(0).upper() != u"ECHO") return false;
        origins.push_back(proc.origin());
        const KT_CmdProc::Outcome out = KT_CmdProc::outcome(switches, true);
        if (words.entries() != 2) {
            ok = proc.fail(out, KT_String(u"Invalid number of parameters."));
            return true;
        }
        proc.report(words.at(1));
        proc.result(out.result, true, KT_String());
        ok = true;
        return true;
    }
    std::vector<std::string> seen;
    std::vector<KT_CMD_ORIGIN> origins;
};

TEST_F(CmdProcTest, TheHostsVerbsComeFirstAndTheRestGoOnToTheLanguage) {
    EchoVerbs verbs;
    proc.set_verbs(&verbs);
    EXPECT_TRUE(run("echo hello"));
    EXPECT_EQ(host.inf.errors, (std::vector<std::string>{"2 hello"}));
    EXPECT_FALSE(run("ECHO \"/RESULT=" + result_file + "\""));
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nInvalid number of parameters.");
    // The language's own verbs and its refusals are untouched.
    EXPECT_TRUE(run("CP ftp://h/a/x.log " + out));
    ASSERT_EQ(host.calls.size(), 1u);
    host.inf.errors.clear();
    EXPECT_FALSE(run("NOSUCH x"));
    EXPECT_EQ(host.inf.errors, (std::vector<std::string>{"2 Unrecognized command NOSUCH."}));
    // A line from the network passes the network's checks before any verb sees it.
    const std::size_t asked = verbs.seen.size();
    EXPECT_FALSE(run("ECHO /AUTO_PWROFF x", KT_CMD_NET));
    EXPECT_EQ(verbs.seen.size(), asked);
    EXPECT_TRUE(run("ECHO y", KT_CMD_NET));
    EXPECT_EQ(verbs.origins.back(), KT_CMD_NET);
    EXPECT_EQ(verbs.seen, (std::vector<std::string>{"echo", "ECHO", "CP", "NOSUCH", "ECHO"}));
    proc.set_verbs(nullptr);
    host.inf.errors.clear();
    EXPECT_FALSE(run("ECHO z"));
    EXPECT_EQ(host.inf.errors, (std::vector<std::string>{"2 Unrecognized command ECHO."}));
}

}  // namespace cmd_proc_test
