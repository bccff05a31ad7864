#!/usr/bin/env python3
"""The layer check against each way a source can include upward, each of
which a compiler takes, and against what it must let pass: in a tree of two
folders, "low" and "high", where high may use low.

    architecture_check_test.py CHECK
"""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.abspath(sys.argv[1])

# (name, file, its text, whether the check must refuse it)
CASES = [
    ("a plain include upward", "low/a.cpp", '#include "high/b.h"\n', True),
    ("angle brackets", "low/a.cpp", "#include <high/b.h>\n", True),
    ("a path with ..", "low/a.cpp", '#include "../high/b.h"\n', True),
    ("a path with .. inside", "low/a.cpp", '#include "low/../high/b.h"\n', True),
    ("a comment between # and include", "low/a.cpp", '#/**/include "high/b.h"\n', True),
    ("a comment before the path", "low/a.cpp", '#include /* x */ "high/b.h"\n', True),
    ("the digraph %:", "low/a.cpp", '%:include "high/b.h"\n', True),
    ("a directive continued over two lines", "low/a.cpp", '#include \\\n  "high/b.h"\n', True),
    ("include itself continued", "low/a.cpp", '#incl\\\nude "high/b.h"\n', True),
    ("CR LF line ends", "low/a.cpp", '#include "x.h"\r\n#include "high/b.h"\r\n', True),
    ("through a macro", "low/a.cpp", '#define WHERE "high/b.h"\n#include WHERE\n', True),
    ("include_next", "low/a.cpp", '#include_next "high/b.h"\n', True),
    ("a .c file", "low/a.c", '#include "high/b.h"\n', True),
    ("a .cc file", "low/a.cc", '#include "high/b.h"\n', True),
    ("a .hpp file", "low/a.hpp", '#include "high/b.h"\n', True),
    ("a .inl file", "low/a.inl", '#include "high/b.h"\n', True),
    ("a folder that layers.txt does not name", "low/deep/a.cpp", '#include "low/a.h"\n', True),
    ("after a block comment over lines", "low/a.cpp", '/* one\n two */ #include "high/b.h"\n',
     True),
    # What the compiler does not read as an include, or reads as allowed.
    ("downward", "high/c.cpp", '#include "low/a.h"\n', False),
    ("its own folder by its bare name", "low/a.cpp", '#include "a.h"\n', False),
    ("the system's", "low/a.cpp", "#include <sys/stat.h>\n#include <vector>\n", False),
    ("in a line comment", "low/a.cpp", '// #include "high/b.h"\n', False),
    ("in a block comment", "low/a.cpp", '/*\n#include "high/b.h"\n*/\n', False),
    ("in a string", "low/a.cpp", 'const char* s = "#include \\"high/b.h\\"";\n', False),
    ("a comment continued into the next line", "low/a.cpp",
     '// a note \\\n#include "high/b.h"\n', False),
]


def run_case(file, text):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "layers.txt"), "w", encoding="utf-8") as layers:
            layers.write("# the test's layers\nlow   ft_low\nhigh  ft_high  low\n")
        for header in ("low/a.h", "high/b.h"):
            os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
            open(os.path.join(root, header), "w", encoding="utf-8").close()
        path = os.path.join(root, file)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as source:
            source.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failed = False
    for name, file, text, refused in CASES:
        status, output = run_case(file, text)
        if (status != 0) == refused and status in (0, 1):
            print(f"ok   {name}")
        else:
            failed = True
            print(f"FAIL {name}: status {status}, expected {'refusal' if refused else 'pass'}")
            print(output)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
