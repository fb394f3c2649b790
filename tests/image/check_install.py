#!/usr/bin/env python3
"""Installs the x64 Windows Installer package under wine, in a fresh
prefix on a virtual X display, as a user's computer would, and checks it:

  check_install.py BUILD_DIR

BUILD_DIR is the x86-64 build (preset windows-x64) with its package
varnholt-<version>-x64.msi (target msi), window_probe.exe and
test_runtime/. An older version of the package (built here from the same
program, with make_packages.py) is installed first; the package must
replace it, leaving one copy; then the program is started from its
Start-menu entry against the test runtime, and the package is removed
again: nothing of it may be left. Prints one line per check and
"N passed, M failed"; exits 1 on a failure.
"""

import getpass
import os
import re
import struct
import subprocess
import sys

from check_msi import carries_the_licences
from check_window import (WINE, Run, check_runtime_released, close_and_exit,
                          project_version, run_in_wine)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
MAKE_PACKAGES = os.path.join(ROOT, "packaging", "windows", "make_packages.py")
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
INSTALL_FOLDER = "C:\\Program Files\\varnholt"
# Per machine, a Start-menu entry belongs in the common Start menu; wine's
# Windows Installer puts it into the user's. Both are looked at.
START_MENUS = ["C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
               "C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\"
               "Start Menu\\Programs"]
# Windows Installer's own: the cached package and the product's icons,
# which it removes with the product.
INSTALLER_CACHE = "C:\\windows\\Installer"


def read(path):
    with open(path, "rb") as file:
        return file.read()


