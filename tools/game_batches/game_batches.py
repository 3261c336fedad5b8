#!/usr/bin/env python3
"""Writes and checks the groups of the translated game code: TranslatedFuncs/batches.cmake.

A game source is a few small functions over the same precompiled header, whose loading is most
of its compile time; compiled eight to a unit, the header is loaded once for eight sources. The
sources keep many names to themselves (field offsets, small helpers) that other sources of their
folder define again, so they cannot be batched in plain order. A group holds sources of one
folder of which no two define the same namespace-scope name (whatever its kind or signature: a
helper overloaded across two files would otherwise change which one a call picks), and none
reaches its batch-mates with a macro or a using-directive that it leaves behind.

    game_batches.py <test build folder> [--jobs N]
        Keeps every group of the current file that is still sound, adds the sources that no
        group lists to a group of their folder with room and no clash (or leaves them alone),
        then compiles every group with the build's own command. A group that only fails
        together loses the source the first error names, which is kept alone from then on with
        that name recorded; any other failure leaves the file as it was and shows the error.
        The test build must be built (its generated headers and precompiled header).
    game_batches.py check
        Reads the sources alone (no compile) and fails when a group holds two sources with a
        name alike, or one that reaches its batch-mates.
"""

import argparse
import re
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # runs from the source tree: leave no cache in it

import batches_file
import group_compile
from source_scan import clashing_names, scan_source

GROUP_SIZE = 8
ROOT = Path(__file__).resolve().parents[2]
GAME = ROOT / "TranslatedFuncs"
OUTPUT = GAME / "batches.cmake"
REGENERATE = ("Regenerate the groups with `python3 tools/game_batches/game_batches.py build-test` once the test "
              "build is built: it keeps every other group as it is.")


def game_sources():
    """The game sources that may share a unit, sorted: not the tests', the audio microcode's or
    the ones the test build compiles with options of their own."""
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
    return sources


def folder(rel):
    return rel.rsplit("/", 1)[0] if "/" in rel else ""


class Group:
    def __init__(self, sources, added=()):
        self.sources = list(sources)
        # The sources this run put in the group; the others compiled together before.
        self.added = list(added)


class Grouping:
    def __init__(self, scans):
        self.scans = scans

    def fits(self, rel, members):
        return all(not clashing_names(self.scans[rel], self.scans[m]) for m in members)

    def keep(self, listed, groupable):
        """The listed groups, each without the sources that left, moved or clash with an
        earlier member."""
        placed = set()
        groups = []
        for sources in listed:
            kept = []
            for rel in sources:
                if (rel in groupable and rel not in placed and len(kept) < GROUP_SIZE
                        and (not kept or folder(kept[0]) == folder(rel)) and self.fits(rel, kept)):
                    kept.append(rel)
            placed.update(kept)
            if len(kept) > 1:
                groups.append(Group(kept))
        return groups

    def place(self, rel, groups):
        for group in groups:
            if (folder(group.sources[0]) == folder(rel) and len(group.sources) < GROUP_SIZE
                    and self.fits(rel, group.sources)):
                group.sources.append(rel)
                group.added.append(rel)
                return
        groups.append(Group([rel], [rel]))


