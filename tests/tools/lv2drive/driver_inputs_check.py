#!/usr/bin/env python3
"""What the driver reads and prints, as a user meets it on real logs:

  text      report texts that are not UTF-8 (a Latin-1 URL) and a file name that is not UTF-8
            are printed by the text rule, in text and JSON modes; a long referrer is cut between
            two letters
  window    lines after 2038 are read like any other, the window takes any date, and a line past
            the window's end is skipped without ending its log
  sets      a rotated set given in name order is read oldest file first; --set groups sets
  archives  gzip and zip logs give the figures of the plain logs; a truncated gzip file gives
            its lines before the fault and a warning; no pipe is left behind, also when a set
            ends before its compressed files are read
  unopened  a log that is not there or is a folder is named on standard error, the other logs
            are still read, and the exit status is 1

Usage: driver_inputs_check.py LV2DRIVE FIXTURES_DIR CASE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

drive, fixtures, case = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
# Pipes for compressed logs go to TMPDIR here, so the check can see that none is left.
work = tempfile.mkdtemp(prefix="lv2drive-check-")
env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
env["TMPDIR"] = work
env["LV2DRIVE_SMALL_PAGES"] = "1"
# Figures that depend on the machine or on how the bytes were stored, not on the logs.
VOLATILE = {"seconds", "lines_per_second", "peak_rss_kib", "report_seconds", "read_buffers_peak"}


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*args, expect_ok=True, pass_fds=()):
    out = subprocess.run([drive, *args], capture_output=True, env=env, timeout=60,
                         pass_fds=pass_fds)
    if expect_ok and out.returncode != 0:
        failures.append(f"{args}: exit {out.returncode}: {out.stderr.decode(errors='replace')}")
    return out


def figures(*args, pass_fds=()):
    out = run("--json", "--rows-limit", "0", *args, pass_fds=pass_fds)
    if out.returncode != 0:
        return {}
    data = json.loads(out.stdout)
    for key in VOLATILE:
        data.pop(key, None)
    return data


def feed_pipe(path, fd):
    with open(path, "rb") as source, os.fdopen(fd, "wb") as sink:
        sink.write(source.read())


def report(data, report_id):
    return next(r for r in data.get("reports", []) if r["id"] == report_id)


def write(name, content):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(content)
    return path


def line(ip, date, url, referrer=b"-"):
    return (ip + b" - - [" + date + b" +0000] \"GET " + url + b" HTTP/1.1\" 200 100 \"" + referrer
            + b"\" \"Mozilla/5.0\"\n")


def check_text():
    arabic = "\u0628".encode() * 150  # two bytes a letter: the 243-byte column cut keeps 242
    referrer = b"http://example.org/x" + arabic
    log = write("texts.log", line(b"10.0.0.1", b"10/Oct/2020:13:55:36", b"/caf\xe9.html")
                + line(b"10.0.0.2", b"10/Oct/2020:13:56:36", b"/a.html", referrer))
    cut = referrer[:242].decode("utf-8")
    text = run(log)
    check(text.returncode == 0, "text mode stopped on non-UTF-8 report texts")
    try:
        printed = text.stdout.decode("utf-8")
        check("/caf\u00e9.html" in printed, "text mode: the Latin-1 URL is not shown as Latin-1")
    except UnicodeDecodeError:
        failures.append("text mode printed bytes that are not UTF-8")
    data = figures(log)
    if data:
        urls = [r["url"] for r in report(data, "TopUrls")["rows"]]
        check("/caf\u00e9.html" in urls, f"JSON: TopUrls holds {urls}")
        referrers = [r["referrer"] for r in report(data, "Referrers")["rows"]]
        check(cut in referrers, "JSON: the referrer is not cut between two letters")
    odd_name = os.path.join(work.encode(), b"caf\xe9.log")
    with open(odd_name, "wb") as f:
        f.write(line(b"10.0.0.1", b"10/Oct/2020:13:55:36", b"/a.html"))
    dates = run("--dates", "--json", odd_name)
    check(dates.returncode == 0 and "caf\u00e9.log" in json.loads(dates.stdout)[0]["file"],
          "--dates: a file name that is not UTF-8 is not printed as Latin-1")


def check_window():
    log = write("years.log", line(b"10.0.0.1", b"10/Oct/2020:13:55:36", b"/a.html")
                + line(b"10.0.0.1", b"10/Oct/2040:13:55:36", b"/b.html")
                + line(b"10.0.0.2", b"10/Oct/1899:13:55:36", b"/c.html")
                + line(b"10.0.0.2", b"10/Oct/2041:13:55:36", b"/d.html"))
    data = figures("--no-reports", log)
    check(data.get("hits") == 3, f"lines after 2038: {data.get('hits')} hits, not 3")
    check(data.get("lines_skipped", {}).get("bad_date") == 1, "a year before 1900 is no bad date")
    check(data.get("last_time") == 2265026136, f"last hit {data.get('last_time')}")
    data = figures("--no-reports", "--to", "2041-01-01", "--tz", "UTC", log)
    check(data.get("hits") == 2 and data.get("lines_skipped", {}).get("after_window") == 1,
          "--to past 2038 does not end the set at its first later line")
    data = figures("--no-reports", "--from", "2040-01-01", "--tz", "UTC", log)
    check(data.get("hits") == 2 and data.get("lines_skipped", {}).get("before_window") == 1,
          "--from past 2038 does not skip the earlier lines")
    # A line past the window's end is skipped and the log reads on: one line from a server clock
    # set to 2039, and at the window's end a request written after one that started later.
    day = write("day.log", line(b"10.0.0.1", b"20/Jul/2024:09:00:00", b"/a.html")
                + line(b"10.0.0.1", b"20/Jul/2039:09:00:05", b"/clock.html")
                + line(b"10.0.0.2", b"20/Jul/2024:12:00:00", b"/b.html")
                + line(b"10.0.0.3", b"20/Jul/2024:23:59:58", b"/c.html")
                + line(b"10.0.0.4", b"21/Jul/2024:00:00:03", b"/late.html")
                + line(b"10.0.0.5", b"20/Jul/2024:23:59:59", b"/d.html")
                + line(b"10.0.0.6", b"21/Jul/2024:00:00:04", b"/e.html"))
    data = figures("--from", "2024-07-20", "--to", "2024-07-20", "--tz",
                   "UTC", day)
    urls = sorted(r["url"] for r in report(data, "TopUrls")["rows"]) if data else []
    check(urls == ["/a.html", "/b.html", "/c.html", "/d.html"]
          and data.get("lines_skipped", {}).get("after_window") == 3,
          f"lines past the window's end ended the log: {urls}, {data.get('lines_skipped')}")


def check_sets():
    day20, day21 = os.path.join(fixtures, "day20.log"), os.path.join(fixtures, "day21.log")
    day22 = os.path.join(fixtures, "rotated", "access.log")
    in_time_order = figures("--keep-order", day20, day21, day22)
    in_name_order = figures(day22, day21, day20)
    check(in_time_order == in_name_order, "a set given newest file first is not read oldest first")
    # A stray file that is no log is read after the logs: had it come first, its first line
    # would have set the layout for the whole set.
    stray = write("notes.csv", b"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q\n" * 3)
    with_stray = figures(stray, day22, day21, day20)
    check(with_stray.get("hits") == in_time_order.get("hits")
          and with_stray.get("lines_skipped", {}).get("no_url") == 3,
          f"a stray file spoilt the set: {with_stray.get('hits')} hits")
    backwards = figures("--keep-order", day22, day21, day20)
    check(backwards.get("visits") != in_time_order.get("visits"),
          "--keep-order: the order given makes no difference, the check proves nothing")
    # Logs that come through pipes ("<(zcat a.gz)") are read as they come, in the order given:
    # nothing may be taken from them to date or sniff them first.
    pipes, feeders = [], []
    for path in (day20, day21):
        read_end, write_end = os.pipe()
        pipes.append(read_end)
        feeders.append(threading.Thread(target=feed_pipe, args=(path, write_end)))
    for t in feeders:
        t.start()
    piped = figures(*[f"/dev/fd/{fd}" for fd in pipes], pass_fds=pipes)
    for fd in pipes:
        os.close(fd)
    for t in feeders:
        t.join()
    check(piped == figures("--keep-order", day20, day21), "logs read through pipes lost lines")
    grouped = figures("--set", day21, day20, "--set", day22)
    check(grouped.get("hits") == in_time_order.get("hits")
          and grouped.get("first_time") == in_time_order.get("first_time")
          and grouped.get("files_opened") == 3, "--set: two sets do not read the three files")


def check_archives():
    day20, day21 = os.path.join(fixtures, "day20.log"), os.path.join(fixtures, "day21.log")
    rotated = os.path.join(fixtures, "rotated")
    names = sorted(os.listdir(rotated))  # access.log, access.log.1.gz, access.log.2.gz
    plain = figures("--keep-order", day20, day21, os.path.join(rotated, "access.log"))
    packed = figures(*[os.path.join(rotated, n) for n in names])
    check(plain == packed, "the gzip logs of a rotated set do not give the plain logs' figures")
    zipped = figures(os.path.join(fixtures, "days.zip"), os.path.join(rotated, "access.log"))
    check(plain == zipped, "a zip archive of two logs does not give the plain logs' figures")
    listed = run("--dates", "--json", os.path.join(fixtures, "days.zip"))
    members = [m["file"].rsplit(":", 1)[-1] for m in json.loads(listed.stdout or "[]")]
    check(members == ["days/2024-07-21.log", "days/2024-07-20.log"],
          f"zip members (folders left out, archive order): {members}")
    broken = run("--json", "--no-reports", os.path.join(fixtures, "truncated.log.gz"))
    data = json.loads(broken.stdout or "{}")
    check(broken.returncode == 0 and 0 < data.get("lines_read", 0) < 700,
          f"a truncated gzip log: exit {broken.returncode}, {data.get('lines_read')} lines")
    check(any("truncated" in w for w in data.get("warnings", [])), "no warning for the fault")
    # A thousand lines in a row past the window's end end the set in a plain log read after the
    # first compressed one; the later compressed log is never opened.
    burst = write("burst.log", line(b"10.0.0.9", b"21/Jul/2024:02:55:00", b"/late.html") * 1000)
    early = figures("--no-reports", "--to", "2024-07-20 23:50:00", "--tz", "America/Recife",
                    burst, *[os.path.join(rotated, n) for n in names])
    check(early.get("lines_skipped", {}).get("after_window") == 1000
          and early.get("files_opened") == 2,
          f"the window did not end the set early: {early.get('lines_skipped')}, "
          f"{early.get('files_opened')} files opened")
    left = [n for n in os.listdir(work) if n.startswith("lv2drive-")]
    check(not left, f"pipes left behind: {left}")


def check_unopened():
    day20 = os.path.join(fixtures, "day20.log")
    alone = figures("--no-reports", day20)
    missing = os.path.join(work, "missing.log")
    for unopened in (missing, work):
        out = run("--json", "--no-reports", unopened, day20, expect_ok=False)
        check(out.returncode == 1, f"{unopened}: exit {out.returncode}, not 1")
        check(f"cannot open '{unopened}'".encode() in out.stderr, f"{unopened}: {out.stderr!r}")
        data = json.loads(out.stdout or "{}")
        check(data.get("hits") == alone.get("hits"), f"{unopened}: the readable log was not read")
    dates = run("--dates", "--json", missing, day20, expect_ok=False)
    check(dates.returncode == 1 and not json.loads(dates.stdout or "[{}]")[0].get("opened", True),
          f"--dates: exit {dates.returncode} for a log that is not there")


try:
    {"text": check_text, "window": check_window, "sets": check_sets,
     "archives": check_archives, "unopened": check_unopened}[case]()
finally:
    shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
