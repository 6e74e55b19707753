"""The standard library headers that most sources read, for scripts/syntax-check gcc: each source
of a flag set that many sources share starts with them (-include), and GCC parses them once per
flag set into a precompiled header that every one of those sources loads.

The header is precompiled with the flags of its set (include folders and all) and the macros
that every source of it defines; GCC refuses it for a source whose options or macros could make
the text read otherwise (-Winvalid-pch says so, and the text is read instead). With -fpch-deps
each source's list of the files it read names every header inside it, so a record of a clean
check (check_records.py) still lists them all. The precompiled header is made afresh in each run
that needs it, from the headers as they are then, and removed after."""
import hashlib
import os
import subprocess
import time

from check_records import ROOT

HEADERS = ["algorithm", "array", "atomic", "chrono", "cmath", "condition_variable", "cstdint",
           "cstdio", "cstdlib", "cstring", "deque", "filesystem", "fstream", "functional",
           "future", "iostream", "map", "memory", "mutex", "optional", "set", "sstream", "string",
           "string_view", "thread", "tuple", "utility", "vector"]
TEXT = ("// Made by scripts/syntax-check: the standard headers most sources read.\n"
        + "".join(f"#include <{h}>\n" for h in HEADERS))

# Precompiling the headers costs about what seven sources save by not parsing them (5 s, 0.7 s
# each on this project's test build); a set of 9 sources gained 1 s in all, one of 7 nothing.
SHARED_BY = 12  # sources of one flag set that start with the headers
MADE_FOR = 4  # sources to compile in this run that make the precompiled header worth making


def split(directory, flags, source):
    """The flags that shape what the headers mean (include folders made absolute and each named
    once, as GCC searches them; not the source), and the macros defined on the command line."""
    shaping, macros, seen, i = [], [], set(), 0
    source = os.path.normpath(os.path.join(directory, source))
    while i < len(flags):
        a = flags[i]
        if a in ("-D", "-include", "-I", "-isystem", "-iquote") and i + 1 < len(flags):
            a, i = a + flags[i + 1], i + 1
        if a.startswith("-D"):
            macros.append(a)
        elif a.startswith("-include"):
            pass  # read after the standard headers
        elif os.path.normpath(os.path.join(directory, a)) == source:
            pass
        elif a.startswith(("-I", "-isystem", "-iquote")):
            option = next(o for o in ("-I", "-isystem", "-iquote") if a.startswith(o))
            folder = os.path.normpath(os.path.join(directory, a[len(option):]))
            if (option, folder) not in seen:
                seen.add((option, folder))
                shaping += [option, folder]
        else:
            shaping.append(a)
        i += 1
    return shaping, macros


def key_of(shaping):
    """The flag set's name, the same in every checkout."""
    return hashlib.sha1("\0".join(shaping).replace(ROOT, "<checkout>").encode()).hexdigest()[:16]


class Prefixes:
    """One prefix header per flag set that SHARED_BY of the commands ENTRIES (directory, flags,
    source) share, under FOLDER (the build's check folder)."""

    def __init__(self, folder, entries):
        self.folder = os.path.abspath(folder)
        self.sets = {}  # key -> [shaping flags, macros every source of the set defines, sources]
        for command in entries:
            shaping, macros = split(*command)
            key = key_of(shaping)
            known = self.sets.setdefault(key, [shaping, macros, 0])
            known[1] = [m for m in known[1] if m in macros]
            known[2] += 1
        self.made = {}  # key -> time its precompiled header was begun
        for key, (_, _, sources) in self.sets.items():
            if sources >= SHARED_BY:
                header = self.header_of(key)
                os.makedirs(os.path.dirname(header), exist_ok=True)
                self.remove_precompiled(key)  # a run that stopped halfway may have left one
                if not os.path.exists(header) or open(header).read() != TEXT:
                    with open(header, "w") as f:
                        f.write(TEXT)

    def header_of(self, key):
        return os.path.join(self.folder, "prefix", key, "standard.h")

    def prefix_of(self, directory, flags, source):
        """The prefix this command gets, or None."""
        key = key_of(split(directory, flags, source)[0])
        return key if self.sets.get(key, [0, 0, 0])[2] >= SHARED_BY else None

    def flags_with(self, key, flags):
        """The command's flags, starting with the prefix when it has one."""
        return ["-include", self.header_of(key)] + flags if key else flags

    def make(self, key):
        """Precompiles the prefix, with the macros every source of its set defines; a failure
        leaves none, and the sources read the headers' text."""
        shaping, macros, _ = self.sets[key]
        header = self.header_of(key)
        self.made[key] = time.time()
        run = subprocess.run(["g++", "-x", "c++-header", "-MD", "-MF", header + ".d"] + shaping
                             + macros + [header, "-o", header + ".gch.new"], capture_output=True)
        if run.returncode == 0:
            os.replace(header + ".gch.new", header + ".gch")  # whole, for whoever looks for it
        else:
            self.remove_precompiled(key)
            del self.made[key]

    def run_flags(self, key):
        """What a compile of a source of this set adds: the precompiled header's own headers in
        its list of files read (-MD's: GCC 12 crashes on -fpch-deps without it), and a word when
        GCC did not use the precompiled header."""
        if key not in self.made:
            return []
        return ["-fpch-deps", "-Winvalid-pch", "-Wno-error=invalid-pch"]

    def begun(self, key, started):
        """When what a compile with this prefix read was read: its precompiled header's start."""
        return min(started, self.made[key]) if key in self.made else started

    def remove_precompiled(self, key):
        for end in (".gch", ".gch.new", ".d"):
            try:
                os.remove(self.header_of(key) + end)
            except FileNotFoundError:
                pass

    def remove_all(self):
        for key in self.made:
            self.remove_precompiled(key)
