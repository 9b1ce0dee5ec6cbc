#!/usr/bin/env python3
"""scripts/check-function-length on small files: a function whose body spans 81 lines, from the
line of its opening brace to that of its closing one, is refused with a line naming the file, the
line and the function, and one of 80 passes, wherever it stands (a namespace, a class, `extern
"C"`, a constructor with member initialisers, an operator, a lambda outside any function);
braces in comments and literals, long tables, enums and classes are no functions; the whole tree
is read but for tests; the list of functions not split yet lets a listed one pass up to its
length and refuses a line whose function keeps the limit or is gone; and the repository passes.

Usage: check_function_length_test.py PATH/TO/check-function-length PATH/TO/REPOSITORY
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
REPO = None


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
    # Lambdas outside any function are functions of their own.
    ("a lambda bound at namespace scope", "namespace {{\n{fn}}};\n}}\n",
     "const auto kParse = [](const char* p, int n) -> int", "kParse"),
    ("a lambda in a table's row", "struct Row {{ int id; int (*f)(int); }};\n"
     "const Row kRows[] = {{\n    {{1, {fn}}},\n}};\n", "[](int x) constexpr noexcept", "lambda:kRows"),
    ("a lambda among a call's arguments", "const bool kRegistered = Register(u8\"x\",\n{fn});\n",
     "[](int x)", "lambda:kRegistered"),
    ("a lambda run once", "static const int kOnce = {fn}();\n", "[]", "kOnce"),
    ("a lambda initialising a member", "struct S {{\n    int n = 0;\n"
     "    std::function<int(int)> step = {fn};\n}};\n", "[this](int x) mutable", "step"),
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
        noise = ("    long big = 1'000; if (big) { n += 'a'; }\n"
                 '    // an opening brace in a comment {\n'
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
            ("an array's bound before its braces", "const int kSizes[120]{\n"
             + "".join(f"    {i},\n" for i in range(120)) + "};\n"),
            ("a table of short lambdas", "const Fn kSteps[] = {\n"
             + "".join(f"    [](int x) {{ return x + {i}; }},\n" for i in range(120)) + "};\n"),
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

    def tree(self, files):
        """A tree of the files (path -> text) with the check's list among them."""
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.dir, path)), exist_ok=True)
            write(self.dir, path, text)
        return run_check("--tree", self.dir)

    def test_the_whole_tree_is_read_but_tests(self):
        code, out = self.tree({
            "analyser/reports/chart/chart.cpp": "int n;\n" + function("void DrawBars()", 81),
            "tools/loggen/main.cc": function("int main()", 81),
            "transfer/client/browse/ui/side.h": "#pragma once\n" + function("inline void g()", 80),
            "tests/analyser/chart_test.cpp": function("void TestBody()", 200),
            "bench/b.cpp": function("void run()", 200),
            "docs/notes.cpp": function("void c()", 200),
        })
        self.assertEqual(code, 1, out)
        self.assertEqual(out.splitlines(), [
            "analyser/reports/chart/chart.cpp:2: DrawBars is 81 lines long; split it into named "
            "steps of at most 80 lines",
            "tools/loggen/main.cc:1: main is 81 lines long; split it into named steps of at most "
            "80 lines",
        ])

    def test_a_listed_function_passes_up_to_its_length_and_the_list_only_shrinks(self):
        files = {
            "engine/run.cpp": function("void a()", 90) + function("void b()", 100),
            "platform/x.h": function("void c()", 85),
        }
        listed = ("# not split yet\nengine/run.cpp a 90\nengine/run.cpp b 100\n"
                  "platform/x.h c 85\n")
        files["scripts/function-length-exceptions.txt"] = listed
        self.assertEqual(self.tree(files), (0, ""))
        cases = [
            ("engine/run.cpp", function("void a()", 91) + function("void b()", 100),
             "engine/run.cpp:1: a is 91 lines long, 90 listed in "
             "scripts/function-length-exceptions.txt"),
            ("engine/run.cpp", function("void a()", 80) + function("void b()", 100),
             "scripts/function-length-exceptions.txt:2: engine/run.cpp a is 80 lines long now, "
             "within 80; take the line off"),
            ("engine/run.cpp", function("void b()", 100),
             "scripts/function-length-exceptions.txt:2: engine/run.cpp a: no such function"),
            ("scripts/function-length-exceptions.txt", listed + "engine/run.cpp a\n",
             "scripts/function-length-exceptions.txt:5: expected 'FILE FUNCTION LINES'"),
        ]
        for path, text, message in cases:
            with self.subTest(message=message):
                code, out = self.tree({**files, path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
        os.remove(os.path.join(self.dir, "platform", "x.h"))
        code, out = self.tree({k: v for k, v in files.items() if k != "platform/x.h"})
        self.assertEqual(code, 1, out)
        self.assertIn("platform/x.h c: no such function in the file; take the line off", out)

    def test_the_repository_keeps_the_rule(self):
        self.assertEqual(run_check("--tree", REPO), (0, ""))


if __name__ == "__main__":
    REPO = sys.argv.pop(2)
    SCRIPT = sys.argv.pop(1)
    unittest.main()
