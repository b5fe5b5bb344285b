#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher or a sibling layer.

Layers, lowest first: platform, platform/shell and platform/widgets, core, then contents,
archivedriver and filetools side by side, then thumbnails, slideshow, convert
and envinfo side by side, navigation, mainwindow, app. A folder may include its
own headers and those of any lower layer. The separately loaded modules include
only modules/; the application reaches them through their interface headers.
tests/, bench/ and fuzz/ may include anything.
"""
import pathlib
import re
import sys

LAYERS = [
    ["platform"],
    ["platform/shell", "platform/widgets"],
    ["core"],
    ["contents", "archivedriver", "filetools"],
    ["thumbnails", "slideshow", "convert", "envinfo"],
    ["navigation"],
    ["mainwindow"],
    ["app"],
]
# The C interfaces that host and modules share.
MODULE_INTERFACES = {
    "modules/archivers/ArchiverApi.h",
    "modules/susie/SusiePlugin.h",
    "modules/alloc/LocalAlloc.h",
}
FREE = ("tests/", "bench/", "fuzz/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

RANK = {folder: rank for rank, group in enumerate(LAYERS) for folder in group}


def folder_of(relative):
    """The layer folder a path belongs to (the longest known prefix)."""
    parts = relative.split("/")
    for length in (2, 1):
        candidate = "/".join(parts[:length])
        if candidate in RANK and len(parts) > length:
            return candidate
    return None


def violation(source, header):
    if source.startswith(FREE):
        return None
    if source.startswith("modules/"):
        return "a module includes application code" if folder_of(header) else None
    if header.startswith("modules/"):
        return None if header in MODULE_INTERFACES else "not a module interface header"
    own, other = folder_of(source), folder_of(header)
    if own is None or other is None or own == other:
        return None
    if RANK[other] > RANK[own]:
        return "includes a higher layer"
    if RANK[other] == RANK[own]:
        return "includes a sibling layer"
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for path in sorted(root.rglob("*")):
        top = path.relative_to(root).parts[0]
        if path.suffix not in (".h", ".cpp", ".c") or top.startswith(("build", ".")):
            continue
        source = path.relative_to(root).as_posix()
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            why = violation(source, match.group(1))
            if why:
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{source}:{line}: {match.group(1)}: {why}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
