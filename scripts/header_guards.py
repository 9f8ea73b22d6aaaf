#!/usr/bin/env python3
"""Include guards: every header is guarded by #ifndef/#define/#endif with the name its path
gives, never by #pragma once.

The name is the header's path from the repository root with a leading src/, include/ or tools/
dropped, upper-cased, each '/', '.' and '-' written '_', with TARVIK_ in front unless it already
begins with TARVIK: src/link/checksum.h -> TARVIK_LINK_CHECKSUM_H.

usage: header_guards.py ROOT                          report each header whose guard differs (or
                                                     #pragma once); exit status 1 if any does
       header_guards.py ROOT --fix [--skip DIR]...   rewrite those guards, except under each DIR
Read by scripts/checks/35-format.sh."""
import os, re, subprocess, sys

DROPPED = ("src/", "include/", "tools/")


def guard_name(path):
    for prefix in DROPPED:
        if path.startswith(prefix):
            path = path[len(prefix):]
            break
    name = re.sub(r"[/.\-]", "_", path.upper())
    return name if name.startswith("TARVIK") else "TARVIK_" + name


def headers(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "*.h"],
                            capture_output=True, text=True, check=True).stdout.split()
    return sorted(p for p in listed if not p.startswith("build/") and os.path.isfile(os.path.join(root, p)))


GUARD = re.compile(r"^#ifndef[ \t]+(\w+)[ \t]*\n#define[ \t]+\1[ \t]*\n", re.M)
PRAGMA = re.compile(r"^#pragma[ \t]+once[ \t]*\n", re.M)


def current_guard(text):
    """The guard's macro if the header's first directive opens one, else None."""
    first = re.search(r"^#.*$", text, re.M)
    if not first:
        return None
    match = GUARD.match(text, first.start())
    return match.group(1) if match else None


def problem(path, text):
    if PRAGMA.search(text):
        return "#pragma once (use the guard %s)" % guard_name(path)
    guard = current_guard(text)
    if guard is None:
        return "no include guard (use %s)" % guard_name(path)
    if guard != guard_name(path):
        return "guard %s, should be %s" % (guard, guard_name(path))
    return None


def fixed(path, text):
    name = guard_name(path)
    if PRAGMA.search(text):
        text = PRAGMA.sub("#ifndef %s\n#define %s\n" % (name, name), text, count=1)
        return text.rstrip("\n") + "\n\n#endif\n"
    guard = current_guard(text)
    if guard is None:
        return text  # left for a person: where the guard starts is a choice
    return re.sub(r"\b%s\b" % re.escape(guard), name, text)


def main():
    root = os.path.realpath(sys.argv[1])
    if "--fix" in sys.argv:
        skipped = [sys.argv[i + 1].rstrip("/") + "/" for i, a in enumerate(sys.argv) if a == "--skip"]
        changed = 0
        for path in headers(root):
            if any(path.startswith(f) for f in skipped):
                continue
            full = os.path.join(root, path)
            text = open(full).read()
            if problem(path, text):
                new = fixed(path, text)
                if new != text:
                    open(full, "w").write(new)
                    changed += 1
        print("guards: %d headers rewritten" % changed)
        return 0
    findings = [(p, problem(p, open(os.path.join(root, p)).read())) for p in headers(root)]
    findings = [(p, f) for p, f in findings if f]
    for path, finding in findings:
        print("%s: %s" % (path, finding))
    print("include guards: %d headers, %d findings" % (len(headers(root)), len(findings)))
    return 1 if findings else 0


sys.exit(main())
