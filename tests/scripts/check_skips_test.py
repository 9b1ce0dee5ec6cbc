#!/usr/bin/env python3
"""scripts/lib/skips.sh: a skip that scripts/expected-skips.txt lists for its stage passes and is
printed with its reason; any other skip, or a listed one in another stage, fails the stage."""

import os
import subprocess
import sys
import tempfile

SKIPS = sys.argv[1]

# (stage, the skip lines, exit status, a text the output must hold)
CASES = [
    ("tsan", [], 0, ""),
    ("tsan", ["Copy.KilledChild: timing of a killed child"], 0,
     "  Copy.KilledChild: timing of a killed child\n"),
    ("main", ["Copy.KilledChild: timing of a killed child"], 1, "<- not expected"),
    ("tsan", ["Copy.KilledChild: timing of a killed child", "Ftp.Get: vsftpd did not start: x"],
     1, "  Ftp.Get: vsftpd did not start: x   <- not expected"),
]

failed = 0
for stage, lines, status, text in CASES:
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as log:
        log.write("".join(line + "\n" for line in lines))
        log.flush()
        done = subprocess.run(["bash", "-c", f'. "{SKIPS}"; check_skips "$0" "$1"', stage,
                               log.name], capture_output=True, text=True, check=False)
    if done.returncode != status or text not in done.stdout:
        print(f"FAIL: {stage} {lines}: exit {done.returncode}, output:\n{done.stdout}"
              f"{done.stderr}")
        failed += 1
print(f"{len(CASES) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
