"""What a client of either file server may read and change in the served folder W.

The plug-in later loads Tcl packages, test cases and session profiles from W and reads its settings from
W/edcconfig.ini, which names the Tcl library and the application it runs: a client that could change
those could run code on the host. So those stay read-only, and no request may reach outside W, whether by
".." or by a symbolic link. Every check works on resolved paths and returns the path the server must then
use, so that what was checked is what is opened.
"""

import os
import stat

# Relative to W; each is a tree (or a single file) that no client may change.
PROTECTED = ("EDCScript", "Quorvel/test_cases", "Quorvel/session_profiles", "edcconfig.ini")

LEADS_OUT = "the path leads out of the served folder"
READ_ONLY = "the library's own files are read-only"
HOLDS_LIBRARY = "the folder holds the library's own files"
LINK = "a symbolic link cannot be written"
FOLDER_WRITE = "a folder cannot be written"
FOLDER_REMOVE = "a folder cannot be removed"
FOLDER_RENAME = "a folder cannot be renamed"
NOT_REGULAR = "only a regular file can be written"
MODE = "the mode of a file cannot be changed"
TIME = "the time of a file cannot be changed"
NUL = "a name cannot hold a NUL character"


class Refused(Exception):
    def __init__(self, reason):
        super().__init__(reason)
        self.reason = reason


def _within(path, top):
    return path == top or path.startswith(top.rstrip("/") + "/")


def _lstat(path):
    try:
        return os.lstat(path)
    except OSError:
        return None


class WritePolicy:
    def __init__(self, folder):
        self.root = os.path.realpath(folder)

    def _protected_roots(self):
        # Both the names and where they lead: a protected folder reached through a link stays protected.
        # Worked out per request, as links may change while the server runs.
        roots = []
        for name in PROTECTED:
            lexical = os.path.join(self.root, name)
            roots.append(lexical)
            roots.append(os.path.realpath(lexical))
        return roots

    def _protected(self, path):
        return any(_within(path, top) for top in self._protected_roots())

    def _holds_protected(self, path):
        return any(_within(top, path) for top in self._protected_roots())

    def _join(self, rel):
        if "\0" in rel:
            raise Refused(NUL)
        return os.path.join(self.root, rel.lstrip("/"))

    def _entry(self, rel):
        """The directory entry rel names, with its folder resolved and the last component not followed
        (that is what writing, removing or renaming acts on)."""
        head, name = os.path.split(self._join(rel))
        if name in ("", ".", ".."):
            return None
        parent = os.path.realpath(head)
        if not _within(parent, self.root):
            raise Refused(LEADS_OUT)
        return os.path.join(parent, name)

    def read(self, rel):
        """The resolved path to read or list for rel."""
        path = os.path.realpath(self._join(rel))
        if not _within(path, self.root):
            raise Refused(LEADS_OUT)
        return path

    def _whole(self, rel, reason):
        """Refuses a request that names a folder as a whole ("", ".", "..", a trailing "/")."""
        path = os.path.realpath(self._join(rel))
        if not _within(path, self.root):
            raise Refused(LEADS_OUT)
        if self._protected(path):
            raise Refused(READ_ONLY)
        if reason != FOLDER_WRITE and self._holds_protected(path):
            raise Refused(HOLDS_LIBRARY)
        raise Refused(reason)

    def write(self, rel):
        """The path to create, overwrite or append to for rel: a regular file or nothing yet."""
        entry = self._entry(rel)
        if entry is None:
            self._whole(rel, FOLDER_WRITE)
        st = _lstat(entry)
        if st is not None and stat.S_ISLNK(st.st_mode):
            target = os.path.realpath(entry)
            if not _within(target, self.root):
                raise Refused(LEADS_OUT)
            if self._protected(entry) or self._protected(target):
                raise Refused(READ_ONLY)
            raise Refused(LINK)
        if self._protected(entry):
            raise Refused(READ_ONLY)
        if st is not None and stat.S_ISDIR(st.st_mode):
            raise Refused(FOLDER_WRITE)
        if st is not None and not stat.S_ISREG(st.st_mode):
            raise Refused(NOT_REGULAR)
        return entry

    def create_in(self, folder_rel):
        """The resolved folder in which a file of the server's choosing may be created."""
        path = self.read(folder_rel)
        if self._protected(path):
            raise Refused(READ_ONLY)
        return path

    def make_folder(self, rel):
        entry = self._entry(rel.rstrip("/"))
        if entry is None:
            self._whole(rel, FOLDER_WRITE)
        if self._protected(entry):
            raise Refused(READ_ONLY)
        return entry

    def _removable(self, rel, folder_reason):
        entry = self._entry(rel.rstrip("/"))
        if entry is None:
            self._whole(rel, folder_reason)
        if self._protected(entry):
            raise Refused(READ_ONLY)
        if self._holds_protected(entry):
            raise Refused(HOLDS_LIBRARY)
        st = _lstat(entry)
        if st is not None and stat.S_ISDIR(st.st_mode):
            raise Refused(folder_reason)
        return entry

    def delete(self, rel):
        """The entry to remove for rel: a file or a link (never what the link leads to)."""
        return self._removable(rel, FOLDER_REMOVE)

    def rename_from(self, rel):
        return self._removable(rel, FOLDER_RENAME)

    def rename_to(self, rel):
        return self.write(rel)

    def remove_folder(self, rel):
        self._removable(rel, FOLDER_REMOVE)
        raise Refused(FOLDER_REMOVE)

    def _changed(self, rel, reason):
        path = self.read(rel)
        entry = self._entry(rel.rstrip("/"))
        if self._protected(path) or (entry is not None and self._protected(entry)):
            raise Refused(READ_ONLY)
        raise Refused(reason)

    def change_mode(self, rel):
        self._changed(rel, MODE)

    def change_time(self, rel):
        self._changed(rel, TIME)