def write(build, jobs):
    sources = game_sources()
    scans = {rel: scan_source((GAME / rel).read_text()) for rel in sources}
    reaching = [rel for rel in sources if scans[rel].reaches]
    groupable = [rel for rel in sources if not scans[rel].reaches]
    current = batches_file.read(OUTPUT)
    try:
        directory, command = group_compile.compile_command(build)
    except group_compile.NoCommand as error:
        sys.exit(f"game_batches.py: {error}. {OUTPUT.relative_to(ROOT)} is left as it was.")

    grouping = Grouping(scans)
    groups = grouping.keep([g.sources for g in current.groups], set(groupable))
    in_groups = {rel for g in groups for rel in g.sources}
    kept_alone = {rel: note for rel, note in current.kept_alone.items() if rel in groupable and rel not in in_groups}
    compiled = set()

    def compile_sources(sources):
        return group_compile.compile_group(directory, command, [GAME / rel for rel in sources])

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        while True:
            in_groups = {rel for g in groups for rel in g.sources}
            for rel in groupable:
                if rel not in in_groups and rel not in kept_alone:
                    grouping.place(rel, groups)
            groups = [g for g in groups if len(g.sources) > 1]
            unchecked = [g for g in groups if tuple(sorted(g.sources)) not in compiled]
            results = list(pool.map(lambda g: compile_sources(sorted(g.sources)), unchecked))
            split = False
            for group, (ok, messages) in zip(unchecked, results):
                if ok:
                    compiled.add(tuple(sorted(group.sources)))
                    continue
                rel = culprit(group, messages)
                alone_ok, alone_messages = compile_sources([rel]) if rel else (False, messages)
                if not alone_ok:
                    refuse(group, rel, alone_messages)
                kept_alone[rel] = clash_note(group, rel, messages)
                group.sources.remove(rel)
                if rel in group.added:
                    group.added.remove(rel)
                split = True
            if not split:
                break

    OUTPUT.write_text(batches_file.render([g.sources for g in groups], kept_alone))
    batched = sum(len(g.sources) for g in groups)
    print(f"{len(groups)} groups holding {batched} of {len(sources)} sources; {len(reaching)} sources reach their "
          f"batch-mates and stay alone; {len(kept_alone)} kept alone after a clash in a compile")


def culprit(group, messages):
    """The source to take out of a group that fails: of the sources the first error and its
    notes name, the last one this run added, else the one the error is in."""
    by_path = {(GAME / rel).resolve(): rel for rel in group.sources}
    named = [by_path[f] for f in group_compile.first_error_files(messages) if f in by_path]
    added = [rel for rel in named if rel in group.added]
    if added:
        return max(added, key=group.added.index)
    error = group_compile.error_file(messages)
    if error in by_path:
        return by_path[error]
    return named[-1] if named else None


def clash_note(group, rel, messages):
    """The name a split was over, and the batch-mates the error named with it."""
    by_path = {(GAME / m).resolve(): m for m in group.sources}
    mates = sorted({by_path[f] for f in group_compile.first_error_files(messages) if f in by_path} - {rel})
    name = group_compile.clash_name(messages)
    return f"{name}, with {' and '.join(mates)}" if mates else name


def refuse(group, rel, messages):
    where = f"{rel} fails on its own as well" if rel else "the error lies in none of its sources"
    print(f"game_batches.py: the group {'|'.join(sorted(group.sources))} does not compile, and {where}, so it is "
          f"no clash of names. The compiler's first error:\n{group_compile.first_error(messages)}\n"
          f"{OUTPUT.relative_to(ROOT)} is left as it was. Mend the source, or build the test build first "
          f"(its generated headers and precompiled header), and run this again.", file=sys.stderr)
    sys.exit(1)


def check():
    """Reports every group of the file that holds a clash or a reaching source."""
    batches = batches_file.read(OUTPUT)
    listed = OUTPUT.relative_to(ROOT)
    problems = []
    scans = {}
    for number, group in enumerate(batches.groups, 1):
        where = f"{listed}:{group.line}: group {number}"
        present = []
        for rel in group.sources:
            if not (GAME / rel).is_file():
                problems.append(f"{where} lists {rel}, which does not exist")
                continue
            if rel not in scans:
                scans[rel] = scan_source((GAME / rel).read_text())
            present.append(rel)
            for what, name in scans[rel].reaches:
                problems.append(f"{where}: {rel} reaches its batch-mates with {what} '{name}'")
        for k, first in enumerate(present):
            for second in present[k + 1:]:
                for name in clashing_names(scans[first], scans[second]):
                    problems.append(f"{where}: {first} and {second} both define the name '{name}'")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        print(f"A group's sources share one unit, so each source there meets its batch-mates' names, "
              f"macros and using-directives. {REGENERATE}", file=sys.stderr)
        sys.exit(1)
    print(f"{listed}: {len(batches.groups)} groups of {sum(len(g.sources) for g in batches.groups)} sources, "
          f"no two sources of a group define a name alike and none reaches its batch-mates.")


def main():
    if sys.argv[1:2] == ["check"]:
        if len(sys.argv) > 2:
            sys.exit("usage: game_batches.py check")
        check()
        return
    parser = argparse.ArgumentParser(usage="game_batches.py <test build folder> [--jobs N] | game_batches.py check")
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    write(Path(args.build).resolve(), args.jobs)


if __name__ == "__main__":
    main()
