#!/usr/bin/env python3
"""scripts/check-protocols on a small tree: casts to a protocol's class, switches over the
protocol kinds, comparisons with them and numbers paired with them pass in that protocol's own
files and classes and the descriptors' files and are refused elsewhere, with a line naming the
place; kinds that are no protocol's, enumerations that are not about the protocols, comments and
string literals pass; the exceptions file lets listed places pass, refuses one more than it counts
and a count the file no longer holds; the repository's own tree passes.

Usage: check_protocols_test.py PATH/TO/check-protocols PATH/TO/REPOSITORY
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
REPO = None

FILES = {
    "transfer/lib/ftp/kt_ftp_trans.cpp": """#include "ftp/kt_ftp_trans.h"
KT_FtpMan* KT_FtpTrans::ftp() { return dynamic_cast<KT_FtpMan*>(man()); }
""",
    "transfer/lib/engine/kt_file_man_http.h": """#pragma once
inline bool is_http(const KT_FileManParams& p) {
    return dynamic_cast<const KT_FileManParamsHttp*>(&p) != nullptr;
}
""",
    "transfer/lib/engine/kt_grell_walk.cpp": """#include "engine/kt_grell_walk.h"
// dynamic_cast<KT_FileManStd*>(&man) in a comment does not count.
bool KT_TransWalk::local() const { return man_.can(KT_PROTO_CAP_LOCAL); }
/* case KT_DS_NODE_FTP: neither does this one. */
""",
    "transfer/lib/core/kt_log.cpp": """#include "core/kt_log.h"
bool same(const KT_LogTarget* other) { return dynamic_cast<const KT_LogTargetStd*>(other); }
""",
    "transfer/lib/model/kt_protocol.cpp": """#include "model/kt_protocol.h"
const char* word(KT_DS_NODE_TYPE t) {
    switch (t) {
        case KT_DS_NODE_FTP: return "FTP";
        default: return "";
    }
}
""",
    "transfer/lib/model/kt_ds_tree.cpp": """#include "model/kt_ds_tree.h"
bool group(KT_DS_NODE_TYPE t) {
    switch (t) {
        case KT_DS_NODE_GRP: return true;
        default: return false;
    }
}
""",
    "transfer/client/dsprop/ui/ds_prop_sftp.cpp": """#include "dsprop/ui/ds_prop_sftp.h"
auto* g = dynamic_cast<KT_DsTreeNodeGrpSftp*>(node());
bool own(int t) { switch (t) { case KT_DS_NODE_SFTP: return true; } return false; }
bool mine(Kind k) { switch (k) { case Kind::kSftp: return true; default: return false; } }
""",
    "transfer/client/browse/ui/browse_proto.cpp": """#include "browse/ui/browse_proto.h"
const char* side_class(SideKind k) {
    switch (k) { case SideKind::kFtp: return "CBrowseFtp"; case SideKind::kNone: return ""; }
}
""",
    "transfer/client/shell/ui/client_proto.cpp": """#include "shell/ui/client_proto.h"
constexpr Row kRows[] = {{.type = KT_DS_NODE_FTP, .icon = CImageStore::kFtp}};
bool ftp(const Row& r) { return r.type == KT_DS_NODE_FTP; }
""",
    "transfer/client/browse/ui/browse_menus.cpp": """#include "browse/ui/browse_menus.h"
int pick(Mode m) { switch (m) { case Mode::kStandard: return 1; case Mode::kLocalized: return 2; } }
""",
    # Kinds that are no protocol's: groups, a transfer mode, the entry every protocol lists; a
    # cast to a class of no protocol after a kind test; a comment and a string.
    "transfer/lib/model/kt_ds_tree.h": """#pragma once
