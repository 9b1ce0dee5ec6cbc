#!/usr/bin/env python3
"""scripts/check-layers on small layer tables: upward includes, header cycles and units of one
folder that include each other, with and without the list of pairs not broken yet."""

import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

TABLE = """# Layers

<!-- check-layers: folders=lib include-root=lib{extra} -->
| folder | may use |
|---|---|
| `low/` | nothing |
| `high/` | `low/` |
"""

# Each case: the comment's extra settings, the files (path under lib/ -> includes), the exit
# status and a text every refusal must hold (None: no output).
CASES = [
    ("one-way includes pass", "",
     {"low/a.h": [], "low/a.cpp": ["low/a.h", "low/b.h"], "low/b.h": [], "low/b.cpp": ["low/b.h"]},
     0, None),
    ("a .cpp each way is refused", "",
     {"low/a.h": [], "low/a.cpp": ["low/b.h"], "low/b.h": [], "low/b.cpp": ["low/a.h"]},
     1, "units `low/a` and `low/b` include each other"),
    ("a header one way, a .cpp the other is refused", "",
     {"high/s.h": ["high/t.h"], "high/s.cpp": [], "high/t.h": [], "high/t.cpp": ["high/s.h"]},
     1, "units `high/s` and `high/t` include each other"),
    ("units of two folders are not a pair", "",
     {"low/a.h": [], "low/a.cpp": [], "high/a.h": [], "high/a.cpp": ["low/a.h", "high/a.h"]},
     0, None),
    ("a listed pair passes", " mutual-ok=low/a+low/b",
     {"low/a.h": [], "low/a.cpp": ["low/b.h"], "low/b.h": [], "low/b.cpp": ["low/a.h"]},
     0, None),
    ("a listed pair that was broken must leave the list", " mutual-ok=low/a+low/b",
     {"low/a.h": [], "low/a.cpp": ["low/b.h"], "low/b.h": [], "low/b.cpp": []},
     1, "mutual-ok lists `low/a` and `low/b`, which no longer include each other"),
    ("an upward include is still refused", "",
     {"low/a.h": ["high/b.h"], "high/b.h": []},
     1, "`low/` includes \"high/b.h\" of `high/`, which it may not use"),
]


def run(extra, files):
    with tempfile.TemporaryDirectory() as top:
        readme = os.path.join(top, "README.md")
        with open(readme, "w", encoding="utf-8") as f:
            f.write(TABLE.format(extra=extra))
        for name, includes in files.items():
            path = os.path.join(top, "lib", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.writelines(f'#include "{i}"\n' for i in includes)
        done = subprocess.run([sys.executable, CHECK, readme], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    failed = 0
    for name, extra, files, status, text in CASES:
        got_status, output = run(extra, files)
        ok = got_status == status and (output.strip() == "" if text is None else text in output)
        if not ok:
            failed += 1
            print(f"FAIL {name}: exit {got_status}, output:\n{output}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
