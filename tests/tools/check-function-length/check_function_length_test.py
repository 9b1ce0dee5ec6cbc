#!/usr/bin/env python3
"""scripts/check-function-length on small files: a function whose body spans 81 lines, from the
line of its opening brace to that of its closing one, is refused with a line naming the file, the
line and the function, and one of 80 passes, wherever it stands (a namespace, a class, `extern
"C"`, a constructor with member initialisers, an operator); braces in comments and literals,
long tables, enums and classes are no functions; and the engine's own files pass.

Usage: check_function_length_test.py PATH/TO/check-function-length PATH/TO/transfer/lib/engine
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
ENGINE = None


def body(lines):
    """Statements that make a body of `lines` lines with its two brace lines."""
    return "".join(f"    n += {i};\n" for i in range(lines - 2))


def function(signature, lines, indent=""):
    """A function whose body spans `lines` lines, its opening brace ending the signature."""
    text = f"{signature} {{\n{body(lines)}}}\n"
    return "".join(indent + line if line.strip() else line for line in text.splitlines(True))


# (what it shows, the file's text around a function of LINES lines, the name the report gives)
PLACES = [
    ("a free function", "int n = 0;\n{fn}", "void f()", "f"),
    ("in a namespace", "namespace a::b {{\nint n = 0;\n{fn}}}  // namespace a::b\n", "void f()",
     "f"),
    ("in an anonymous namespace", "namespace {{\nint n = 0;\n{fn}}}\n", "int g(int x)", "g"),
    ("a member defined outside its class", "struct S {{ void run(); }};\nint n;\n{fn}",
     "void S::run()", "S::run"),
    ("a member defined in its class", "class C {{\npublic:\n    int n = 0;\n{fn}}};\n",
     "    void run() const", "run"),
    ("a constructor with initialisers in braces",
     "struct T {{ T(int); int a_; int b_; int n; }};\n{fn}",
     "T::T(int x)\n    : a_{x},\n      b_{2 * x}", "T::T"),
    ("a constructor with initialisers in brackets",
     "struct T {{ T(); int a_; int n; }};\n{fn}", "T::T() : a_(1)", "T::T"),
    ("a default argument", "int n;\n{fn}", "void h(int x = 3, bool y = true)", "h"),
    ("an operator", "struct P {{ int n; bool operator==(const P&) const; }};\n{fn}",
     "bool P::operator==(const P& o) const", "P::operator=="),
    ("a trailing return type", "int n;\n{fn}", "auto k() -> int", "k"),
    ("a template", "int n;\n{fn}", "template <typename T, int N = 4>\nT sum(T x)", "sum"),
    ('inside extern "C"', 'extern "C" {{\nint n;\n{fn}}}\n', "int lv_call(void)", "lv_call"),
]


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def run_check(*paths):
    done = subprocess.run([sys.executable, SCRIPT, *paths], capture_output=True, text=True,
                          check=False)
    return done.returncode, done.stdout + done.stderr


class CheckFunctionLength(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def check_text(self, text, name="unit.cpp"):
        return run_check(write(self.dir, name, text))

    def test_81_lines_are_refused_and_80_pass_wherever_the_function_stands(self):
        for what, around, signature, name in PLACES:
            indent = "    " if signature.startswith("    ") else ""
            for lines, status in ((80, 0), (81, 1)):
                with self.subTest(what=what, lines=lines):
                    fn = function(signature.strip(), lines, indent)
                    text = around.format(fn=fn)
                    code, out = self.check_text(text)
                    self.assertEqual(code, status, out)
                    if status == 0:
                        self.assertEqual(out, "")
                        continue
                    # The report names the line of the opening brace.
                    brace = text[:text.index(fn)].count("\n") + fn.split("\n").index(
                        next(line for line in fn.split("\n") if line.endswith("{"))) + 1
                    self.assertIn(f"unit.cpp:{brace}: {name} is 81 lines long", out)

    def test_braces_in_comments_and_literals_do_not_count(self):
        noise = ('    // an opening brace in a comment {\n'
                 '    /* and a block { of them\n       } */\n'
                 '    const char* s = "{ \\" {";\n'
                 "    char c = '{';\n"
                 '    const char* r = R"x({ ")" }})x";\n')
        for lines, status in ((80, 0), (81, 1)):
            with self.subTest(lines=lines):
                text = "void f() {\n" + noise + body(lines - noise.count("\n")) + "}\n"
                code, out = self.check_text(text)
                self.assertEqual(code, status, out)

    def test_what_is_no_function_passes_however_long(self):
        rows = "".join(f"    {{{i}, \"row\"}},\n" for i in range(120))
        members = "".join(f"    int m{i} = {i};\n" for i in range(120))
        cases = [
            ("a table", f"struct Row {{ int id; const char* name; }};\n"
                        f"constexpr Row kRows[] = {{\n{rows}}};\n"),
            ("an enum", "enum class E : int {\n" + "".join(f"    k{i},\n" for i in range(120))
             + "};\n"),
            ("a class of short members", "class Big {\npublic:\n" + members
             + function("int get() const", 10, "    ") + "};\n"),
            ("a variable in braces", "#include <vector>\nstd::vector<int> v{\n"
             + "".join(f"    {i},\n" for i in range(120)) + "};\n"),
        ]
        for what, text in cases:
            with self.subTest(what=what):
                self.assertEqual(self.check_text(text), (0, ""))

    def test_a_lambda_counts_towards_its_function(self):
        text = ("void f() {\n    auto g = [](int x) {\n" + body(40) + "        return x;\n"
                "    };\n" + body(40) + "}\n")
        code, out = self.check_text(text)
        self.assertEqual(code, 1, out)
        self.assertIn("unit.cpp:1: f is", out)

    def test_a_folder_means_its_sources(self):
        write(self.dir, "short.cpp", function("void a()", 80))
        write(self.dir, "long.h", "#pragma once\n" + function("inline void b()", 81))
        write(self.dir, "notes.txt", function("void c()", 200))
        code, out = run_check(self.dir)
        self.assertEqual(code, 1, out)
        self.assertIn("long.h:2: b is 81 lines long", out)
        self.assertNotIn("short.cpp", out)
        self.assertNotIn("notes.txt", out)

    def test_the_engine_keeps_the_rule(self):
        self.assertEqual(run_check(ENGINE), (0, ""))


if __name__ == "__main__":
    ENGINE = sys.argv.pop(2)
    SCRIPT = sys.argv.pop(1)
    unittest.main()
