"""Compiles a group of game sources as one unit with the test build's own command, and reads
what the compiler says about a group that fails."""

import json
import os
import re
import shlex
import subprocess
import tempfile
from pathlib import Path

DIAGNOSTIC = re.compile(r"^(.+?):\d+:(?:\d+:)? (fatal error|error|warning|note): (.*)$")
INCLUDED = re.compile(r"^(?:In file included| +) from (.+?):\d+[:,]$")
# "file: In function '...':" and the like, before a diagnostic.
CONTEXT = re.compile(r"^.+?: (?:In|At) [^:]*.*:$")


class NoCommand(Exception):
    pass


def compile_command(build):
    """(directory, arguments) of a game source's compile that loads the precompiled header."""
    database = build / "compile_commands.json"
    if not database.is_file():
        raise NoCommand(f"{database} is missing: configure and build the test build first")
    for entry in json.loads(database.read_text()):
        command = entry["command"]
        if (entry["file"].endswith(".cpp") and "/TranslatedFuncs/" in entry["file"]
                and "TranslatedFuncs/CMakeFiles/game.dir/" in command and "game.dir/cmake_pch.hxx" in command):
            return entry["directory"], shlex.split(command)
    raise NoCommand(f"{database} holds no game source compiled with the precompiled header")


def compile_group(directory, command, sources):
    """(whether the sources compile as one unit, the compiler's messages)."""
    with tempfile.NamedTemporaryFile("w", suffix=".cxx", delete=False) as unit:
        for source in sources:
            unit.write(f'#include "{source}"\n')
        name = unit.name
    args = list(command)
    out = args.index("-o")
    del args[out:out + 2]
    c = args.index("-c")
    args[c:c + 2] = ["-fsyntax-only", "-Wno-subobject-linkage", name]
    env = dict(os.environ, LC_ALL="C", LANG="C")
    try:
        result = subprocess.run(args, cwd=directory, capture_output=True, text=True, env=env)
    finally:
        os.unlink(name)
    return result.returncode == 0, result.stderr


def first_error(messages):
    """The compiler's first error, with the includes that led to it and the lines under it."""
    lines = messages.splitlines()
    for k, line in enumerate(lines):
        match = DIAGNOSTIC.match(line)
        if match and match.group(2) in ("error", "fatal error"):
            start = k
            while start > 0 and (INCLUDED.match(lines[start - 1]) or CONTEXT.match(lines[start - 1])):
                start -= 1
            end = k + 1
            while end < len(lines) and not any(r.match(lines[end]) for r in (DIAGNOSTIC, INCLUDED, CONTEXT)):
                end += 1
            return "\n".join(lines[start:end])
    return messages.strip() or "(the compiler printed nothing)"


def first_error_files(messages):
    """The files that the first error, its notes and the includes that led to them name, in order."""
    lines = messages.splitlines()
    first = next((k for k, line in enumerate(lines) if is_error(line)), None)
    if first is None:
        return []
    while first > 0 and (INCLUDED.match(lines[first - 1]) or CONTEXT.match(lines[first - 1])):
        first -= 1
    files = []
    pending = []
    for line in lines[first:]:
        match = DIAGNOSTIC.match(line)
        included = INCLUDED.match(line)
        if included:
            pending.append(included.group(1))
        elif match:
            if files and match.group(2) != "note":
                break
            files += pending + [match.group(1)]
            pending = []
    return [Path(f).resolve() for f in files]


def is_error(line):
    match = DIAGNOSTIC.match(line)
    return bool(match) and match.group(2) in ("error", "fatal error")


def error_file(messages):
    """The file the first error is in, or the source that included the header it is in."""
    for line in messages.splitlines():
        match = DIAGNOSTIC.match(line)
        if match and match.group(2) in ("error", "fatal error"):
            return Path(match.group(1)).resolve()
    return None


def clash_name(messages):
    """The name that the first error is about: `'void game::{anonymous}::turn(int)' redeclared`
    gives `turn`."""
    error = next((m.group(3) for m in map(DIAGNOSTIC.match, messages.splitlines())
                  if m and m.group(2) in ("error", "fatal error")), "")
    quoted = re.search(r"'([^']+)'", error)
    if not quoted:
        return error or "(unknown)"
    text = quoted.group(1)
    text = re.sub(r"^namespace\s+|\s*\{\s*\}$", "", text)
    text = text.split("(")[0]
    text = re.sub(r"<[^<>]*>$", "", text.strip())
    name = text.split("::")[-1].split()[-1] if text.split() else text
    return name
