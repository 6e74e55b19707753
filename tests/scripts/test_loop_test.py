#!/usr/bin/env python3
"""The test loop's own scripts, on small checkouts and builds of their own: scripts/changed-tests
never runs fewer tests than a change can affect, and the syntax checks' records never call clean
a source that no longer is."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from standard_prefix import HEADERS, SHARED_BY  # noqa: E402


def run(args, cwd, check=True):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"{args} failed:\n{done.stdout}{done.stderr}")
    return done


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # A new modification time for every write, however fast the steps come.
    before = os.path.getmtime(path) if os.path.exists(path) else 0
    with open(path, "w") as f:
        f.write(textwrap.dedent(text))
    if os.path.getmtime(path) <= before:
        os.utime(path, (before + 1, before + 1))


FIXTURE_CMAKE = """\
    cmake_minimum_required(VERSION 3.25)
    project(fixture CXX)
    set(CORVANE_TEST_TIMEOUT 10)
    include(cmake/test_inputs.cmake)
    enable_testing()
    foreach(name one two)
      add_executable(${name} ${name}.cpp)
      add_test(NAME ${name} COMMAND ${name})
      corvane_label_test(${name} ${name})
      corvane_test_inputs(${name} $<TARGET_FILE:${name}>)
    endforeach()
    # A test that reads the docs folder.
    add_test(NAME reads COMMAND ${CMAKE_COMMAND} -E true)
    corvane_label_test(reads reads)
    corvane_test_inputs(reads ${PROJECT_SOURCE_DIR}/docs)
    @EXTRA@
    corvane_write_test_inputs()
"""


class ChangedTests(unittest.TestCase):
    """A checkout of two programs, each tested, one of them through a header only it includes,
    and a test that reads a folder of documents."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        for path in ("scripts/changed-tests", "cmake/test_inputs.cmake"):
            os.makedirs(os.path.dirname(os.path.join(self.dir, path)), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, path), os.path.join(self.dir, path))
        self.configure("")
        write(self.path("one.cpp"), "int main() { return 0; }\n")
        write(self.path("two.h"), "inline int two() { return 0; }\n")
        write(self.path("two.cpp"), '#include "two.h"\nint main() { return two(); }\n')
        write(self.path("docs/notes.md"), "notes\n")
        run(["git", "init", "-q"], self.dir)
        write(self.path(".gitignore"), "/build/\n")
        self.build()

    def path(self, name):
        return os.path.join(self.dir, name)

    def configure(self, extra):
        write(self.path("CMakeLists.txt"), FIXTURE_CMAKE.replace("@EXTRA@", extra))

    def build(self):
        run(["cmake", "-S", ".", "-B", "build", "-G", "Ninja"], self.dir)
        run(["cmake", "--build", "build"], self.dir)

    def chosen(self):
        """The labels scripts/changed-tests chooses now ("*": every test)."""
        out = run([sys.executable, "scripts/changed-tests", "build"], self.dir).stdout
        return set(out.split()) if out.strip() != "*" else {"*"}

    def passed(self):
        run([sys.executable, "scripts/changed-tests", "build", "--passed"], self.dir)

    def test_every_test_before_any_run_passed(self):
        self.assertEqual(self.chosen(), {"*"})

    def test_only_what_a_compiled_change_reaches(self):
        self.chosen()
        self.passed()
        self.assertEqual(self.chosen(), set())
        self.passed()
        cases = [("one.cpp", "int main() { return 0 * 1; }\n", {"one"}),
                 ("two.h", "inline int two() { return 0 * 2; }\n", {"two"})]
        for name, text, labels in cases:
            with self.subTest(changed=name):
                write(self.path(name), text)
                self.build()
                self.assertEqual(self.chosen(), labels)
                self.passed()

    def test_a_failed_run_leaves_its_change_to_the_next(self):
        self.chosen()
        self.passed()
        write(self.path("one.cpp"), "int main() { return 0 * 1; }\n")
        self.build()
        self.assertEqual(self.chosen(), {"one"})  # and its tests failed: no --passed
        write(self.path("two.cpp"), '#include "two.h"\nint main() { return two() * 2; }\n')
        self.build()
        self.assertEqual(self.chosen(), {"one", "two"})

    def test_every_test_when_a_file_nothing_compiles_changed(self):
        self.chosen()
        self.passed()
        cases = [("docs/notes.md", "other notes\n"), ("scripts/helper.sh", "true\n")]
        for name, text in cases:
            with self.subTest(changed=name):
                write(self.path(name), text)
                self.assertEqual(self.chosen(), {"*"})
                self.passed()  # so that each case is judged alone

    def test_every_test_when_one_has_no_label(self):
        self.chosen()
        self.passed()
        self.configure("add_test(NAME unlabelled COMMAND ${CMAKE_COMMAND} -E true)")
        self.build()
        self.assertEqual(self.chosen(), {"*"})