def msi_property(msi, name):
    lines = subprocess.run(["msiinfo", "export", msi, "Property"], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    return dict(line.split("\t", 1) for line in lines[3:]).get(name)


def shortcut(path):
    """(target, working folder, icon) of a shell link (.lnk), as the
    Shell Link format lays them out: the target in LinkInfo's local base
    path, the others among the string data."""
    data = read(path)
    header_size, = struct.unpack_from("<I", data, 0)
    flags, = struct.unpack_from("<I", data, 0x14)
    at = header_size
    if flags & 0x01:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x02:  # HasLinkInfo
        size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, at)
        if info_flags & 0x01:  # VolumeIDAndLocalBasePath
            end = data.index(b"\0", at + base)
            target = data[at + base:end].decode("latin-1")
        at += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in [(0x04, "name"), (0x08, "relative path"),
                      (0x10, "working folder"), (0x20, "arguments"),
                      (0x40, "icon")]:
        if flags & bit:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            size = count * (2 if unicode else 1)
            # Some writers count the terminating NUL in.
            strings[name] = data[at:at + size].decode(
                "utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += size
    return target, strings.get("working folder"), strings.get("icon")


class Prefix:
    """What the wine prefix holds, as the checks look at it."""

    def __init__(self, wine):
        self.wine = wine
        self.drive = os.path.join(wine.env["WINEPREFIX"], "drive_c")

    def files(self):
        """Every file of drive C:, as Windows paths, but those in temporary
        folders."""
        found = set()
        for folder, dirs, files in os.walk(self.drive):
            dirs[:] = [d for d in dirs if d.lower() != "temp"]
            for name in files:
                path = os.path.relpath(os.path.join(folder, name), self.drive)
                found.add("C:\\" + path.replace("/", "\\"))
        return found

    def uninstall_entries(self):
        """{product code: {value: data}} of the programs in Apps &
        features."""
        out = self.wine.run([WINE, "reg", "query", UNINSTALL_KEY, "/s"]).stdout
        entries, values = {}, None
        for line in out.replace("\r", "").splitlines():
            if line.startswith("HKEY_"):
                values = entries.setdefault(line.rsplit("\\", 1)[1], {})
            elif values is not None and line.startswith("    "):
                parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
                values[parts[0]] = parts[2] if len(parts) > 2 else ""
        return entries

    def varnholt_entries(self):
        return {code: values for code, values in
                self.uninstall_entries().items()
                if values.get("DisplayName") == "varnholt"}

    def start_menu_entries(self):
        return [menu + "\\varnholt.lnk" for menu in
                [m.replace("%s", getpass.getuser()) for m in START_MENUS]
                if os.path.exists(self.wine.unix_path(menu + "\\varnholt.lnk"))]


def msiexec(wine, *args):
    return wine.run([WINE, "msiexec"] + list(args) + ["/qn"],
                    timeout=180).returncode


def check_install(checks, wine, build, msi, older, version):
    prefix = Prefix(wine)
    code = msi_property(msi, "ProductCode")
    older_code = msi_property(older, "ProductCode")
    # The test runtime is there before anything is looked at: it is not
    # the package's.
    wine.use_installed_runtime(True)
    files_before = prefix.files()

    checks.check("an older version installs", msiexec(wine, "/i", older), 0)
    checks.check("the older version in Apps & features",
                 {c: v.get("DisplayVersion")
                  for c, v in prefix.varnholt_entries().items()},
                 {older_code: "0.0.1"})
    checks.check("this version installs over it", msiexec(wine, "/i", msi), 0)

    entries = prefix.varnholt_entries()
    checks.check("one copy in Apps & features, this version", sorted(entries),
                 [code])
    entry = entries.get(code, {})
    checks.check("its entry in Apps & features", {
        key: entry.get(key) for key in
        ("DisplayName", "Publisher", "DisplayVersion", "UninstallString",
         "NoModify")}, {
        "DisplayName": "varnholt", "Publisher": "varnholt developers",
        "DisplayVersion": version,
        "UninstallString": "MsiExec.exe /X" + code, "NoModify": "0x1"})
    # Windows Installer answers 1603 (fatal error) for a refused install;
    # a Linux exit status keeps its low byte.
    checks.check("the older version refuses to install over it",
                 msiexec(wine, "/i", older), 1603 & 0xFF)
    checks.check("this version stays", sorted(prefix.varnholt_entries()),
                 [code])
    folder = wine.unix_path(INSTALL_FOLDER)
    checks.check("one copy of the program and its licence in " +
                 INSTALL_FOLDER,
                 sorted(os.listdir(folder)) if os.path.isdir(folder) else None,
                 ["LICENSE.txt", "varnholt.exe"])
    exe = os.path.join(folder, "varnholt.exe")
    checks.check("the program as built", os.path.isfile(exe) and
                 read(exe) == read(os.path.join(build, "varnholt.exe")), True)
    licence = os.path.join(folder, "LICENSE.txt")
    checks.check("the licence and the runtime's notices beside it",
                 os.path.isfile(licence) and
                 carries_the_licences(read(licence)), True)
    menu_entries = prefix.start_menu_entries()
    checks.check("one Start-menu entry", len(menu_entries), 1)
    new = sorted(path for path in prefix.files() - files_before
                 if not path.startswith(INSTALLER_CACHE + "\\") and
                 path not in menu_entries and
                 path not in (INSTALL_FOLDER + "\\varnholt.exe",
                              INSTALL_FOLDER + "\\LICENSE.txt"))
    checks.check("nothing written beside the program and its entry", new, [])

    if not menu_entries:
        return
    target, working_folder, icon = shortcut(
        wine.unix_path(menu_entries[0]))
    checks.check("the entry starts the program", (
        target, (working_folder or "").rstrip("\\")),
        (INSTALL_FOLDER + "\\varnholt.exe", INSTALL_FOLDER))
    icon_file = wine.unix_path(icon or "")
    checks.check("the entry shows the program's icon",
                 bool(icon_file) and os.path.isfile(icon_file) and
                 read(icon_file) == read(os.path.join(
                     ROOT, "resources", "varnholt.ico")), True)

    url = "http://app.test/"
    name = "started from its Start-menu entry"
    with Run(wine, build, "installed", ["--url=" + url],
             "%s title Installed\n" % url,
             exe=wine.unix_path(target)) as run:
        checks.check(name + ": its window",
                     (run.window_named("Installed") or {}).get("name"),
                     "Installed")
        close_and_exit(checks, run, name)
        check_runtime_released(checks, run, name)

    checks.check("it uninstalls", msiexec(wine, "/x", msi), 0)
    checks.check("nothing of it in Apps & features",
                 prefix.varnholt_entries(), {})
    checks.check("no Start-menu entry", prefix.start_menu_entries(), [])
    checks.check(INSTALL_FOLDER + " gone", os.path.exists(folder), False)
    checks.check("every file as before it was installed", (
        sorted(prefix.files() - files_before),
        sorted(files_before - prefix.files())), ([], []))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    build = os.path.abspath(argv[1])
    version = project_version(build)
    msi = os.path.join(build, "varnholt-%s-x64.msi" % version)

    def install(checks, wine):
        older = os.path.join(wine.work, "varnholt-0.0.1-x64.msi")
        subprocess.run([sys.executable, MAKE_PACKAGES, "msi", "--arch", "x64",
                        "--version", "0.0.1", "--exe",
                        os.path.join(build, "varnholt.exe"), "--icon",
                        os.path.join(ROOT, "resources", "varnholt.ico"),
                        "--out", older], check=True)
        check_install(checks, wine, build, msi, older, version)

    return run_in_wine(build, "install", install)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
