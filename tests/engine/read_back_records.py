#!/usr/bin/env python3
"""varn-logsearch's TSV and JSON Lines read back by Python's csv and json modules: every
record has the fields of the header, the two formats agree value for value, they hold what
the text report shows, and each record's file and line name the log line it came from.

Usage: read_back_records.py VARN_LOGSEARCH SOURCE_DIR"""
import csv
import io
import json
import os
import re
import subprocess
import sys

FIELDS = ["date", "time", "char", "char_info", "peer", "peer_info", "action", "action_text",
          "item_type", "amount", "item_id", "file", "line", "warning"]
NUMBERS = {"action", "item_type", "amount", "item_id", "line"}
TSV_ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(program, args):
    done = subprocess.run([program] + args, capture_output=True, check=False)
    check(done.returncode == 0, f"{args}: status {done.returncode}, {done.stderr!r}")
    return done.stdout.decode("utf-8")  # strict: the output must be UTF-8


def unescape_tsv(value):
    return re.sub(r"\\(.)", lambda m: TSV_ESCAPES[m.group(1)], value)


def read_tsv(text):
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter="\t", quoting=csv.QUOTE_NONE))
    check(rows and rows[0] == FIELDS, f"TSV header {rows[:1]}")
    records = []
    for row in rows[1:]:
        check(len(row) == len(FIELDS), f"TSV row of {len(row)} fields: {row}")
        record = {name: unescape_tsv(value) for name, value in zip(FIELDS, row)}
        for name in NUMBERS:
            record[name] = int(record[name])
        record["warning"] = record["warning"] or None
        records.append(record)
    return records


def read_jsonl(text):
    records = [json.loads(line) for line in text.splitlines()]
    for record in records:
        check(list(record) == FIELDS, f"JSON keys {list(record)}")
        check(all(isinstance(record[name], int) for name in NUMBERS), f"JSON numbers {record}")
    return records


def log_lines(path):
    """The lines of a log file as the search splits them: CR, LF, CR LF or NUL end a line."""
    data = open(path, "rb").read()
    return re.split(rb"\r\n|\r|\n|\x00", data)


def check_search(program, log_dir, args):
    text = run(program, [log_dir] + args)
    tsv = read_tsv(run(program, [log_dir] + args + ["--format", "tsv"]))
    jsonl = read_jsonl(run(program, [log_dir] + args + ["--format=jsonl"]))
    check(len(tsv) > 0, f"{args}: no records")
    check(tsv == jsonl, f"{args}: TSV and JSON Lines differ")

    # The text report: the listing, then per record its line and, after a warning, an empty line.
    shown = [line for line in text.split("\n")[:-1] if not line.endswith(".log")]
    expected = []
    for r in jsonl:
        expected.append(None)  # the report line, checked below by its pieces
        if r["warning"]:
            expected += [r["warning"], ""]
    check(len(shown) == len(expected), f"{args}: {len(shown)} text lines for {len(expected)} expected")
    for line, want, r in zip(shown, expected, (r for r in jsonl for _ in range(3 if r["warning"] else 1))):
        if want is None:
            check(line.startswith(f'{r["date"]} {r["time"]} : char {r["char"]} ({r["char_info"]}) '),
                  f"text line {line!r} for {r}")
            check(line.endswith(f' {r["item_type"]} ({r["amount"]}) [id: {r["item_id"]}]'), f"{line!r} for {r}")
        else:
            check(line == want, f"text line {line!r}, expected {want!r}")

    # Each record's file and line hold its log line: date, time, action, names and item id.
    for r in jsonl:
        raw = log_lines(os.path.join(log_dir, r["file"]))[r["line"] - 1].decode("cp1251", "replace")
        cols = raw.split(",")
        month, day, year = cols[0][0:2], cols[0][3:5], cols[0][6:10]
        check(r["date"] == f"{day}/{month}/{year}", f"date of {r} in {raw!r}")
        check(r["time"] == cols[0][11:], f"time of {r} in {raw!r}")
        check(r["action"] == int(cols[1]) and r["item_id"] == int(cols[26]), f"{r} for {raw!r}")
        check((r["char"], r["peer"]) == (cols[22], cols[24]), f"names of {r} in {raw!r}")


def main():
    program, source = sys.argv[1], sys.argv[2]
    examples = os.path.join(source, "examples", "logs")
    check_search(program, examples, ["--nick", "Stalker"])
    check_search(program, examples, [])
    check_search(program, examples, ["--item", "268430001,268430777"])
    awkward = os.path.join(source, "tests", "expected", "item-history-awkward-values-text", "logs")
    check_search(program, awkward, ["--item", "7,8"])
    awkward_records = read_jsonl(run(program, [awkward, "--item", "7", "--format", "jsonl"]))
    check([r["char"] for r in awkward_records] == ["Al\tice", "B\\ob", "Ведьма", "Bob"],
          f"names {[r['char'] for r in awkward_records]}")
    check(awkward_records[1]["char_info"] == "\ufffdodd", "an unmapped byte is U+FFFD")
    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
