"""The game code's groups tool, run on a small game tree of its own with a real compiler.

Each case copies the tool into a scratch project (the tool finds the game code beside itself),
writes sources and a build folder whose compile command is a plain compile with a small
precompiled-header stand-in, and runs the tool as a developer does. GAME_BATCHES_TOOL names
another folder holding the tool to run (an older version, say); CXX names the compiler.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

TOOL = Path(os.environ.get("GAME_BATCHES_TOOL", Path(__file__).resolve().parents[1]))
CXX = os.environ.get("CXX", "c++")

VEC3 = """\
#pragma once
namespace math {
struct Vec3 {
    float x, y, z;
};
}  // namespace math
"""


def source(body, public):
    """A game source: `body` in its unnamed namespace and one function that others may call."""
    return (f'#include "vec3.hpp"\n\nnamespace game {{\nnamespace {{\n\n{textwrap.dedent(body)}\n}}  // namespace\n\n'
            f"int {public}() {{ return 0; }}\n\n}}  // namespace game\n")


class Project:
    def __init__(self, root):
        self.root = root
        self.game = root / "TranslatedFuncs"
        self.build = root / "build-test"
        tool = root / "tools" / "game_batches"
        tool.mkdir(parents=True)
        for script in TOOL.glob("*.py"):
            shutil.copy(script, tool)
        self.tool = tool / "game_batches.py"
        self.game.mkdir()
        (self.game / "CMakeLists.txt").write_text("set(game_sanitized_sources math/sanitized.cpp)\n")
        pch = self.build / "TranslatedFuncs" / "CMakeFiles" / "game.dir" / "cmake_pch.hxx"
        pch.parent.mkdir(parents=True)
        pch.write_text("#include <cstdint>\n")
        self.pch = pch
        first = self.game / "math" / "first.cpp"
        command = [CXX, "-std=c++20", "-I" + str(self.game / "include"), "-include", str(pch),
                   "-o", "TranslatedFuncs/CMakeFiles/game.dir/math/first.cpp.o", "-c", str(first)]
        (self.build / "compile_commands.json").write_text(json.dumps(
            [{"directory": str(self.build), "command": " ".join(command), "file": str(first)}]))
        self.write("include/vec3.hpp", VEC3)

    def write(self, rel, text):
        path = self.game / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def add(self, rel, body="", public=None):
        self.write(rel, source(body, public or Path(rel).stem + "_entry"))

    def groups(self, *groups):
        entries = "".join(f'  "{"|".join(g)}"\n' for g in groups)
        self.write("batches.cmake", f"set(game_source_batches\n{entries})\n")

    def batches(self):
        return (self.game / "batches.cmake").read_text()

    def written_groups(self):
        lines = self.batches().split("set(game_source_batches\n")[1].split("\n)")[0].splitlines()
        return {tuple(line.strip().strip('"').split("|")) for line in lines}

    def run(self, *args, seed="0"):
        env = dict(os.environ, PYTHONHASHSEED=seed)
        return subprocess.run([sys.executable, str(self.tool), *args], cwd=self.root, env=env,
                              capture_output=True, text=True)

    def regenerate(self, seed="0"):
        result = self.run(str(self.build), seed=seed)
        if result.returncode != 0:
            raise AssertionError(f"the tool failed:\n{result.stdout}{result.stderr}")
        return self.batches()


class ScratchTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.project = Project(Path(self.scratch.name))

    def tearDown(self):
        self.scratch.cleanup()


class Regeneration(ScratchTest):
    def test_the_same_file_under_any_hash_seed_and_on_a_second_run(self):
        p = self.project
        # One source brings in a type by a using-declaration and defines an operator on it; the
        # others bring in the same type, or define a helper of their own.
        p.add("scene/light.cpp", "using math::Vec3;\nVec3& operator+=(Vec3& a, Vec3 b) { a.x += b.x; return a; }")
        for k in range(6):
            p.add(f"scene/user_{k}.cpp", f"using math::Vec3;\nfloat length_{k}(Vec3 v) {{ return v.x; }}")
        p.add("scene/own.cpp", "struct Vec3 { int lanes; };\nint width(Vec3 v) { return v.lanes; }")
        seeds = [str(seed) for seed in (1, 2, 3, 5, 8, 13, 12345, 424242)]
        outputs = {}
        for seed in seeds:
            (p.game / "batches.cmake").unlink(missing_ok=True)
            outputs[seed] = p.regenerate(seed)
        self.assertEqual(len(set(outputs.values())), 1, "\n".join(f"seed {s}:\n{o}" for s, o in outputs.items()))
        self.assertEqual(p.regenerate("99"), outputs[seeds[0]])
        # The using-declarations name one type: they group together; the source defining its
        # own Vec3 does not join them.
        grouped = [g for g in p.written_groups() if "scene/light.cpp" in g]
        self.assertEqual(len(grouped), 1)
        self.assertNotIn("scene/own.cpp", grouped[0])

    def test_a_new_source_joins_a_group_or_stays_alone_and_the_others_stay(self):
        p = self.project
        for k in range(1, 7):
            p.add(f"behaviour/part_{k}.cpp", f"int helper_{k}() {{ return {k}; }}")
        p.add("behaviour/alone.cpp", "int helper_1() { return 0; }\nint helper_2() { return 0; }\n"
                                     "int helper_5() { return 0; }")
        # Sound groups, though a fresh grouping would pack all six sources into one.
        old = {("behaviour/part_1.cpp", "behaviour/part_3.cpp"), ("behaviour/part_2.cpp", "behaviour/part_4.cpp"),
               ("behaviour/part_5.cpp", "behaviour/part_6.cpp")}
        p.groups(*sorted(old))
        p.regenerate()
        self.assertEqual(p.written_groups(), old)

        p.add("behaviour/new_part.cpp", "int helper_new() { return 7; }")
        p.regenerate()
        groups = p.written_groups()
        holding = [g for g in groups if "behaviour/new_part.cpp" in g]
        self.assertLessEqual(len(holding), 1)
        self.assertEqual({tuple(s for s in g if s != "behaviour/new_part.cpp") for g in groups}, old)

        # A new source that clashes with every group stays alone, and nothing moves.
        before = p.written_groups()
        p.add("behaviour/clashing.cpp", "int helper_1() { return 1; }\nint helper_2() { return 2; }\n"
                                        "int helper_5() { return 5; }\nint helper_new() { return 6; }")
        p.regenerate()
        self.assertEqual(p.written_groups(), before)

    def test_a_clash_only_the_compile_shows_keeps_the_source_alone_and_records_the_name(self):
        p = self.project
        p.add("world/made.cpp", "#define MAKE_HELPER(name) int name(int x) { return x; }\nMAKE_HELPER(pick)\n"
                                "#undef MAKE_HELPER")
        p.add("world/plain.cpp", "int pick(int x) { return x + 1; }")
        p.add("world/other.cpp", "int other_pick(int x) { return x; }")
        first = p.regenerate()
        kept = first.split("# Kept alone")[1]
        self.assertRegex(kept, r"#   world/(made|plain)\.cpp: pick, with world/(made|plain)\.cpp\n")
        self.assertEqual(p.regenerate(), first)


class Refusal(ScratchTest):
    def test_a_group_that_fails_for_another_reason_leaves_the_file_and_shows_the_first_error(self):
        p = self.project
        p.add("audio/good.cpp", "int fine() { return 1; }")
        p.add("audio/broken.cpp", "int broken() { return undeclared_thing; }")
        p.groups(("audio/broken.cpp", "audio/good.cpp"))
        before = p.batches()
        result = p.run(str(p.build))
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(p.batches(), before)
        self.assertIn("audio/broken.cpp:6:", result.stderr)
        self.assertIn("error: 'undeclared_thing' was not declared in this scope", result.stderr)

    def test_a_build_without_its_generated_headers_leaves_the_file(self):
        p = self.project
        p.add("audio/one.cpp", "int one() { return 1; }")
        p.add("audio/two.cpp", "int two() { return 2; }")
        p.groups(("audio/one.cpp", "audio/two.cpp"))
        before = p.batches()
        p.pch.unlink()
        result = p.run(str(p.build))
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(p.batches(), before)
        self.assertIn("cmake_pch.hxx: No such file or directory", result.stderr)


class Check(ScratchTest):
    GROUP = ("draw/first.cpp", "draw/second.cpp")

    def check(self, first_body, second_body):
        p = self.project
        p.add("draw/first.cpp", first_body)
        p.add("draw/second.cpp", second_body)
        p.add("draw/alone.cpp", "int shared_name() { return 0; }")
        p.groups(("draw/alone.cpp",), self.GROUP)
        return p.run("check")

    def test_sound_groups_pass(self):
        cases = {
            "distinct helpers": ("int first_helper(int x) { return x; }", "int second_helper(int x) { return x; }"),
            "a macro undefined at the end": ("#define LIMIT 4\nint limited() { return LIMIT; }\n#undef LIMIT", ""),
            "a using-directive in a body": ("int sum() { using namespace math; return 0; }", ""),
            "one using-declaration in both": ("using math::Vec3;", "using math::Vec3;"),
            "a scoped enum's values": ("enum class Mode { fast, slow };", "int fast() { return 1; }"),
            "a name only a source of another group has": ("int shared_name() { return 0; }", ""),
        }
        for case, (first, second) in cases.items():
            with self.subTest(case):
                result = self.check(first, second)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_clashes_and_reaching_sources_stop_it_with_the_group_files_and_name(self):
        cases = {
            "a helper of another parameter type": (
                "int helper(int x) { return x; }", "float helper(float x) { return x; }", "helper", True),
            "a namespace and a function": (
                "namespace turn { constexpr int rate = 2; }", "int turn(int x) { return x; }", "turn", True),
            "an operator on both sides": (
                "using math::Vec3;\nVec3 operator-(Vec3 a) { return a; }",
                "using math::Vec3;\nVec3 operator-(Vec3 a) { return a; }", "operator-", True),
            "an enumerator and a variable": (
                "enum Code { code_none, code_full };", "constexpr int code_full = 3;", "code_full", True),
            "a file-scope macro": ("#define LIMIT 4\nint limited() { return LIMIT; }", "", "LIMIT", False),
            "a using-directive": ("using namespace math;", "", "math", False),
        }
        for case, (first, second, name, both) in cases.items():
            with self.subTest(case):
                result = self.check(first, second)
                self.assertNotEqual(result.returncode, 0)
                report = result.stderr
                self.assertIn("group 2", report)
                self.assertIn("draw/first.cpp", report)
                if both:
                    self.assertIn("draw/second.cpp", report)
                self.assertIn(f"'{name}'", report)
                self.assertIn("game_batches.py build-test", report)


if __name__ == "__main__":
    unittest.main()
