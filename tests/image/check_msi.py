#!/usr/bin/env python3
"""Reads the Windows packages of a build back and checks what they hold:

  check_msi.py BUILD_DIR x86|x64

BUILD_DIR holds varnholt.exe and, built from it (targets msi and
portable_zip), varnholt-<version>-<arch>.msi and
varnholt-<version>-<arch>-portable.zip. The installer's tables are read
with msiinfo and its files with msiextract (msitools): the program, the
Start-menu entry, its icon and its Application User Model ID (the
program's own), the "Apps & features" entry, per-machine scope into
Program Files, the upgrade code and version, the architecture, the
licence beside the program, and that it writes nothing else; the zip for
the program, its README.txt and the licence. Prints one line per check
and "N passed, M failed"; exits 1 on a failure.
"""

import os
import re
import subprocess
import sys
import tempfile
import zipfile

from check_window import Checks, project_version

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))

# Never changes: it is how Windows Installer tells that a newer package
# replaces an installed older one.
UPGRADE_CODE = "{E95343DE-AB0A-4C25-942C-58C76969B110}"
PUBLISHER = "varnholt developers"
SUMMARY = "Use the varnholt service in a window of its own"
RUNTIME_ADDRESS = "https://developer.microsoft.com/microsoft-edge/webview2/"
# The Application User Model ID that the program gives itself, and the
# property key of System.AppUserModel.ID.
APP_USER_MODEL_ID = "net.varnholt.varnholt"
APP_USER_MODEL_ID_KEY = "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5"
GUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                  r"[0-9A-F]{12}\}$")

ARCHES = {
    # Template platform, Program Files folder, component attributes (256:
    # 64-bit).
    "x86": ("Intel", "ProgramFilesFolder", 0),
    "x64": ("x64", "ProgramFiles64Folder", 256),
}

# The tables that may hold rows: the program's file and component, the
# shortcut and its Application User Model ID, the icon, what finds older versions, and Windows Installer's
# own sequences. Rows anywhere else (Registry, CustomAction, CreateFolder,
# RemoveFile, ServiceInstall, ...) would write or run something more.
TABLES_WITH_ROWS = {
    "_SummaryInformation", "_ForceCodepage", "Property", "Feature",
    "FeatureComponents", "Component", "Directory", "File", "MsiFileHash",
    "Media", "Shortcut", "MsiShortcutProperty", "Icon", "Upgrade",
    "LaunchCondition", "InstallExecuteSequence", "InstallUISequence",
    "AdminExecuteSequence", "AdminUISequence", "AdvtExecuteSequence"}


def msiinfo(*args):
    return subprocess.run(["msiinfo"] + list(args), check=True,
                          capture_output=True, text=True).stdout


def table(msi, name):
    """The rows of a table, each a list of its columns as text."""
    lines = msiinfo("export", msi, name).splitlines()
    # Column names, their types, the table's name and keys; then the rows.
    return [line.split("\t") for line in lines[3:]]


def summary(msi):
    fields = {}
    for line in msiinfo("suminfo", msi).splitlines():
        name, _, value = line.partition(": ")
        fields[name] = value
    return fields


def read(path):
    with open(path, "rb") as file:
        return file.read()


# Debian's statement of the mingw-w64 licences: the program links parts
# of that runtime in, and their notices go with it.
RUNTIME_NOTICES = "/usr/share/doc/mingw-w64-common/copyright"


def carries_the_licences(data):
    """Whether |data| is a LICENSE.txt as the packages carry it: CRLF lines
    only, LICENSE word for word first, the runtime's notices word for word
    after it."""
    def crlf(path):
        return read(path).replace(b"\n", b"\r\n")
    licence = crlf(os.path.join(ROOT, "LICENSE"))
    return (bool(data) and b"\n" not in data.replace(b"\r\n", b"") and
            data.startswith(licence) and
            crlf(RUNTIME_NOTICES) in data[len(licence):])


