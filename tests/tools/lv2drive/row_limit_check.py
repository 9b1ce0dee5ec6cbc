#!/usr/bin/env python3
"""The driver reads every report to its end but keeps only the first rows when asked: with a row
limit, each report must keep exactly its first rows (inner lists included), and its row count and
totals must equal those of the unlimited run."""
import json
import subprocess
import sys

drive, log = sys.argv[1], sys.argv[2]
LIMIT = 2


def run(*extra):
    out = subprocess.run([drive, "--json", *extra, log], check=True, capture_output=True, text=True)
    return {r["index"]: r for r in json.loads(out.stdout)["reports"]}


full = run()
limited = run("--rows-limit", str(LIMIT))
failures = []
if len(full) != 61:
    failures.append(f"{len(full)} reports, not 61")
for index, report in full.items():
    cut = limited[index]
    if cut["row_count"] != report["row_count"]:
        failures.append(f"report {index}: row count {cut['row_count']} != {report['row_count']}")
    if cut["totals"] != report["totals"]:
        failures.append(f"report {index}: totals differ")
    expected = report["rows"][:LIMIT] if report["row_count"] == len(report["rows"]) else None
    if expected is not None and cut["rows"] != expected:
        failures.append(f"report {index}: kept rows differ from the first {LIMIT}")
if not any(len(r["rows"]) > LIMIT for r in full.values()):
    failures.append("no report has more rows than the limit: the check proves nothing")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
