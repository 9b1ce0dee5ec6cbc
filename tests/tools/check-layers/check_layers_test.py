#!/usr/bin/env python3
"""scripts/check-layers on small trees: a tree that keeps its layer table passes, and each kind of
violation (an include upward or sideways, a header cycle, a folder missing from the table, a folder
making a library other than its row's, an include of a library layer beyond the public ones that
the allow-list does not name, an allow-list entry no longer needed, a file reaching a lower layer
through a chain of includes that the reach list does not name) is refused with a line naming it;
and the transfer client's own table refuses an include of its main window from below, a cycle of
units, an include of a lower layer of the transfer library and a facade header that forwards one.

Usage: check_layers_test.py PATH/TO/check-layers
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# The transfer library's layers other than the client's own folders (an include path's start).
LIBRARY_LAYERS = ("core/", "net/", "model/", "ssh/", "sftp/", "ftp/", "http/", "engine/",
                  "facade/")

TABLE = """# Layers

<!-- check-layers: folders=. include-root=.. one-library=yes -->
| folder | library | may use |
|---|---|---|
| `base/` | `lib_base` | none |
| `feat/` | `lib_feat` | `base/` |
| `other/` | `lib_other` | `base/` |
| `feat/ui/` | `lib_feat_ui` | `feat/` |
"""

FILES = {
    "base/CMakeLists.txt": "add_library(lib_base STATIC a.cpp)\n",
    "base/a.h": "#pragma once\n",
    "base/a.cpp": '#include "top/base/a.h"\n',
    "feat/CMakeLists.txt": "add_library(lib_feat STATIC f.cpp)\n",
    "feat/f.h": '#pragma once\n#include "top/base/a.h"\n',
    "feat/f.cpp": '#include "top/feat/f.h"\n',
    "other/CMakeLists.txt": "add_library(lib_other STATIC o.cpp)\n",
    "other/o.h": "#pragma once\n",
    "other/o.cpp": '#include "top/other/o.h"\n#include "top/base/a.h"\n',
    "feat/ui/CMakeLists.txt": "add_library(lib_feat_ui STATIC w.cpp)\n",
    "feat/ui/w.h": '#pragma once\n#include "top/feat/f.h"\n',
    # A use two rows down, through feat/.
    "feat/ui/w.cpp": '#include "top/feat/ui/w.h"\n#include "top/base/a.h"\n',
}


def write_file(top, path, text):
    full = os.path.join(top, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def run_script(readme):
    """The check on one table: its exit status and what it printed."""
    done = subprocess.run([sys.executable, SCRIPT, readme], capture_output=True, text=True,
                          check=False)
    return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.tmps = []
        self.fresh_tree()

    def tearDown(self):
        for tmp in self.tmps:
            tmp.cleanup()

    def fresh_tree(self):
        tmp = tempfile.TemporaryDirectory()
        self.tmps.append(tmp)
        self.top = os.path.join(tmp.name, "top")
        self.write("README.md", TABLE)
        for path, text in FILES.items():
            self.write(path, text)

    def write(self, path, text):
        write_file(self.top, path, text)

    def run_check(self):
        return run_script(os.path.join(self.top, "README.md"))

    def test_a_tree_that_keeps_its_table_passes(self):
        status, out = self.run_check()
        self.assertEqual((status, out), (0, ""))

    def test_refused(self):
        cases = [
            # (file, text, what the report names)
            ("base/a.h", '#pragma once\n#include "top/feat/f.h"\n',
             "`base/` includes \"top/feat/f.h\" of `feat/`"),
            ("feat/f.cpp", '#include "top/feat/f.h"\n#include "top/other/o.h"\n',
             "`feat/` includes \"top/other/o.h\" of `other/`"),
            ("feat/f.cpp", '#include "top/feat/f.h"\n#include "top/feat/ui/w.h"\n',
             "`feat/` includes \"top/feat/ui/w.h\" of `feat/ui/`"),
            # Resolved against the including folder too.
            ("feat/f.cpp", '#include "ui/w.h"\n', "of `feat/ui/`"),
            # An include in angle brackets goes through the same table.
            ("base/a.h", '#pragma once\n#include <top/feat/f.h>\n',
             "`base/` includes <top/feat/f.h> of `feat/`"),
            # So does a link: a folder's library links only what the folder may use.
            ("feat/CMakeLists.txt", "add_library(lib_feat STATIC f.cpp)\n"
             "target_link_libraries(lib_feat PUBLIC lib_base\n  PRIVATE lib_other)\n",
             "feat/CMakeLists.txt:2: links lib_other of `other/`, which `feat/` may not use"),
            ("feat/extra/x.h", "#pragma once\n", "`feat/extra/` holds sources"),
            ("other/CMakeLists.txt",
             "add_library(lib_other STATIC o.cpp)\nadd_library(lib_more STATIC m.cpp)\n",
             "makes lib_other, lib_more"),
            ("other/CMakeLists.txt", "add_library(lib_renamed STATIC o.cpp)\n",
             "makes lib_renamed"),
        ]
        for path, text, named in cases:
            with self.subTest(path=path, text=text):
                self.fresh_tree()
                self.write(path, text)
                status, out = self.run_check()
                self.assertEqual(status, 1, out)
                self.assertIn(named, out)

    def test_a_variable_of_a_folder_above_is_read(self):
        self.write("CMakeLists.txt", "set(EXTRA lib_base)\nlist(APPEND EXTRA lib_other)\n")
        self.write("feat/CMakeLists.txt", "add_library(lib_feat STATIC f.cpp)\n"
                   "target_link_libraries(lib_feat PUBLIC ${EXTRA})\n")
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        self.assertIn("feat/CMakeLists.txt:2: links lib_other of `other/`, which `feat/` may not "
                      "use", out)
        self.assertNotIn("lib_base", out)

    def test_a_header_cycle_is_refused(self):
        self.write("feat/f.h", '#pragma once\n#include "top/feat/g.h"\n')
        self.write("feat/g.h", '#pragma once\n#include "top/feat/f.h"\n')
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        self.assertIn("include cycle:", out)
        self.assertIn("feat/f.h", out)
        self.assertIn("feat/g.h", out)

    def test_a_table_using_a_higher_row_is_refused(self):
        self.write("README.md", TABLE.replace("| `base/` | `lib_base` | none |",
                                              "| `base/` | `lib_base` | `feat/` |"))
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        self.assertIn("`base` may use `feat`, which is not a folder listed below it", out)

    def test_the_layers_a_library_links_follow_the_table(self):
        # The two protocols of a branching table are siblings: each links the base alone.
        self.write("README.md", TABLE.replace(
            "one-library=yes", "one-library=yes cmake-uses=layers.cmake:USES_"))
        uses = ("set(USES_feat base)\nset(USES_other base)\n"
                "set(USES_feat/ui feat)\n")
        self.write("layers.cmake", uses)
        self.assertEqual(self.run_check(), (0, ""))
        for text, named in [
                (uses.replace("set(USES_other base)", "set(USES_other base feat)"),
                 ["USES_other is base feat;", "says `other/` may use base"]),
                (uses.replace("set(USES_feat base)\n", ""),
                 ["USES_feat is empty;", "says `feat/` may use base"]),
        ]:
            with self.subTest(named=named[0]):
                self.write("layers.cmake", text)
                status, out = self.run_check()
                self.assertEqual(status, 1, out)
                for part in named:
                    self.assertIn(part, out)


def expect_refused(test, cases, change):
    """Each case on a fresh tree: (path, what change writes there, the texts the report names)."""
    for path, what, named in cases:
        with test.subTest(path=path, what=what):
            test.tearDown()
            test.setUp()
            change(path, what)
            status, out = test.run_check()
            test.assertEqual(status, 1, out)
            for part in named:
                test.assertIn(part, out)


LIB_TABLE = """# Library

