#!/usr/bin/python3
"""README.md's kl570 table against kl570's own help.

Usage: readme_table_test.py KL570 README

Every command of `kl570 --help` has a row in the table, every option its
help lists appears in that row, and the table is one table (a blank line
inside it splits it into a paragraph of pipes on the page).
"""
import re
import subprocess
import sys

KL570, README = sys.argv[1], sys.argv[2]


def kl570(*args):
    return subprocess.run([KL570, *args], capture_output=True, text=True).stdout


text = open(README, encoding="utf-8").read()
section = text[text.index("\n## kl570\n"):]
section = section[:section.index("\n## ", 1)]
table_start = section.index("| command |")
table = section[table_start:section.index("\n\n", table_start)]
rows = [line for line in table.splitlines()[2:]]
failures = [f"a line inside the table is not a row: {r!r}" for r in rows if not r.startswith("| ")]
after = section[section.index("\n\n", table_start):]
failures += [f"a row stands apart from the table: {line[:60]!r}" for line in after.splitlines() if line.startswith("| `")]

for line in kl570("--help").splitlines():
    m = re.match(r"^  ([a-z][a-z0-9-]*(?: [a-z][a-z0-9-]*)?)(?:\s|$)", line)
    if not m:
        continue
    command = m.group(1)
    row = next((r for r in rows if re.search(r"`" + re.escape(command) + r"[ `\\]", r.split(" | ")[0])), None)
    if row is None:
        failures.append(f"kl570 {command} has no row in README's table")
        continue
    if command.startswith("completion"):
        continue
    help_text = kl570(*command.split(), "--help")
    for option in re.findall(r"^  (--[a-z][a-z0-9-]*)", help_text, re.M):
        if option != "--machine" and option not in row:
            failures.append(f"README's row of kl570 {command} does not name {option}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
