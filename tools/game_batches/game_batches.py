#!/usr/bin/env python3
"""Writes the batches of the translated game code: TranslatedFuncs/batches.cmake.

A game source is a few small functions over the same precompiled header, whose loading is most
of its compile time; compiled eight to a unit, the header is loaded once for eight sources. The
sources keep many names to themselves (field offsets, small helpers) that other sources of their
folder define again, so they cannot be batched in plain order. This tool groups the sources of
each folder so that no two sources of a group define the same file-local name (whatever its
kind or signature: a helper overloaded across two files would otherwise change which one a call
picks), leaves alone the sources that would reach their batch-mates (a using-directive or a macro
at file scope), and then compiles every group once with the build's own command to be sure.

    game_batches.py <test build folder> [--jobs N]

Run it after adding sources whose names clash, or to batch new sources: a source that no group
lists is compiled alone, which is always correct.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

GROUP_SIZE = 8
ROOT = Path(__file__).resolve().parents[2]
GAME = ROOT / "TranslatedFuncs"
OUTPUT = GAME / "batches.cmake"

KEYWORDS = {
    "const", "constexpr", "static", "inline", "unsigned", "signed", "int", "char", "short", "long", "float",
    "double", "bool", "void", "auto", "struct", "class", "enum", "union", "typename", "template", "std",
    "operator", "noexcept", "return", "extern", "volatile", "mutable", "thread_local", "consteval", "constinit",
    "sizeof", "decltype", "true", "false", "nullptr", "override", "final", "explicit", "friend", "virtual",
}

TOKEN = re.compile(r'[A-Za-z_]\w*|::|[{}()\[\];,=<>]|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|\S')


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def file_scope(text):
    """(names the file defines at namespace scope outside headers, whether it reaches later files)"""
    reaches = False
    names = set()
    lines = []
    for line in strip_comments(text).splitlines():
        stripped = line.strip()
        if stripped.startswith("#"):
            if re.match(r"#\s*(define|undef|pragma)\b", stripped):
                reaches = True
            continue
        lines.append(line)
    tokens = TOKEN.findall("\n".join(lines))
    # Brace stack: True for a namespace's braces.
    stack = []
    statement = []
    i = 0
    while i < len(tokens):
        tok = tokens[i]
        at_namespace_scope = all(stack)
        if not at_namespace_scope:
            if tok == "{":
                stack.append(False)
            elif tok == "}":
                stack.pop()
                if all(stack):
                    # `struct X { ... };` or `} name;` continue as one statement.
                    statement = ["}"]
            i += 1
            continue
        if tok == "}":
            stack.pop()
            statement = []
            i += 1
            continue
        if tok == "{":
            depth = paren_depth(statement)
            if statement[:1] == ["namespace"]:
                stack.append(True)
                statement = []
            elif statement[:2] == ["extern", '"C"'] and len(statement) == 2:
                stack.append(True)
                statement = []
            elif depth == 0 and "(" not in statement and not statement_kind(statement) and "=" in statement:
                # A braced initializer of a variable: skip to its end.
                i = skip_braces(tokens, i)
                statement.append("{}")
                continue
            else:
                declare(statement, names)
                stack.append(False)
                statement = []
            i += 1
            continue
        if tok == ";" and paren_depth(statement) == 0:
            if statement[:2] == ["using", "namespace"]:
                reaches = True
            else:
                declare(statement, names)
            statement = []
            i += 1
            continue
        statement.append(tok)
        i += 1
    return names, reaches


def skip_braces(tokens, i):
    depth = 0
    while i < len(tokens):
        if tokens[i] == "{":
            depth += 1
        elif tokens[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def paren_depth(statement):
    depth = 0
    for tok in statement:
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
    return depth


def statement_kind(statement):
    for tok in statement:
        if tok in ("struct", "class", "enum", "union"):
            return tok
    return None


def identifier(tok):
    return re.fullmatch(r"[A-Za-z_]\w*", tok) is not None and tok not in KEYWORDS


def declare(statement, names):
    if not statement:
        return
    if statement[0] == "}":
        statement = statement[1:]
    if not statement:
        return
    if statement[0] == "GAME_FUNCTION" or statement[0] == "static_assert":
        return
    if statement[0] == "template":
        # Drop the template head.
        depth = 0
        for k, tok in enumerate(statement):
            if tok == "<":
                depth += 1
            elif tok == ">":
                depth -= 1
                if depth == 0:
                    statement = statement[k + 1:]
                    break
    if not statement:
        return
    if statement[0] == "using":
        # An alias, or a using-declaration, which brings its name into the batch-mates' scope.
        if "=" in statement and identifier(statement[1]):
            names.add(statement[1])
        elif identifier(statement[-1]):
            names.add((statement[-1], "".join(statement[1:])))
        return
    kind = statement_kind(statement)
    if kind:
        k = statement.index(kind)
        rest = [t for t in statement[k + 1:] if t != "class"]
        if rest and identifier(rest[0]):
            names.add(rest[0])
        return
    # A function: the name before the first parenthesis.
    if "(" in statement and ("=" not in statement or statement.index("(") < statement.index("=")):
        k = statement.index("(")
        if k > 0 and identifier(statement[k - 1]):
            names.add(statement[k - 1])
        return
    # Variables, split at the commas outside brackets: each one's name comes before its `=`,
    # `[`, `{` or its end.
    depth = 0
    piece = []
    pieces = []
    for tok in statement:
        if tok in "([{<":
            depth += 1
        elif tok in ")]}>":
            depth -= 1
        if tok == "," and depth == 0:
            pieces.append(piece)
            piece = []
        else:
            piece.append(tok)
    pieces.append(piece)
    for piece in pieces:
        end = len(piece)
        for k, tok in enumerate(piece):
            if tok in ("=", "[", "{}"):
                end = k
                break
        for tok in reversed(piece[:end]):
            if identifier(tok):
                names.add(tok)
                break


def compile_command(build):
    """The command of a unit of the game library that loads its precompiled header."""
    for entry in json.loads((build / "compile_commands.json").read_text()):
        command = entry["command"]
        if "TranslatedFuncs/CMakeFiles/game.dir/" in command and "game.dir/cmake_pch.hxx" in command:
            return entry["directory"], shlex.split(command)
    return None, None


def group_compiles(directory, command, sources):
    with tempfile.NamedTemporaryFile("w", suffix=".cxx", delete=False) as unit:
        for source in sources:
            unit.write(f'#include "{source}"\n')
        name = unit.name
    args = list(command)
    out = args.index("-o")
    del args[out:out + 2]
    c = args.index("-c")
    args[c:c + 2] = ["-fsyntax-only", "-Wno-subobject-linkage", name]
    result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    os.unlink(name)
    return result.returncode == 0, result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    build = Path(args.build).resolve()

    cmake_text = (GAME / "CMakeLists.txt").read_text()
    alone = set()
    for match in re.finditer(r"set\(game_sanitized_sources([^)]*)\)", cmake_text):
        alone.update(match.group(1).split())
    sources = []
    for path in sorted(GAME.rglob("*.cpp")):
        rel = path.relative_to(GAME).as_posix()
        if re.search(r"(^|/)(tests|coverage|fuzz)/", rel) or rel.startswith("ucode/") or rel in alone:
            continue
        sources.append(rel)

    folders = {}
    skipped = []
    for rel in sources:
        names, reaches = file_scope((GAME / rel).read_text())
        if reaches:
            skipped.append(rel)
            continue
        folders.setdefault(str(Path(rel).parent), []).append((rel, names))

    groups = []
    for folder, files in sorted(folders.items()):
        open_groups = []
        for rel, names in files:
            # Each name with what it stands for: the file's own definition, or the entity a
            # using-declaration names (which batch-mates may name again).
            entities = {}
            for name in names:
                if isinstance(name, tuple):
                    entities[name[0]] = name[1]
                else:
                    entities[name] = rel
            for group in open_groups:
                if len(group[0]) < GROUP_SIZE and all(group[1].get(n, e) == e for n, e in entities.items()):
                    group[0].append(rel)
                    group[1].update(entities)
                    break
            else:
                open_groups.append([[rel], dict(entities)])
        groups.extend(g[0] for g in open_groups if len(g[0]) > 1)

    directory, command = compile_command(build)
    if command is None:
        sys.exit(f"{build}/compile_commands.json lacks the game sources")

    def check(group):
        ok, err = group_compiles(directory, command, [GAME / rel for rel in group])
        if ok:
            return [group]
        # Halve until every part compiles; single sources always do.
        half = len(group) // 2
        return [part for sub in (group[:half], group[half:]) if sub for part in (check(sub) if len(sub) > 1 else [])]

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        checked = [part for parts in pool.map(check, groups) for part in parts]

    lines = [
        "# Generated by tools/game_batches/game_batches.py: the game sources compiled together, a",
        "# group to a unit (its sources split by '|'). No two sources of a group define the same",
        "# file-local name. A source listed in no group is compiled alone.",
        "set(game_source_batches",
    ]
    for group in checked:
        lines.append('  "' + "|".join(group) + '"')
    lines.append(")")
    OUTPUT.write_text("\n".join(lines) + "\n")
    batched = sum(len(g) for g in checked)
    print(f"{len(checked)} groups holding {batched} of {len(sources)} sources; "
          f"{len(skipped)} sources reach their batch-mates and stay alone")


if __name__ == "__main__":
    main()
