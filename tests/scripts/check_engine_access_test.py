#!/usr/bin/env python3
"""scripts/check-engine-access on a copy of the folders it holds: the tree as it stands passes; a
read of the program's engine planted in any held folder is refused, one in a comment is not; an
allowance larger than its file's use must be lowered."""

import os
import shutil
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
REPO = sys.argv[2]

HELD = ["analyser/reports", "analyser/run", "analyser/logs", "analyser/site", "analyser/config",
        "analyser/app"]
SOURCE_EXTS = (".h", ".hpp", ".cpp", ".cc", ".inc")

# Each case: a name, the files written over the copy (path -> text, or a function of the old
# text), the exit status and a text the output must hold (None: no output).
CASES = [
    ("the tree as it stands passes", {}, 0, None),
    ("a read in a log source is refused",
     {"analyser/logs/planted.cpp": "void F() { (void)Engine::Current().Dns2_SaveCache(); }\n"},
     1, "analyser/logs/planted.cpp: names Engine::Current 1 time(s), 0 allowed"),
    ("a read in the site model is refused",
     {"analyser/site/planted.h": "inline IEngine& E() { return Engine::Current(); }\n"},
     1, "analyser/site/planted.h: names Engine::Current 1 time(s), 0 allowed"),
    ("a read in the site rules is refused",
     {"analyser/config/planted.cpp": "auto& e = Engine::Current();\n"},
     1, "analyser/config/planted.cpp: names Engine::Current 1 time(s), 0 allowed"),
    ("a read in a report is refused",
     {"analyser/reports/planted.cpp": "auto& e = Engine::Current();\n"},
     1, "analyser/reports/planted.cpp: names Engine::Current 1 time(s), 0 allowed"),
    ("a second read in a listed file is refused",
     {"analyser/run/cls_runner.cpp": lambda text: text + "\nauto& e = Engine::Current();\n"},
     1, "analyser/run/cls_runner.cpp: names Engine::Current 2 time(s), 1 allowed"),
    ("comments do not count",
     {"analyser/logs/planted.cpp": "// Engine::Current\n/* Engine::Current() */\n"},
     0, None),
    ("an allowance larger than the use must be lowered",
     {"analyser/run/cls_runner.cpp":
      lambda text: text.replace("Engine::Current()", "ProgramEngine()")},
     1, "analyser/run/cls_runner.cpp is allowed Engine::Current 1 time(s) but names it 0"),
]


def copy_tree(top):
    os.makedirs(os.path.join(top, "scripts"))
    shutil.copy(CHECK, os.path.join(top, "scripts", "check-engine-access"))
    for folder in HELD:
        for dirpath, _dirs, files in os.walk(os.path.join(REPO, folder)):
            for name in files:
                if not name.endswith(SOURCE_EXTS):
                    continue
                source = os.path.join(dirpath, name)
                target = os.path.join(top, os.path.relpath(source, REPO))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy(source, target)


def run(changes):
    with tempfile.TemporaryDirectory() as top:
        copy_tree(top)
        for rel, change in changes.items():
            path = os.path.join(top, rel)
            old = ""
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    old = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(change(old) if callable(change) else change)
        done = subprocess.run([sys.executable, os.path.join(top, "scripts", "check-engine-access")],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    failures = 0
    for name, changes, status, text in CASES:
        got_status, output = run(changes)
        ok = got_status == status and (output.strip() == "" if text is None else text in output)
        if not ok:
            failures += 1
            print(f"FAIL {name}: exit {got_status} (wanted {status})\n{output}")
        else:
            print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