inline const KT_DsTreeNodeGrp* grp(const KT_DsTreeNode* n) {
    return n && n->type() == KT_DS_NODE_GRP ? static_cast<const KT_DsTreeNodeGrp*>(n) : nullptr;
}
inline bool auto_mode(const KT_Common& c) { return c.tmode() == KT_FILE_MAN_TMODE_AUTO; }
inline bool ext(const KT_FileData& e) { return KT_FD_TYPE_EXT == e.type(); }
inline void on(KT_Msg& m) { on_std(static_cast<KT_MsgStdNtf&>(m)); }
// if (t == KT_DS_NODE_FTP) in a comment
inline const char* text() { return "t == KT_DS_NODE_FTP, {2, SideKind::kFtp}"; }
inline int row() { return std::array{std::pair{5, KT_DS_NODE_GRP}}.size(); }
inline long big() { return 1'000 == 1000 ? 'x' : 0; }
""",
    # A protocol's own classes, wherever they are defined: a member defined outside its class, a
    # constructor with member initialisers, a member defined in its class, a lambda inside one.
    "transfer/lib/model/kt_fman_params.cpp": """#include "model/kt_fman_params.h"
bool KT_FileManParamsHttp::operator==(const KT_FileManParams& other) const {
    if (other.type() != KT_FILE_MAN_HTTP) return false;
    return same(static_cast<const KT_FileManParamsHttp&>(other));
}
KT_FileDataDav::KT_FileDataDav(const KT_FileData& o)
    : locks_{}, n_{1} {
    if (o.type() == KT_FD_TYPE_DAV) locks_ = static_cast<const KT_FileDataDav&>(o).locks_;
    std::for_each(a, b, [&](const KT_FileData* e) { n_ += e->type() == KT_FD_TYPE_DAV; });
}
""",
    "transfer/lib/model/kt_fman_params.h": """#pragma once
class KT_API KT_FileManParamsStd final : public KT_FileManParams {
public:
    bool operator==(const KT_FileManParams& other) const override {
        return other.type() == KT_FILE_MAN_STD;
    }
};
""",
    # Enumerations of the client's that are not about the protocols: their enumerators name one
    # protocol's word at most, also after `using enum`.
    "transfer/client/dstree/wiz_rules.h": """#pragma once
enum class ProxyKind { Http = 0, Socks4 = 1, Socks5 = 2 };
enum class Place : std::uint8_t { kRemote, kLocal };
""",
    "transfer/client/dstree/wiz_rules.cpp": """#include "dstree/wiz_rules.h"
const char16_t* port(ProxyKind kind) { return kind == ProxyKind::Http ? u"8080" : u"1080"; }
int where(Place p) {
    using enum Place;
    switch (p) { case kLocal: return 1; case kRemote: return 2; }
    return p != kLocal ? 3 : Place::kLocal == p;
}
constexpr std::pair<int, Place> kPlaces[] = {{1, Place::kLocal}};
""",
}


class CheckProtocols(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = self.tmp.name
        for path, text in FILES.items():
            self.write(path, text)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, path, text):
        target = pathlib.Path(self.top, path)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text, encoding="utf-8")

    def run_check(self, top=None):
        done = subprocess.run([sys.executable, SCRIPT, top or self.top], capture_output=True,
                              text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def assert_refused(self, *messages):
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        for message in messages:
            self.assertIn(message, out)

    def test_a_tree_that_asks_the_descriptors_passes(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_refused(self):
        cases = [
            ("a cast to the local computer's manager in common code",
             "transfer/lib/engine/kt_grell_trans.cpp",
             "bool f(KT_FileReqMan* m) {\n    return dynamic_cast<KT_FileManStd*>(m);\n}\n",
             "transfer/lib/engine/kt_grell_trans.cpp:2: dynamic_cast to KT_FileManStd"),
            ("a const cast to a WebDAV entry in the requests",
             "transfer/lib/requests/kt_file_req_trans_perm.cpp",
             "bool f(const KT_FileData& e) {\n\n"
             "    return dynamic_cast< const KT_FileDataDav *>(&e);\n}\n",
             "transfer/lib/requests/kt_file_req_trans_perm.cpp:3: dynamic_cast to "
             "KT_FileDataDav"),
            ("a cast to one protocol in another protocol's file",
             "transfer/lib/engine/kt_grell_sftp.cpp",
             "auto* f = dynamic_cast<KT_FtpMan*>(m);\n",
             "transfer/lib/engine/kt_grell_sftp.cpp:1: dynamic_cast to KT_FtpMan"),
            ("a cast to a group of a protocol in a client window",
             "transfer/client/dsprop/ui/ds_prop_proxy.cpp",
             "auto* g = dynamic_cast<KT_DsTreeNodeGrpFtp*>(node());\n",
             "transfer/client/dsprop/ui/ds_prop_proxy.cpp:1: dynamic_cast to KT_DsTreeNodeGrpFtp"),
            ("a switch over the data-source kinds", "transfer/lib/model/kt_ds_file.cpp",
             "switch (t) {\n    case KT_DS_NODE_STD:\n    case KT_DS_NODE_HTTP: break;\n}\n",
             "transfer/lib/model/kt_ds_file.cpp:2: case KT_DS_NODE_STD: a switch over the "
             "protocol kinds"),
            ("another protocol's kind in a protocol's own file",
             "transfer/client/dsprop/ui/ds_prop_http.cpp",
             "bool f(int t) {\n    switch (t) { case KT_DS_NODE_FTP: return true; }\n}\n",
             "transfer/client/dsprop/ui/ds_prop_http.cpp:2: case KT_DS_NODE_FTP"),
            ("a switch over the client's kinds of side", "transfer/client/browse/ui/file_prop.cpp",
             "switch (SideKindOfDs(id)) {\n    case SideKind::kNone: break;\n"
             "    case SideKind::kHttp : return 3;\n}\n",
             "transfer/client/browse/ui/file_prop.cpp:3: case SideKind::kHttp: a switch over the "
             "protocol kinds"),
            ("a switch over a nested kind of a group's page", "transfer/client/dsprop/ui/ds_x.cpp",
             "switch (kind_) { case CDsPropProxy :: Kind :: GrpFtp: break; }\n",
             "transfer/client/dsprop/ui/ds_x.cpp:1: case CDsPropProxy::Kind::GrpFtp"),
            ("the local computer's kind in another protocol's file",
             "transfer/client/dsprop/ui/ds_prop_ftp.cpp",
             "switch (k) { case PermPageKind::kLocal: return 0; }\n",
             "transfer/client/dsprop/ui/ds_prop_ftp.cpp:1: case PermPageKind::kLocal"),
            ("a switch over the file-manager kinds in the client", "transfer/client/main/x.cpp",
             "switch (t) { case KT_FILE_MAN_SFTP : return 1; }\n",
             "transfer/client/main/x.cpp:1: case KT_FILE_MAN_SFTP: a switch over the protocol "
             "kinds"),
            ("a file manager asked whether it is the local computer's",
             "transfer/lib/facade/kt_tvx_x.cpp",
             "bool f(const KT_FileManCommon& man) {\n    return man.type() == KT_FILE_MAN_STD;\n}\n",
             "transfer/lib/facade/kt_tvx_x.cpp:2: a comparison with KT_FILE_MAN_STD: ask the "
             "protocol's descriptor"),
            ("a kind on the left, after a string with a URL in it",
             "transfer/lib/facade/kt_auto.cpp",
             'const char16_t* u = u"https://example.org/x"; bool b = KT_DS_NODE_HTTP!=n->type();\n',
             "transfer/lib/facade/kt_auto.cpp:1: a comparison with KT_DS_NODE_HTTP"),
            ("WebDAV's entries told apart in a window", "transfer/client/browse/ui/x.cpp",
             "if (!e || e->type() != KT_FD_TYPE_DAV) continue;\n",
             "transfer/client/browse/ui/x.cpp:1: a comparison with KT_FD_TYPE_DAV"),
            ("a comparison with a client's kind", "transfer/client/browse/ui/file_prop.cpp",
             "const bool local = SideKindOfDs(id) == SideKind :: kLocal;\n",
             "transfer/client/browse/ui/file_prop.cpp:1: a comparison with SideKind::kLocal"),
            ("a comparison with the descriptor of one protocol", "transfer/lib/engine/kt_x.cpp",
             "bool f(const KT_Protocol* p) {\n"
             "    return p != KT_Protocols::find_man( KT_FILE_MAN_FTP );\n}\n",
             "transfer/lib/engine/kt_x.cpp:2: a comparison with KT_FILE_MAN_FTP"),
            ("a static_cast after a kind test", "transfer/lib/model/kt_ds_import.cpp",
             "if (node->type() == type)\n"
             "    auto& p = static_cast<KT_DsTreeNodeFtp&>(*node).params_ftp();\n",
             "transfer/lib/model/kt_ds_import.cpp:2: static_cast to KT_DsTreeNodeFtp: ask the "
             "protocol's descriptor"),
            ("a reinterpret_cast to an entry of WebDAV", "transfer/client/browse/ui/y.cpp",
             "auto* d = reinterpret_cast<const KT_FileDataDav*>(e);\n",
             "transfer/client/browse/ui/y.cpp:1: reinterpret_cast to KT_FileDataDav"),
            ("a bare enumerator after using enum", "transfer/client/browse/ui/z.cpp",
             "int f(SideKind k) {\n    using enum SideKind;\n    switch (k) {\n"
             "        case kNone: return 0;\n        case kSftp: return 3;\n    }\n}\n",
             "transfer/client/browse/ui/z.cpp:5: case SideKind::kSftp: a switch over the "
             "protocol kinds"),
            ("a bare enumerator compared after using enum", "transfer/client/browse/ui/z.cpp",
             "using enum browse::SideKind;\nbool f(SideKind k) { return k == kHttp; }\n",
             "transfer/client/browse/ui/z.cpp:2: a comparison with SideKind::kHttp"),
            ("numbers paired with the client's kinds in a table", "transfer/client/browse/r.cpp",
             "constexpr struct { int type; SideKind side; } kSides[] = {\n"
             "    {1, SideKind::kLocal},\n    {2, SideKind::kFtp},\n};\n",
             "transfer/client/browse/r.cpp:3: a number paired with SideKind::kFtp: numbers "
             "standing for the protocols"),
            ("a number paired with a kind the other way", "transfer/lib/core/kt_x.cpp",
             "const Row kRows[] = {{KT_DS_NODE_SFTP, 3u}};\n",
             "transfer/lib/core/kt_x.cpp:1: a number paired with KT_DS_NODE_SFTP"),
            ("a number turned into a client's kind", "transfer/client/browse/s.cpp",
             "switch (n) {\n    case 3: return SideKind::kSftp;\n}\n",
             "transfer/client/browse/s.cpp:2: a number paired with SideKind::kSftp"),
            ("another protocol's kind in a protocol's own class",
             "transfer/lib/model/kt_fman_params.cpp",
             "bool KT_FileManParamsFtp::same(const KT_FileManParams& o) const {\n"
             "    return o.type() == KT_FILE_MAN_HTTP;\n}\n",
             "transfer/lib/model/kt_fman_params.cpp:2: a comparison with KT_FILE_MAN_HTTP"),
        ]
        for what, path, text, message in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.write(path, text)
                self.assert_refused(message)

    def test_listed_places_pass_and_one_more_is_refused(self):
        self.write("transfer/client/browse/ui/browse_clip.cpp",
                   "auto* a = dynamic_cast<const KT_FileManParamsFtp*>(p);\n"
                   "auto* b = dynamic_cast<const KT_FileManParamsFtp*>(q);\n")
        self.write("transfer/protocol-exceptions.txt",
                   "# Not moved yet.\n"
                   "transfer/client/browse/ui/browse_clip.cpp cast KT_FileManParamsFtp 2\n")
        self.assertEqual(self.run_check(), (0, ""))
        self.write("transfer/client/browse/ui/browse_clip.cpp",
                   "auto* a = dynamic_cast<const KT_FileManParamsFtp*>(p);\n"
                   "auto* b = dynamic_cast<const KT_FileManParamsFtp*>(q);\n"
                   "auto* c = dynamic_cast<const KT_FileManParamsFtp*>(r);\n")
        self.assert_refused("browse_clip.cpp:3: dynamic_cast to KT_FileManParamsFtp",
                            "3 in the file at lines 1, 2, 3, 2 listed")

    def test_each_form_is_listed_by_its_word(self):
        self.write("transfer/client/browse/browse_rules.cpp",
                   "bool local(const KT_DsId& id) { return SideKindOfDs(id) == SideKind::kLocal; }\n"
                   "constexpr Row kRows[] = {{2, SideKind::kFtp}};\n"
                   "auto* d = static_cast<const KT_FileDataDav*>(e);\n")
        self.write("transfer/protocol-exceptions.txt",
                   "transfer/client/browse/browse_rules.cpp compare SideKind::kLocal 1\n"
                   "transfer/client/browse/browse_rules.cpp literal SideKind::kFtp 1\n"
                   "transfer/client/browse/browse_rules.cpp cast KT_FileDataDav 1\n")
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_count_beyond_the_file_is_refused(self):
        self.write("transfer/protocol-exceptions.txt",
                   "transfer/lib/engine/kt_grell_walk.cpp cast KT_FileManStd 1\n")
        self.assert_refused("transfer/lib/engine/kt_grell_walk.cpp cast KT_FileManStd 1: the file "
                            "holds 0; lower the count or drop the line")

    def test_a_malformed_line_is_refused(self):
        self.write("transfer/protocol-exceptions.txt", "transfer/lib/x.cpp KT_FileManStd\n")
        self.assert_refused("protocol-exceptions.txt:1: expected 'FILE cast|case|compare|literal "
                            "NAME COUNT'")

    def test_the_repositorys_own_tree_passes(self):
        self.assertEqual(self.run_check(REPO), (0, ""))


if __name__ == "__main__":
    SCRIPT, REPO = (os.path.abspath(arg) for arg in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
