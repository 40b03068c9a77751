#!/usr/bin/env python3
"""Holds the maps of the house against the code:

- every tracked file under the mapped folders is named in the file map of its folder (the
  README.md of the folder, or of the nearest folder above it that has one);
- the table of docs/architecture.md says, for each library and the program, exactly the
  layers its sources include, and its CMake link line names the same ones; each layer uses
  only those listed below it;
- no source file includes, through others, itself.

Run from anywhere; prints what disagrees and exits with 1, or says nothing and exits with 0.
"""
import fnmatch
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAPPED = ["app", "core", "forms", "printing", "platform", "db", "tests", "bench", "fuzz",
          "scripts", "demo"]
# Files every folder has, which no map names.
UNNAMED = {"README.md", "CMakeLists.txt"}

# The targets of the table and the folders of their sources.
TARGET_FOLDERS = {
    "pilvonex": "app",
    "forms": "forms",
    "printing": "printing",
    "core": "core",
    "platform_report": "platform/report",
    "platform_grid": "platform/grid",
    "platform_ui": "platform/ui",
    "platform_db": "platform/db",
    "platform_print": "platform/print",
    "platform_ini": "platform/ini",
    "platform_os": "platform/os",
}


def tracked_files():
    try:
        out = subprocess.run(["git", "ls-files", "--", *MAPPED], cwd=ROOT, check=True,
                             capture_output=True, text=True).stdout
        return [line for line in out.splitlines() if line]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for top in MAPPED:
            for folder, _, names in os.walk(os.path.join(ROOT, top)):
                files += [os.path.relpath(os.path.join(folder, n), ROOT) for n in names]
        return files


def map_patterns(readme):
    """The names a map gives, as patterns relative to its folder: `report.h`/`.cpp` names
    report.h and report.cpp, `untMain.*` and `draw_*.cpp` are patterns."""
    patterns = []
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    previous = None
    for token in re.findall(r"`([^`\s]+)`", text):
        if token.startswith(".") and previous:
            token = os.path.splitext(previous)[0] + token
        patterns.append(token.rstrip("/"))
        previous = token
    return patterns


def check_file_maps(problems):
    maps = {}
    for path in tracked_files():
        if os.path.basename(path) in UNNAMED:
            continue
        folder = os.path.dirname(path)
        while folder and not os.path.isfile(os.path.join(ROOT, folder, "README.md")):
            folder = os.path.dirname(folder)
        if not folder:
            problems.append(f"{path}: no README.md in its folder or above it")
            continue
        if folder not in maps:
            maps[folder] = map_patterns(os.path.join(ROOT, folder, "README.md"))
        inside = os.path.relpath(path, folder)
        # A file in a folder of its own may be named by the folder ("corpus/").
        candidates = [inside] + [inside.split("/")[0]] * ("/" in inside)
        if not any(fnmatch.fnmatchcase(c, p) for c in candidates for p in maps[folder]):
            problems.append(f"{path}: not named in {folder}/README.md")


def table_rows():
    rows = {}  # in the table's order, top layer first
    with open(os.path.join(ROOT, "docs", "architecture.md"), encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 2 or not cells[0].startswith("`"):
                continue
            # What stands in parentheses says what else a target uses, or where it lies.
            cells = [re.sub(r"\([^)]*\)", "", c) for c in cells]
            users = set(re.findall(r"`([a-z_]+)`", cells[1]))
            for target in re.findall(r"`([a-z_]+)`", cells[0]):
                if target in TARGET_FOLDERS:
                    rows[target] = users
    return rows


def target_of(include):
    best = None
    for target, folder in TARGET_FOLDERS.items():
        if include.startswith(folder + "/") and (best is None
                                                  or len(folder) > len(TARGET_FOLDERS[best])):
            best = target
    return best


def included_targets(target):
    folder = os.path.join(ROOT, TARGET_FOLDERS[target])
    found = set()
    for name in os.listdir(folder):
        if not name.endswith((".cpp", ".h")):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for include in re.findall(r'^#include "([^"]+)"', f.read(), re.M):
                other = target_of(include)
                if other and other != target:
                    found.add(other)
    return found


def linked_targets(target):
    with open(os.path.join(ROOT, TARGET_FOLDERS[target], "CMakeLists.txt"),
              encoding="utf-8") as f:
        text = f.read()
    found = set()
    for args in re.findall(r"target_link_libraries\(\s*" + target + r"\s([^)]*)\)", text):
        found |= {a for a in args.split() if a in TARGET_FOLDERS}
    return found


def check_layers(problems):
    rows = table_rows()
    order = list(rows)
    for target, users in rows.items():
        for user in users:
            if user in rows and order.index(user) <= order.index(target):
                problems.append(f"docs/architecture.md: `{target}` uses `{user}`, which is not "
                                f"below it")
    for target in TARGET_FOLDERS:
        if target not in rows:
            problems.append(f"docs/architecture.md: no row for `{target}`")
            continue
        included = included_targets(target)
        linked = linked_targets(target)
        if included != rows[target]:
            problems.append(f"docs/architecture.md: `{target}` may use {sorted(rows[target])}, "
                            f"its sources include {sorted(included)}")
        if linked != included:
            problems.append(f"{TARGET_FOLDERS[target]}/CMakeLists.txt: `{target}` links "
                            f"{sorted(linked)}, its sources include {sorted(included)}")


def check_include_loops(problems):
    includes = {}
    for path in tracked_files():
        if path.endswith((".cpp", ".h")):
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                found = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
            folder = os.path.dirname(path)
            includes[path] = [i if os.path.isfile(os.path.join(ROOT, i))
                              else os.path.normpath(os.path.join(folder, i)) for i in found]
    state = {}  # 1: on the current road, 2: done

    def visit(path, road):
        state[path] = 1
        for other in includes.get(path, []):
            if state.get(other) == 1:
                problems.append("include loop: " + " -> ".join(road[road.index(other):] +
                                                               [other]))
            elif other not in state:
                visit(other, road + [other])
        state[path] = 2

    for path in sorted(includes):
        if path not in state:
            visit(path, [path])


def main():
    problems = []
    check_file_maps(problems)
    check_layers(problems)
    check_include_loops(problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
