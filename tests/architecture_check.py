#!/usr/bin/env python3
"""Holds every include of the program's folders to the one-way rule of
layers.txt: a folder includes only its own headers and those of the folders
listed for it there. The sources are read as the compiler reads them: every
source file of any extension, continued lines joined, comments taken for a
blank, "%:" for "#", and a path with ".." followed to the file it names. An
include through a macro cannot be judged and is refused. A folder of the
program that layers.txt does not know fails too. Tests, benchmarks, fuzzers
and examples may include anything.

    architecture_check.py SOURCE_DIR
"""
import os
import re
import sys

# What a C or C++ compiler reads as a source or a header.
SOURCE_EXTENSIONS = (".c", ".cc", ".cp", ".cpp", ".cxx", ".c++", ".C", ".h", ".hh", ".hp",
                     ".hpp", ".hxx", ".h++", ".H", ".inc", ".inl", ".ipp", ".ixx", ".tcc",
                     ".tpp", ".cppm")
# Folders whose sources are not the program's.
NOT_THE_PROGRAMS = {"build", "tests", "bench", "fuzz", "examples", ".git"}

DIRECTIVE = re.compile(r"^[ \t\f\v]*(?:#|%:)[ \t\f\v]*(include|include_next|import)\b(.*)$")
QUOTED = re.compile(r'^[ \t\f\v]*"([^"]*)"[ \t\f\v]*$')
ANGLED = re.compile(r"^[ \t\f\v]*<([^>]*)>[ \t\f\v]*$")


def read_layers(root):
    """Each folder of layers.txt and the folders it may use."""
    allowed = {}
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as layers:
        for line in layers:
            words = line.split("#", 1)[0].split()
            if words:
                allowed[words[0]] = set(words[2:])
    return allowed


def is_source(name):
    return name.endswith(SOURCE_EXTENSIONS)


def program_sources(root):
    """Every source file of the program, as a path relative to the root."""
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == ".":
            subfolders[:] = [name for name in subfolders if name not in NOT_THE_PROGRAMS]
        for name in sorted(files):
            if is_source(name):
                yield os.path.normpath(os.path.join(relative, name))


def logical_lines(text):
    """The lines as the compiler's later phases see them: line ends of any
    kind, continued lines joined, comments replaced by one blank. Each comes
    with the number of its first physical line."""
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    # Phase 2: a backslash at a line's end (GCC allows blanks after it)
    # joins the next line.
    joined = []
    current = []
    start = 1
    number = 1
    for physical in text.split("\n"):
        stripped = physical.rstrip(" \t")
        if stripped.endswith("\\"):
            current.append(stripped[:-1])
        else:
            current.append(physical)
            joined.append((start, "".join(current)))
            current = []
            start = number + 1
        number += 1
    if current:
        joined.append((start, "".join(current)))
    # Phase 3: comments, outside string and character literals; a block
    # comment may span lines, which then stay lines of their own.
    lines = []
    in_block = False
    for start, line in joined:
        out = []
        i = 0
        quote = None
        while i < len(line):
            c = line[i]
            if in_block:
                if line.startswith("*/", i):
                    in_block = False
                    out.append(" ")
                    i += 2
                else:
                    i += 1
                continue
            if quote:
                out.append(c)
                if c == "\\" and i + 1 < len(line):
                    out.append(line[i + 1])
                    i += 2
                    continue
                if c == quote:
                    quote = None
                i += 1
                continue
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                in_block = True
                i += 2
                continue
            if c in "\"'":
                quote = c
            out.append(c)
            i += 1
        lines.append((start, "".join(out)))
    return lines


def includes(text):
    """(line, path or None for a macro, quoted) for each include directive."""
    for number, line in logical_lines(text):
        directive = DIRECTIVE.match(line)
        if not directive:
            continue
        argument = directive.group(2)
        quoted = QUOTED.match(argument)
        angled = ANGLED.match(argument)
        if quoted:
            yield number, quoted.group(1), True
        elif angled:
            yield number, angled.group(1), False
        else:
            yield number, None, False


def resolve(root, source, path, quoted):
    """The file an include names, relative to the root, as the compiler
    finds it: a quoted one beside the including file first, then on the
    include path (the root)."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(root, os.path.dirname(source), path))
    candidates.append(os.path.join(root, path))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), root)
    # Not there (yet): where the include path would name it.
    return os.path.relpath(os.path.normpath(os.path.join(root, path)), root)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    allowed = read_layers(root)
    top = {folder.split("/")[0] for folder in allowed}
    failures = []
    for source in program_sources(root):
        folder = os.path.dirname(source).replace(os.sep, "/")
        if folder not in allowed:
            failures.append(f"{source}: {folder or '.'} holds sources but is no folder of "
                            "layers.txt")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as file:
            text = file.read()
        for number, path, quoted in includes(text):
            where = f"{source}:{number}"
            if path is None:
                failures.append(f"{where}: an include through a macro cannot be judged")
                continue
            target = resolve(root, source, path, quoted).replace(os.sep, "/")
            target_folder = os.path.dirname(target)
            if target.startswith("../") or target_folder.split("/")[0] not in top:
                continue  # the system's, or another library's
            if target_folder == folder or target_folder in allowed[folder]:
                continue
            failures.append(f'{where} includes "{path}" ({target}): {folder} may not use '
                            f"{target_folder}")
    for failure in failures:
        print(failure)
    if not failures:
        print("every include follows the one-way rule")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
