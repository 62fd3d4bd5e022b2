#!/usr/bin/python3
"""README's "first ten minutes", pasted line by line as a new user would.

Usage: readme_walkthrough_test.py README BUILD_DIR

The lines run in bash from a folder where build/demo is this build, each
must succeed, and the outputs the README promises must be there.
"""
import os
import subprocess
import sys
import tempfile

README, BUILD = sys.argv[1], sys.argv[2]

text = open(README, encoding="utf-8").read()
start = text.index("### The first ten minutes")
block, started = [], False
for line in text[start:].splitlines()[1:]:
    if line.startswith("    "):
        block.append(line[4:])
        started = True
    elif started and line.strip():
        break

with tempfile.TemporaryDirectory() as top:
    os.makedirs(os.path.join(top, "build"))
    os.symlink(os.path.abspath(BUILD), os.path.join(top, "build", "demo"))
    script = "set -e\n" + "\n".join(block) + "\n"
    run = subprocess.run(["bash", "-c", script], cwd=top, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    out = run.stdout + run.stderr
    failures = []
    if run.returncode != 0:
        failures.append(f"the walk-through stopped with status {run.returncode}:\n{out[-3000:]}")
    for promised in ["First line", "01 First.mp3", "02 Second.mp3", "current 001.001.000"]:
        if promised not in out:
            failures.append(f"the walk-through never printed {promised!r}")
    subprocess.run(["rm", "-rf", "/tmp/kl570-pc"])
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)