class CheckFixture(unittest.TestCase):
    """A folder of its own for each case, with the checks' records kept inside it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, CORVANE_CHECK_CACHE=self.path("records"))

    def path(self, *names):
        return os.path.join(self.dir, *names)


class SyntaxCheckRecords(CheckFixture):
    """A source and the header it includes, checked by GCC with a record kept of clean checks."""

    def setUp(self):
        super().setUp()
        write(self.path("a.h"), "inline int a() { return 1; }\n")
        write(self.path("a.cpp"), '#include "a.h"\nint b() { return a(); }\n')
        os.makedirs(self.path("build"))
        with open(self.path("build", "compile_commands.json"), "w") as f:
            json.dump([{"directory": self.dir, "file": "a.cpp", "output": "a.o",
                        "command": "clang++ -std=c++20 -Wall -Wextra -o a.o -c a.cpp"}], f)

    def check(self):
        return subprocess.run([os.path.join(ROOT, "scripts", "syntax-check"), "gcc",
                               self.path("build")], env=self.env,
                              capture_output=True, text=True).returncode

    def test_a_recorded_check_holds_only_while_every_file_it_read_is_the_same(self):
        self.assertEqual(self.check(), 0)
        shutil.rmtree(self.path("build", "gcc-check"))  # a clean build's stamps
        self.assertEqual(self.check(), 0)
        write(self.path("a.h"), "inline int a() { int unused = 0; return 1; }\n")
        self.assertEqual(self.check(), 1)
        write(self.path("a.h"), "inline int a() { return 1; }\n")
        self.assertEqual(self.check(), 0)


class SyntaxCheckPrefix(CheckFixture):
    """Sources enough to share one precompiled prefix of the standard headers, each through a
    header of their own; the standard headers are stand-ins in a system folder of the fixture."""

    def setUp(self):
        super().setUp()
        for name in HEADERS:
            write(self.path("sys", name), "#pragma once\n")
        write(self.path("sys", "vector"), "#pragma once\ninline int standin() { return 1; }\n")
        write(self.path("a.h"), "#include <vector>\ninline int a() { return standin(); }\n")
        commands = []
        for n in range(SHARED_BY):
            write(self.path(f"s{n}.cpp"), f'#include "a.h"\nint f{n}() {{ return a(); }}\n')
            commands.append({"directory": self.dir, "file": f"s{n}.cpp", "output": f"s{n}.o",
                             "command": f"clang++ -std=c++20 -Wall -Wextra -isystem sys -DN={n}"
                                        f" -o s{n}.o -c s{n}.cpp"})
        os.makedirs(self.path("build"))
        with open(self.path("build", "compile_commands.json"), "w") as f:
            json.dump(commands, f)

    def check(self):
        done = subprocess.run([os.path.join(ROOT, "scripts", "syntax-check"), "gcc",
                               self.path("build")], env=self.env, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_a_change_inside_the_precompiled_headers_or_beside_them_is_checked_again(self):
        rc, out = self.check()
        self.assertEqual(rc, 0, out)
        self.assertIn(f"({SHARED_BY} compiled after the standard headers precompiled once)", out)
        self.assertNotIn("not used", out)
        cases = [("sys/vector", "#pragma once\ninline int standin() { return missing; }\n"),
                 ("a.h",
                  "#include <vector>\ninline int a() { int unused = 0; return standin(); }\n"),
                 ("s3.cpp", '#include "a.h"\nint f3() { int unused = 0; return a(); }\n')]
        for name, broken in cases:
            with self.subTest(changed=name):
                with open(self.path(name)) as f:
                    text = f.read()
                write(self.path(name), broken)
                rc, out = self.check()
                self.assertEqual(rc, 1, out)
                write(self.path(name), text)
                rc, out = self.check()
                self.assertEqual(rc, 0, out)


class MacCheckRecords(CheckFixture):
    """A macOS source and its header, checked with a record kept of clean checks."""

    def setUp(self):
        super().setUp()
        write(self.path("m.h"), "inline int m() { return 1; }\n")
        write(self.path("m.cpp"), '#include "m.h"\nint n() { return m(); }\n')

    def check(self):
        done = subprocess.run([os.path.join(ROOT, "scripts", "mac-check"),
                               self.path("m.cpp")], env=self.env,
                              capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_a_record_holds_only_while_the_source_and_its_headers_do(self):
        self.assertEqual(self.check(), (0, "mac-check: 1 macOS sources compile against the SDK"
                                           " declarations (0 as when they last did, not compiled"
                                           " again)\n"))
        self.assertTrue(self.check()[1].endswith("(1 as when they last did, not compiled again)\n"))
        write(self.path("m.h"), "inline int m() { int unused = 0; return 1; }\n")
        self.assertNotEqual(self.check()[0], 0)
        write(self.path("m.h"), "inline int m() { return 1; }\n")
        self.assertEqual(self.check()[0], 0)


if __name__ == "__main__":
    unittest.main()
