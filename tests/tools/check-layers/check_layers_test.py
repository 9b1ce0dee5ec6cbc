#!/usr/bin/env python3
"""scripts/check-layers on small trees: a tree that keeps its layer table passes, and each kind of
violation (an include upward or sideways, a header cycle, a folder missing from the table, a folder
making a library other than its row's) is refused with a line naming it; and the transfer client's
own table refuses an include of its main window from below and a cycle of units.

Usage: check_layers_test.py PATH/TO/check-layers
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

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
        full = os.path.join(self.top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        done = subprocess.run([sys.executable, SCRIPT, os.path.join(self.top, "README.md")],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr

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


class ClientTable(unittest.TestCase):
    """The transfer client's own table (transfer/client/README.md) on a copy of its sources."""

    def setUp(self):
        repo = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))
        self.tmp = tempfile.TemporaryDirectory()
        self.client = os.path.join(self.tmp.name, "transfer", "client")
        source = os.path.join(repo, "transfer", "client")
        for dirpath, _, files in os.walk(source):
            for name in files:
                if name == "README.md" or name == "CMakeLists.txt" or name.endswith((".h", ".cpp")):
                    rel = os.path.relpath(os.path.join(dirpath, name), source)
                    os.makedirs(os.path.dirname(os.path.join(self.client, rel)), exist_ok=True)
                    shutil.copyfile(os.path.join(dirpath, name), os.path.join(self.client, rel))

    def tearDown(self):
        self.tmp.cleanup()

    def plant(self, path, include):
        with open(os.path.join(self.client, path), "a", encoding="utf-8") as f:
            f.write(f'#include "transfer/client/{include}"\n')

    def run_check(self):
        done = subprocess.run([sys.executable, SCRIPT, os.path.join(self.client, "README.md")],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def test_the_client_keeps_its_table(self):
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
        ]
        for path, include, named in cases:
            with self.subTest(path=path, include=include):
                self.tearDown()
                self.setUp()
                self.plant(path, include)
                status, out = self.run_check()
                self.assertEqual(status, 1, out)
                for text in named:
                    self.assertIn(text, out)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
