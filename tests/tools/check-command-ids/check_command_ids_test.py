#!/usr/bin/env python3
"""scripts/check-command-ids on a small client tree: a tree whose command ids come from its one
header passes, and each way of defining an id again is refused with a line naming it (a number
given twice in the header, a command id with a number in a window's header, a command added or
looked up by its number); the transfer client's own tree passes.

Usage: check_command_ids_test.py PATH/TO/check-command-ids PATH/TO/transfer/client
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
CLIENT = None

FILES = {
    "shell/command_ids.h": """#pragma once
namespace tarvex {
inline constexpr int kFirstCommandId = 2000;
enum AppCommandId : int { kCmdAbout = kFirstCommandId, kCmdHelp, kAppCommandsEnd };
enum BrowseCmd : int {
    kBcCopy = kAppCommandsEnd,
    kBcPaste,
    kBcDriveFirst,
    kBcDriveLast = kBcDriveFirst + 99,
    kBcAbout = kCmdAbout,
};
}  // namespace tarvex
""",
    "browse/ui/caption_bar.h": """#pragma once
#include "shell/command_ids.h"
class CBrowserBar {
    // The first drive's command, as the old id 35000 was.
    static constexpr int kFirstDriveCmd = kBcDriveFirst;
    static constexpr int kMinHeight = 22;
};
""",
    "main/ui/main_frame.cpp": """#include "shell/command_ids.h"
/* AddCommand(57634, ...) in a comment does not count. */
void Create() {
    AddCommand(kBcCopy, "&Copy", [] {});
    command(kCmdAbout)->trigger();
    Resize(400);
}
""",
    "dsprop/ui/page.h": """#pragma once
enum Control : int { kIdcCmd = 1052, kIdcHost = 1053 };
""",
}


class CheckCommandIds(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = os.path.join(self.tmp.name, "client")
        for path, text in FILES.items():
            self.write(path, text)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, path, text):
        full = os.path.join(self.top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def edit(self, path, old, new):
        with open(os.path.join(self.top, path), encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        self.write(path, text.replace(old, new, 1))

    def run_check(self, root=None):
        done = subprocess.run([sys.executable, SCRIPT, root or self.top], capture_output=True,
                              text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def test_a_tree_whose_ids_come_from_the_header_passes(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_refused(self):
        cases = [
            ("a number given twice in the header", "shell/command_ids.h",
             "kBcPaste,", "kBcPaste = 57634,\n    kBcCut = 57634,",
             "command id number 57634 defined 2 times: shell/command_ids.h:7 kBcPaste, "
             "shell/command_ids.h:8 kBcCut"),
            ("a numbered id in a window's enum", "browse/ui/caption_bar.h",
             "kMinHeight = 22;", "kMinHeight = 22;\n    enum { kCmdCopy = 57634 };",
             "browse/ui/caption_bar.h:7: command id kCmdCopy given the number 57634"),
            ("a window's own numbered id", "browse/ui/caption_bar.h",
             "kFirstDriveCmd = kBcDriveFirst", "kFirstDriveCmd = 35000",
             "browse/ui/caption_bar.h:5: command id kFirstDriveCmd given the number 35000"),
            ("a command added by its number", "main/ui/main_frame.cpp",
             "AddCommand(kBcCopy,", "AddCommand(32893,",
             "main/ui/main_frame.cpp:4: AddCommand(32893): a command by its number"),
            ("a command looked up by its number", "main/ui/main_frame.cpp",
             "command(kCmdAbout)", "command(0xE140)",
             "main/ui/main_frame.cpp:5: command(0xE140): a command by its number"),
        ]
        for what, path, old, new, message in cases:
            with self.subTest(what):
                self.setUp()
                self.edit(path, old, new)
                status, out = self.run_check()
                self.assertEqual(status, 1, out)
                self.assertIn(message, out)

    def test_a_number_twice_names_every_place(self):
        self.edit("browse/ui/caption_bar.h", "kMinHeight = 22;",
                  "kMinHeight = 22;\n    enum { kCmdCopy = 57634 };")
        self.edit("dsprop/ui/page.h", "kIdcHost = 1053", "kIdcHost = 1053, ID_EDIT_COPY = 57634")
        status, out = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn("command id number 57634 defined 2 times: browse/ui/caption_bar.h:7 kCmdCopy, "
                      "dsprop/ui/page.h:2 ID_EDIT_COPY", out)

    def test_a_tree_without_the_header_is_refused(self):
        os.remove(os.path.join(self.top, "shell/command_ids.h"))
        status, out = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn("shell/command_ids.h: no such file", out)

    def test_the_clients_own_tree_passes(self):
        self.assertEqual(self.run_check(CLIENT), (0, ""))


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv[1])
    CLIENT = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