def check_msi(checks, build, msi, version, arch):
    platform, program_files, attributes = ARCHES[arch]
    name = os.path.basename(msi)
    checks.check(name + ": marked for", summary(msi).get("Template"),
                 "%s;1033" % platform)

    properties = dict(row[:2] for row in table(msi, "Property"))
    checks.check(name + ": the entry in Apps & features", {
        key: properties.get(key) for key in
        ("ProductName", "Manufacturer", "ProductVersion", "ARPPRODUCTICON",
         "ARPNOMODIFY")}, {
        "ProductName": "varnholt", "Manufacturer": PUBLISHER,
        "ProductVersion": version, "ARPPRODUCTICON": "varnholt.ico",
        "ARPNOMODIFY": "1"})
    checks.check(name + ": per-machine", properties.get("ALLUSERS"), "1")
    checks.check(name + ": upgrade code", properties.get("UpgradeCode"),
                 UPGRADE_CODE)
    checks.check(name + ": a product code of its own",
                 bool(GUID.match(properties.get("ProductCode", ""))) and
                 properties["ProductCode"] != UPGRADE_CODE, True)
    # Older versions and the same version (the other architecture's) are
    # replaced; with a newer one installed, this one refuses.
    checks.check(name + ": versions it replaces and refuses",
                 sorted(row[:5] + row[6:] for row in table(msi, "Upgrade")),
                 sorted([[UPGRADE_CODE, "", version, "", "513",
                          "WIX_UPGRADE_DETECTED"],
                         [UPGRADE_CODE, version, "", "", "2",
                          "WIX_DOWNGRADE_DETECTED"]]))
    checks.check(name + ": refuses to replace a newer version",
                 table(msi, "LaunchCondition"),
                 [["NOT WIX_DOWNGRADE_DETECTED",
                   "A newer version of varnholt is installed already."]])

    directories = {row[0]: row[1:] for row in table(msi, "Directory")}
    checks.check(name + ": installs into", directories.get("INSTALLFOLDER"),
                 [program_files, "varnholt"])
    checks.check(name + ": the program's and the licence's components",
                 sorted(row[2:4] + row[5:] for row in table(msi, "Component")),
                 [["INSTALLFOLDER", str(attributes), "LICENSE.txt"],
                  ["INSTALLFOLDER", str(attributes), "varnholt.exe"]])
    exe = os.path.join(build, "varnholt.exe")
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["msiextract", "-C", out, msi], check=True,
                       capture_output=True)
        extracted = [os.path.relpath(os.path.join(folder, file), out)
                     for folder, _, files in os.walk(out) for file in files]
        # msiextract lays files out below their folders' names (and names
        # the 64-bit Program Files folder not at all).
        carried = {tuple(path.split(os.sep)[-2:]): os.path.join(out, path)
                   for path in extracted}
        checks.check(name + ": what it carries", sorted(carried),
                     [("varnholt", "LICENSE.txt"), ("varnholt", "varnholt.exe")])
        program = carried.get(("varnholt", "varnholt.exe"))
        checks.check(name + ": the program as built",
                     bool(program) and read(program) == read(exe), True)
        licence = carried.get(("varnholt", "LICENSE.txt"))
        checks.check(name + ": the licence and the runtime's notices, CRLF "
                     "lines", bool(licence) and
                     carries_the_licences(read(licence)), True)
        checks.check(name + ": its files",
                     sorted(row[1:4] for row in table(msi, "File")),
                     [["Licence", "LICENSE.txt",
                       str(os.path.getsize(licence) if licence else None)],
                      ["Program", "varnholt.exe", str(os.path.getsize(exe))]])
    checks.check(name + ": the Start-menu entry", [
        row[1:3] + row[4:5] + row[6:7] + row[8:10] + row[11:12]
        for row in table(msi, "Shortcut")],
        [["ProgramMenuFolder", "varnholt", "[#varnholt.exe]", SUMMARY,
          "varnholt.ico", "0", "INSTALLFOLDER"]])
    # The taskbar groups the program's windows with the entry (and a pinned
    # copy of it) when both carry the same ID: the one the program sets.
    shortcut_ids = [row[1:] for row in table(msi, "MsiShortcutProperty")]
    checks.check(name + ": the Start-menu entry's Application User Model ID",
                 shortcut_ids, [["StartMenuEntry", APP_USER_MODEL_ID_KEY,
                                 APP_USER_MODEL_ID]])
    checks.true(name + ": the program gives itself the same ID",
                APP_USER_MODEL_ID.encode("utf-16-le") + b"\0\0" in read(exe),
                APP_USER_MODEL_ID)
    with tempfile.TemporaryDirectory() as out:
        icon = os.path.join(out, "icon")
        with open(icon, "wb") as file:
            subprocess.run(["msiinfo", "extract", msi, "Icon.varnholt.ico"],
                           check=True, stdout=file)
        checks.check(name + ": its icon, the program's",
                     read(icon) == read(os.path.join(ROOT, "resources",
                                                     "varnholt.ico")), True)
    with_rows = sorted(name for name in msiinfo("tables", msi).split()
                       if name not in TABLES_WITH_ROWS and table(msi, name))
    checks.check(name + ": nothing else written or run (tables with rows)",
                 with_rows, [])


def check_zip(checks, build, archive, version, arch):
    name = os.path.basename(archive)
    folder = "varnholt-%s-%s/" % (version, arch)
    with zipfile.ZipFile(archive) as zip_file:
        names = zip_file.namelist()
        checks.check(name + ": what it holds", sorted(names),
                     [folder + "LICENSE.txt", folder + "README.txt",
                      folder + "varnholt.exe"])
        checks.check(name + ": the licence and the runtime's notices, CRLF "
                     "lines", folder + "LICENSE.txt" in names and
                     carries_the_licences(
                         zip_file.read(folder + "LICENSE.txt")), True)
        if folder + "varnholt.exe" not in names or \
                folder + "README.txt" not in names:
            return
        checks.check(name + ": the program as built",
                     zip_file.read(folder + "varnholt.exe") ==
                     read(os.path.join(build, "varnholt.exe")), True)
        readme = zip_file.read(folder + "README.txt").decode("utf-8")
    checks.check(name + ": README.txt for Notepad (CRLF lines)",
                 "\n" not in readme.replace("\r\n", ""), True)
    words = ["varnholt %s for Windows" % version, RUNTIME_ADDRESS,
             "never uses a WebView2Loader.dll",
             "varnholt-%s-%s.msi" % (version, arch),
             "under the BSD 3-Clause licence", "LICENSE.txt"]
    text = " ".join(readme.split())
    checks.check(name + ": README.txt says what it needs",
                 [word for word in words if word in text], words)


def main(argv):
    if len(argv) != 3 or argv[2] not in ARCHES:
        sys.stderr.write(__doc__)
        return 2
    build, arch = os.path.abspath(argv[1]), argv[2]
    version = project_version(build)
    checks = Checks()
    base = os.path.join(build, "varnholt-%s-%s" % (version, arch))
    for path, check in [(base + ".msi", check_msi),
                        (base + "-portable.zip", check_zip)]:
        if os.path.exists(path):
            check(checks, build, path, version, arch)
        else:
            checks.check(os.path.basename(path), "missing", "built")
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