<!-- check-layers: folders=lib include-root=lib source-root=. -->
| folder | may use |
|---|---|
| `low/` | none |
| `mid/` | `low/` |
| `top/` | `mid/` |
"""

CLIENT_README = """# Client

<!-- check-layers: folders=. include-root=.. library=../LIB.md library-public=top,low \
library-allow=uses.txt library-link=mylib_top library-reach=reach.txt -->
| folder | may use |
|---|---|
| `app/` | none |

| reason | why |
|---|---|
| `records` | the records the windows edit |
"""


class LibraryThroughItsFacade(unittest.TestCase):
    """A client that reaches a library through its public layers and an allow-list."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = self.tmp.name
        self.write("LIB.md", LIB_TABLE)
        for layer in ("low", "mid", "top"):
            self.write(f"lib/{layer}/{layer}.h", "#pragma once\n")
            self.write(f"lib/{layer}/{layer}2.h", "#pragma once\n")
        self.write("client/README.md", CLIENT_README)
        self.write("client/uses.txt", "# what the client still needs\n[records]\n"
                   "app/a.cpp mid/mid.h\napp/b.cpp mid/\n")
        self.write("client/app/CMakeLists.txt", "target_link_libraries(app PUBLIC mylib_top)\n")
        self.write("client/app/a.cpp", '#include "top/top.h"\n#include "low/low.h"\n'
                   '#include "mid/mid.h"\n#include "client/app/a.h"\n')
        self.write("client/app/a.h", "#pragma once\n")
        self.write("client/app/b.cpp", '#include "mid/mid.h"\n#include "mid/mid2.h"\n')
        # A view in the public layer that forwards a record of mid/, and a client header over it.
        self.write("lib/top/view.h", '#pragma once\n#include "mid/mid.h"\n')
        self.write("client/app/c.h", '#pragma once\n#include "top/view.h"\n')
        self.write("client/app/c.cpp", '#include "client/app/c.h"\n')
        self.write("client/app/d.cpp", '#include "top/top.h"\n')
        self.write("client/reach.txt", "# files that reach mid/\napp/a.cpp mid/\napp/b.cpp mid/\n"
                   "app/c.h mid/\napp/c.cpp mid/\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, path, text):
        write_file(self.top, path, text)

    def run_check(self):
        return run_script(os.path.join(self.top, "client", "README.md"))

    def test_public_layers_and_listed_includes_pass(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_the_library_refuses_an_upward_include_in_every_spelling(self):
        for written in ('"top/top.h"', "<top/top.h>", '"lib/top/top.h"', '"../top/top.h"'):
            with self.subTest(written=written):
                self.write("lib/low/low.h", f"#pragma once\n#include {written}\n")
                status, out = run_script(os.path.join(self.top, "LIB.md"))
                self.assertEqual(status, 1, out)
                self.assertIn(f"lib/low/low.h:2: `low/` includes {written} of `top/`", out)

    def test_refused(self):
        cases = [
            # A planted include of a lower layer, in a file with an entry for another header.
            ("client/app/a.cpp", '#include "top/top.h"\n#include "mid/mid.h"\n'
             '#include "mid/mid2.h"\n',
             ['app/a.cpp:3: includes "mid/mid2.h" of the library\'s `mid/` layer',
              "through `low/`, `top/` only"]),
            # The same header in angle brackets or from the source tree's root.
            ("client/app/a.cpp", '#include "top/top.h"\n#include "mid/mid.h"\n'
             '#include <mid/mid2.h>\n',
             ["app/a.cpp:3: includes <mid/mid2.h> of the library's `mid/` layer"]),
            ("client/app/a.cpp", '#include "top/top.h"\n#include "mid/mid.h"\n'
             '#include "lib/mid/mid2.h"\n',
             ["app/a.cpp:3: includes \"lib/mid/mid2.h\" of the library's `mid/` layer"]),
            # An entry no include needs any more: the list only shrinks.
            ("client/app/a.cpp", '#include "top/top.h"\n', [
                "uses.txt:3: app/a.cpp no longer includes mid/mid.h: take the entry off"]),
            ("client/app/b.cpp", "", ["app/b.cpp no longer includes mid/"]),
            # The list's own form: an unknown reason, a duplicate, an entry outside a reason.
            ("client/uses.txt", "[records]\napp/a.cpp mid/mid.h\napp/b.cpp mid/\n[other]\n"
             "app/b.cpp mid/mid2.h\n",
             ["the reason [other] is not a row of the reasons table"]),
            ("client/uses.txt", "[records]\napp/a.cpp mid/mid.h\napp/a.cpp mid/mid.h\n"
             "app/b.cpp mid/\n", ["uses.txt:3: app/a.cpp mid/mid.h is listed twice"]),
            ("client/uses.txt", "app/a.cpp mid/mid.h\n[records]\napp/b.cpp mid/\n",
             ["uses.txt:1: not an entry"]),
            # A reason without entries keeps no row.
            ("client/README.md", CLIENT_README + "| `spare` | nothing |\n",
             ["the reason `spare` has no entry"]),
            # The library is linked through its facade alone.
            ("client/app/CMakeLists.txt",
             "target_link_libraries(app PUBLIC mylib_top mylib_mid)\n",
             ["links mylib_mid; the library is linked through mylib_top alone"]),
        ]
        expect_refused(self, cases, self.write)

    def test_reaching_a_lower_layer_through_includes(self):
        chain = "client/app/c.cpp -> client/app/c.h -> top/view.h -> mid/mid.h"
        cases = [
            # A file that reaches a lower layer through public headers and has no entry: the
            # report names the whole chain.
            ("client/reach.txt", "app/a.cpp mid/\napp/b.cpp mid/\napp/c.h mid/\n",
             [f"client/app/c.cpp: reaches the library's `mid/` layer through {chain}",
              "reach.txt"]),
            # A public header that starts to include a lower layer makes its users fail.
            ("lib/top/top.h", '#pragma once\n#include "low/low.h"\n#include "mid/mid2.h"\n',
             ["client/app/d.cpp: reaches the library's `mid/` layer through client/app/d.cpp "
              "-> top/top.h -> mid/mid2.h"]),
            # An entry that names a layer the file no longer reaches.
            ("client/app/c.h", "#pragma once\n",
             ["reach.txt:4: app/c.h no longer reaches mid/", "reach.txt:5: app/c.cpp no longer"]),
            # The list's form: a duplicate, an entry without layers, a file that is no source.
            ("client/reach.txt", "app/a.cpp mid/\napp/a.cpp mid/\napp/b.cpp mid/\napp/c.h mid/\n"
             "app/c.cpp mid/\n", ["reach.txt:2: app/a.cpp is listed twice"]),
            ("client/reach.txt", "app/a.cpp\napp/b.cpp mid/\napp/c.h mid/\napp/c.cpp mid/\n",
             ["reach.txt:1: not an entry"]),
            ("client/reach.txt", "app/a.cpp mid/\napp/b.cpp mid/\napp/c.h mid/\napp/c.cpp mid/\n"
             "app/gone.cpp mid/\n", ["reach.txt:5: app/gone.cpp is no source"]),
        ]
        expect_refused(self, cases, self.write)

    def test_a_file_that_reaches_only_public_layers_needs_no_entry(self):
        self.write("lib/top/view.h", '#pragma once\n#include "low/low.h"\n')
        self.write("client/reach.txt", "app/a.cpp mid/\napp/b.cpp mid/\n")
        self.assertEqual(self.run_check(), (0, ""))


class ClientTable(unittest.TestCase):
    maxDiff = None
    """The transfer client's own table (transfer/client/README.md) on a copy of its sources."""

    def setUp(self):
        repo = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))
        self.tmp = tempfile.TemporaryDirectory()
        self.client = os.path.join(self.tmp.name, "transfer", "client")
        source = os.path.join(repo, "transfer", "client")
        for dirpath, _, files in os.walk(source):
            for name in files:
                if name in ("README.md", "CMakeLists.txt", "library-uses.txt",
                            "library-reach.txt") or \
                        name.endswith((".h", ".cpp")):
                    rel = os.path.relpath(os.path.join(dirpath, name), source)
                    os.makedirs(os.path.dirname(os.path.join(self.client, rel)), exist_ok=True)
                    shutil.copyfile(os.path.join(dirpath, name), os.path.join(self.client, rel))
        # The library's table and headers, which the client reaches through its facade.
        library = os.path.join(repo, "transfer")
        shutil.copyfile(os.path.join(library, "README.md"),
                        os.path.join(self.tmp.name, "transfer", "README.md"))
        for dirpath, _, files in os.walk(os.path.join(library, "lib")):
            for name in files:
                if name.endswith(".h"):
                    rel = os.path.relpath(os.path.join(dirpath, name), library)
                    os.makedirs(os.path.dirname(os.path.join(self.tmp.name, "transfer", rel)),
                                exist_ok=True)
                    shutil.copyfile(os.path.join(dirpath, name),
                                    os.path.join(self.tmp.name, "transfer", rel))

    def tearDown(self):
        self.tmp.cleanup()

    def plant(self, path, include):
        if not include.startswith(LIBRARY_LAYERS):
            include = f"transfer/client/{include}"
        with open(os.path.join(self.client, path), "a", encoding="utf-8") as f:
            f.write(f'#include "{include}"\n')

    def run_check(self):
        return run_script(os.path.join(self.client, "README.md"))

    def test_the_client_keeps_its_table(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_the_facade_model_and_core_are_open_to_every_folder(self):
        self.plant("panes/pane_rules.cpp", "facade/kt_tvx.h")
        self.plant("panes/pane_rules.cpp", "model/kt_ds_tree.h")
        self.plant("panes/pane_rules.cpp", "core/kt_string.h")
        self.assertEqual(self.run_check(), (0, ""))

    def test_refused(self):
        cases = [
            # The main window included by a lower folder: the pane frame, the dialog base.
            ("panes/ui/pane_frame.h", "main/ui/main_frame.h",
             ["`panes/ui/` includes \"transfer/client/main/ui/main_frame.h\" of `main/ui/`"]),
            ("panes/pane_rules.cpp", "main/ui/main_frame.h",
             ["`panes/` includes \"transfer/client/main/ui/main_frame.h\" of `main/ui/`"]),
            ("shell/ui/kt_dialog.cpp", "dstree/ui/ds_tree_view.h",
             ["`shell/ui/` includes \"transfer/client/dstree/ui/ds_tree_view.h\" of `dstree/ui/`"]),
            # A cycle of headers, which is also a pair of units that include each other.
            ("shell/ui/help_index.h", "shell/ui/help_window.h",
             ["include cycle:", "shell/ui/help_index.h",
              "units `shell/ui/help_index` and `shell/ui/help_window` include each other"]),
            # Units that include each other through a .cpp, without a header cycle.
            ("shell/ui/image_store.cpp", "shell/ui/tarvex_app.h",
             ["units `shell/ui/image_store` and `shell/ui/tarvex_app` include each other"]),
            # A lower layer of the transfer library, below its facade: a protocol's session,
            # the engine's worker pool.
            ("panes/pane_rules.cpp", "ssh/kt_ssh_sess.h",
             ["transfer/client/panes/pane_rules.cpp:",
              "includes \"ssh/kt_ssh_sess.h\" of the library's `ssh/` layer"]),
            ("main/ui/main_frame.h", "engine/kt_grell_pool.h",
             ["includes \"engine/kt_grell_pool.h\" of the library's `engine/` layer"]),
        ]
        expect_refused(self, cases, self.plant)

    def test_a_facade_header_that_forwards_a_lower_layer_fails_its_users(self):
        """A new facade header that includes net/ (a connection) makes every client file that
        reaches it fail, naming the chain; so does an include of one added to a facade header
        the client already uses."""
        facade = os.path.join(self.tmp.name, "transfer", "lib", "facade")
        with open(os.path.join(facade, "kt_planted.h"), "w", encoding="utf-8") as f:
            f.write('#pragma once\n#include "net/kt_comm.h"\n')
        self.plant("panes/pane_rules.cpp", "facade/kt_planted.h")
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        self.assertIn("transfer/client/panes/pane_rules.cpp: reaches the library's `net/` layer "
                      "through transfer/client/panes/pane_rules.cpp -> facade/kt_planted.h -> "
                      "net/kt_comm.h", out)
        with open(os.path.join(facade, "kt_tvx.h"), "a", encoding="utf-8") as f:
            f.write('#include "engine/kt_grell.h"\n')
        status, out = self.run_check()
        self.assertIn("transfer/client/program/startup.cpp: reaches the library's `engine/` "
                      "layer through transfer/client/program/startup.cpp -> ", out)
        self.assertIn("facade/kt_tvx.h -> engine/kt_grell.h", out)

    def test_the_facade_s_operation_headers_reach_no_lower_layer(self):
        """A file that includes the top object, its events, its host and the command host alone
        reaches facade/, model/ and core/ only: it needs no entry."""
        path = os.path.join(self.client, "panes", "facade_only.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write('#include "facade/kt_tvx.h"\n#include "facade/kt_tvx_events.h"\n'
                    '#include "facade/kt_tvx_host.h"\n#include "facade/kt_cmd_host_tvx.h"\n')
        status, out = self.run_check()
        self.assertEqual((status, out), (0, ""))

    def test_every_spelling_and_link_is_refused(self):
        def append(path, text):
            with open(os.path.join(self.client, path), "a", encoding="utf-8") as f:
                f.write(text)
        cases = [
            ("panes/pane_rules.cpp", "#include <ssh/kt_ssh_sess.h>\n",
             ["includes <ssh/kt_ssh_sess.h> of the library's `ssh/` layer"]),
            ("panes/pane_rules.cpp", '#include "transfer/lib/ssh/kt_ssh_sess.h"\n',
             ["includes \"transfer/lib/ssh/kt_ssh_sess.h\" of the library's `ssh/` layer"]),
            ("panes/ui/pane_frame.h", "#include <transfer/client/main/ui/main_frame.h>\n",
             ["`panes/ui/` includes <transfer/client/main/ui/main_frame.h> of `main/ui/`"]),
            # The analyser is no layer of the client: what both use lies in qtshared/.
            ("shell/ui/kt_dialog.cpp", '#include "analyser/widgets/win_api_widgets.h"\n',
             ["`shell/ui/` includes \"analyser/widgets/win_api_widgets.h\" of `widgets/` of "
              "analyser/README.md"]),
            ("panes/CMakeLists.txt", "target_link_libraries(tarvex_panes PUBLIC tarvex_main_ui)\n",
             ["links tarvex_main_ui of `main/ui/`, which `panes/` may not use"]),
            ("panes/CMakeLists.txt", "target_link_libraries(tarvex_panes PRIVATE lv_widgets)\n",
             ["links lv_widgets of analyser/README.md, which is no layer of"]),
        ]
        expect_refused(self, cases, append)

    def test_every_spelling_of_a_link_is_read(self):
        """A link is read in any case, through a variable, inside a generator expression, across
        a comment, and in every CMake file: the client's top one too, where a link is the linking
        target's folder's."""
        def append(path, text):
            with open(os.path.join(self.client, path), "a", encoding="utf-8") as f:
                f.write(text)
        upward = "links tarvex_main_ui of `main/ui/`, which `panes/` may not use"
        foreign = "links lv_widgets of analyser/README.md, which is no layer of"
        cases = [
            ("panes/CMakeLists.txt", "TARGET_LINK_LIBRARIES(tarvex_panes PUBLIC tarvex_main_ui)\n",
             [upward]),
            ("panes/CMakeLists.txt", "Target_Link_Libraries (tarvex_panes PUBLIC tarvex_main_ui)\n",
             [upward]),
            ("panes/CMakeLists.txt", "set(PANES_MORE tarvex_shell tarvex_main_ui)\n"
             "target_link_libraries(tarvex_panes PRIVATE ${PANES_MORE})\n", [upward]),
            ("panes/CMakeLists.txt", "set(PANES_UI main_ui)\n"
             'target_link_libraries(tarvex_panes PRIVATE "tarvex_${PANES_UI}")\n', [upward]),
            ("panes/CMakeLists.txt",
             "target_link_libraries(tarvex_panes PUBLIC $<$<BOOL:${LV_X}>:tarvex_main_ui>)\n",
             [upward]),
            ("panes/CMakeLists.txt",
             "target_link_libraries(tarvex_panes PUBLIC $<LINK_ONLY:lv_widgets>)\n", [foreign]),
            ("panes/CMakeLists.txt", "target_link_libraries(tarvex_panes PUBLIC # a comment )\n"
             "  tarvex_main_ui)\n", [upward]),
            ("CMakeLists.txt", "target_link_libraries(tarvex_panes PRIVATE tarvex_main_ui)\n",
             ["transfer/client/CMakeLists.txt:", upward]),
            ("CMakeLists.txt", "add_executable(tvx_tool tool.cpp)\n"
             "target_link_libraries(tvx_tool PRIVATE lv_widgets)\n",
             ["transfer/client/CMakeLists.txt:", foreign]),
        ]
        expect_refused(self, cases, append)

    def test_a_link_the_table_allows_passes_however_spelt(self):
        with open(os.path.join(self.client, "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write("# target_link_libraries(tarvex_panes PRIVATE tarvex_main_ui)\n"
                    "set(TVX_BELOW tarvex_panes_ui)\n"
                    "TARGET_LINK_LIBRARIES(tarvex_main_ui PRIVATE ${TVX_BELOW})\n"
                    "target_link_libraries(tarvex_panes PUBLIC $<BUILD_INTERFACE:tarvex_shell>)\n"
                    "set(UNUSED tarvex_main_ui)\n")
        self.assertEqual(self.run_check(), (0, ""))


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
