"""Lists symbols that a public header declares and libCorehall.so hides.

hidden_symbols.py <build dir> <staged include dir>

For each public header with a source file of the same name, the strong
definitions of that source's object are matched against what the header
declares: a member of a class the header defines, a function it declares, a
variable it declares extern. Each of these must be in the library's dynamic
symbol table. Prints the hidden ones and exits 1 when there are any.
"""
import os
import re
import subprocess
import sys

build, staged = sys.argv[1], sys.argv[2]


def lines(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.splitlines()


exported = {l.split()[-1] for l in lines(["nm", "-D", "--defined-only", os.path.join(build, "libCorehall.so")])}


def demangle(names):
    if not names:
        return []
    return subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                          text=True).stdout.splitlines()


def qualified_name(demangled):
    """'ZEV::A::f(int) const' -> ['ZEV', 'A', 'f'] (templates and thunks ignored)."""
    if demangled.startswith(("non-virtual thunk", "virtual thunk", "typeinfo", "vtable", "VTT")):
        demangled = demangled.split(" for ", 1)[-1] if " for " in demangled else demangled
    head = demangled.split("(", 1)[0]
    head = re.sub(r"\[abi:[^\]]*\]", "", head)
    if "<" in head:
        return None
    return head.strip().split("::")


failures = []
for root, _, files in os.walk(staged):
    for f in files:
        header_rel = os.path.relpath(os.path.join(root, f), staged)
        obj = os.path.join(build, "CMakeFiles", "corehall_objects.dir", header_rel[:-2] + ".cpp.o")
        if not os.path.exists(obj):
            continue
        text = open(os.path.join(root, f)).read()
        defined = [l.split() for l in lines(["nm", "-g", "--defined-only", obj])]
        strong = [p[2] for p in defined if len(p) == 3 and p[1] in "TDBR" and p[2] not in exported]
        for mangled, name in zip(strong, demangle(strong)):
            parts = qualified_name(name)
            if not parts or parts[0] in ("std", "osc", "__gnu_cxx") or name.startswith("DW.ref"):
                continue
            declared = False
            # A member of a class the header defines (name followed by a base list or body).
            for cls in parts[:-1]:
                if re.search(r"\b(class|struct)\s+(ZEV_EXPORT\s+)?%s\b(\s+final)?\s*[:{]" % re.escape(cls), text):
                    declared = True
            if len(parts) >= 1 and not declared:
                last = parts[-1]
                is_member_of_other = any(re.search(r"\b(class|struct)\s+%s\b" % re.escape(p), text) is None
                                         and p[0].isupper() for p in parts[1:-1] if p != "ZEV")
                if not is_member_of_other and re.search(r"(\bextern\b[^;]*\b%s\b|\b%s\s*\()" % (re.escape(last), re.escape(last)), text):
                    declared = True
            if declared:
                failures.append("%s: %s" % (header_rel, name))

for line in sorted(set(failures)):
    print(line)
sys.exit(1 if failures else 0)
