#!/usr/bin/python3
"""Every --json output of kl570 against its schema in kl570-json.schema.json.

Usage: json_outputs_test.py KL570 SCHEMA

Builds a simulated machine with songs, a player and a CD drive, runs each
command that takes --json in the states that change its shape (a player
absent and present, a lookup by pair and of every disk), and checks the
text is JSON that its schema accepts. Every command whose help offers
--json must have a schema and a run here.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema

KL570, SCHEMA_FILE = sys.argv[1], sys.argv[2]
failures = []


def kl570(*args, check=True):
    run = subprocess.run([KL570, *args], capture_output=True, text=True, env=os.environ)
    if check and run.returncode != 0:
        sys.exit(f"kl570 {' '.join(args)} failed ({run.returncode}): {run.stderr}")
    return run


def commands_offering_json():
    """The commands whose own help lists --json."""
    found = set()
    for line in kl570("--help").stdout.splitlines():
        m = re.match(r"^  ([a-z][a-z0-9-]*(?: [a-z][a-z0-9-]*)?)(?:\s|$)", line)
        if not m:
            continue
        words = m.group(1).split()
        if words[0] == "completion":  # prints a script, not a command's help
            continue
        help_run = kl570(*words, "--help", check=False)
        if help_run.returncode == 0 and "--json" in help_run.stdout:
            found.add(" ".join(words))
    return found


schemas = json.load(open(SCHEMA_FILE, encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schemas)
covered = set()


def check(command, *args, status=0):
    """Runs `command args --json` and checks its output against the schema."""
    covered.add(command)
    run = kl570(*command.split(), *args, "--json", check=False)
    where = f"kl570 {command} {' '.join(args)} --json"
    if run.returncode != status:
        failures.append(f"{where}: exit status {run.returncode}, not {status}: {run.stderr.strip()}")
        return
    try:
        value = json.loads(run.stdout)
    except json.JSONDecodeError as e:
        failures.append(f"{where}: not JSON ({e}): {run.stdout[:200]!r}")
        return
    schema = dict(schemas["commands"][command])
    schema["$defs"] = schemas["$defs"]
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(value), key=str)
    for e in errors[:5]:
        failures.append(f"{where}: {'/'.join(map(str, e.absolute_path))}: {e.message}")


with tempfile.TemporaryDirectory() as top:
    machine = os.path.join(top, "m")
    os.environ["KL570_MACHINE"] = machine
    kl570("machine", "init", machine, "--os", "xp", "--lang", "0409")

    # Nothing attached yet.
    check("player detect", status=1)
    check("fw probe", status=1)
    check("usb list")
    check("playerinfo lookup")

    kl570("make-mp3", "C:\\Music\\01 Björk.mp3", "--seconds", "1", "--title", "Jóga", "--artist", "Björk",
          "--album", "Homogenic", "--genre", "Rock")
    kl570("make-mp3", "C:\\Music\\02 Untagged.mp3", "--seconds", "1")
    lyrics = os.path.join(machine, "drives", "C", "Music", "01 Björk.LRC")
    with open(lyrics, "wb") as f:
        f.write(b"[offset:+100]\r\n[00:00.50]Hello\r\n[00:01.00][00:02.00]World\r\n")
    kl570("library", "add", "C:\\Music")
    kl570("vplayer", "add", "--kind", "disk", "--letter", "E")
    kl570("player", "download", "--all")
    kl570("fw", "make-components", "C:\\Fw")
    kl570("vcd", "make-disc", os.path.join(top, "disc"), "--tracks", "2", "--seconds", "1,2", "--data-track")
    kl570("vcd", "add", os.path.join(top, "disc", "disc.ini"), "--letter", "F")

    check("machine show")
    check("machine devices")
    check("machine services")
    check("library show")
    check("lst dump", "C:\\Program Files\\Virelo\\DATA\\VIRELO.LST")
    check("lst dump", "E:\\SYSTEM\\VIRELO.LST")
    check("fw probe", "--firmware", "C:\\Fw")
    check("vplayer show")
    check("player detect")
    check("player show")
    check("usb list")
    check("playerinfo lookup")
    check("playerinfo lookup", "--vid", "4e58", "--pid", "0570")
    check("pellion", "FindLegacyPlayers")
    check("vcd show")
    check("cd drives")
    check("cd toc")
    check("lrc line", "C:\\Music\\01 Björk.LRC", "1700")
    check("lrc line", "C:\\Music\\01 Björk.LRC", "0")
    check("lrc dump", "C:\\Music\\01 Björk.LRC")

    kl570("vcd", "eject")
    check("vcd show")
    check("cd drives")

offered = commands_offering_json()
for command in sorted(offered - covered):
    failures.append(f"kl570 {command} offers --json but nothing here checks it")
for command in sorted(offered - set(schemas["commands"])):
    failures.append(f"kl570 {command} offers --json but has no schema")
for command in sorted(set(schemas["commands"]) - offered):
    failures.append(f"the schema names kl570 {command}, which offers no --json")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
