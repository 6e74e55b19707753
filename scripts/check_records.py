"""Records of clean syntax checks, by content, for scripts/syntax-check and scripts/mac-check.

A record is named by the compiler's version, the command (the checkout's paths in it relative
to the checkout) and the source's contents; it lists every file the compiler read, with its
contents then (the compiler's own list of them, -MD). A check whose record still matches every
file would answer the same, so it is not run again, in this checkout or another. The records
are kept in ~/.cache/corvane-syntax-check, or $CORVANE_CHECK_CACHE."""
import hashlib
import json
import os
import subprocess
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cores():
    """The cores this process may run on (taskset, a CI's share), not the machine's."""
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 2


def digest_of(path):
    """The file's contents as a hash; None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            return hashlib.sha1(f.read()).hexdigest()
    except OSError:
        return None


def in_checkout(path):
    """A path under the checkout as relative to it, so that another checkout has the same."""
    path = os.path.normpath(path)
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path


class Records:
    def __init__(self):
        folder = os.environ.get("CORVANE_CHECK_CACHE") or os.path.join(
            os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
            "corvane-syntax-check")
        try:
            os.makedirs(folder, exist_ok=True)
        except OSError:
            folder = None  # nothing kept: every check runs
        self.folder = folder
        self.contents = {}
        self.versions = {}
        # The checks run in threads: one may hash a file again (keep) while another reads it.
        self.lock = threading.Lock()

    def content_of(self, path):
        with self.lock:
            if path in self.contents:
                return self.contents[path]
        digest = digest_of(path)
        with self.lock:
            return self.contents.setdefault(path, digest)

    def version_of(self, compiler):
        if compiler not in self.versions:
            self.versions[compiler] = subprocess.run([compiler, "--version"],
                                                     capture_output=True, text=True).stdout
        return self.versions[compiler]

    def record_of(self, compiler, directory, source, flags):
        """Where the record of a clean check of this command is, or None when none are kept."""
        if not self.folder:
            return None
        key = "\0".join([self.version_of(compiler), in_checkout(directory), in_checkout(source),
                         self.content_of(source) or ""]
                        + [a.replace(ROOT, "<checkout>") for a in flags])
        return os.path.join(self.folder, hashlib.sha1(key.encode()).hexdigest() + ".json")

    def clean(self, record):
        """Every file the recorded check read still has the contents it had then."""
        try:
            with open(record) as f:
                read = json.load(f)
        except (OSError, ValueError, TypeError):
            return False
        if not read or not all(self.content_of(p if os.path.isabs(p) else os.path.join(ROOT, p))
                               == h for p, h in read):
            return False
        try:
            os.utime(record)  # still in use
        except FileNotFoundError:
            pass  # forgotten by another check meanwhile; it is kept again next time
        return True

    def keep(self, record, depfile, directory, started):
        """Records the check that read what DEPFILE lists as clean, unless one of those files
        changed after it STARTED (then it is compiled again next time)."""
        if not record:
            return
        with open(depfile) as f:
            text = f.read().replace("\\\n", " ")
        read = [os.path.normpath(os.path.join(directory, p)) for p in text.split(":", 1)[1].split()]
        try:
            if not all(os.path.getmtime(p) < started for p in read):
                return
        except OSError:
            return  # a file it read is gone already: nothing to keep, it is checked next time
        listed = []
        for p in read:
            digest = digest_of(p)  # hashed again, as compiled
            with self.lock:
                self.contents[p] = digest
            listed.append([in_checkout(p), digest])
        # Another checkout may keep the same record at the same time: each writes its own file.
        written = f"{record}.{os.getpid()}.{threading.get_ident()}.new"
        with open(written, "w") as f:
            json.dump(listed, f)
        os.replace(written, record)

    def forget_unused(self, days=30):
        if not self.folder:
            return
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            try:
                if os.path.getmtime(path) < time.time() - days * 86400:
                    os.remove(path)
            except FileNotFoundError:
                pass  # replaced or forgotten by another check meanwhile
