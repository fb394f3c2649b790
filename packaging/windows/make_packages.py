#!/usr/bin/env python3
"""Builds the Windows packages of varnholt from a built varnholt.exe:

  make_packages.py msi --arch x86|x64 --version X.Y.Z --exe PATH
                       --icon PATH --out FILE [--publisher TEXT]
  make_packages.py zip --arch x86|x64 --version X.Y.Z --exe PATH --out FILE

msi: a Windows Installer package (varnholt.wxs, built with wixl and
msibuild of msitools) that installs the program and its licence for every
user of the computer into Program Files with a Start-menu entry, and lists
it in "Apps & features".

zip: a portable copy for those who cannot install: a folder with the
program, a short README.txt and the licence.

Both carry the licence (LICENSE at the top of the tree) as LICENSE.txt
beside the program, with Windows' line ends, followed by the notices of
the runtime the program links in (mingw-w64's, as Debian states them).

A package is written under a temporary name and renamed when complete, so
that a failed build leaves none behind.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# Windows Installer knows the versions of one program by this code: a
# package with a newer version replaces an installed older one. Never
# change it.
UPGRADE_CODE = "{E95343DE-AB0A-4C25-942C-58C76969B110}"

# The program's Application User Model ID, which it gives itself at start
# (platform/engines/win32/app_user_model.h): on the Start-menu entry too,
# the taskbar groups the running windows with the entry and with a pinned
# copy of it.
APP_USER_MODEL_ID = "net.varnholt.varnholt"
# The property key System.AppUserModel.ID, as MsiShortcutProperty names it.
APP_USER_MODEL_ID_KEY = "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5"

# As the Debian package's.
DEFAULT_PUBLISHER = "varnholt developers"
SUMMARY = "Use the varnholt service in a window of its own"

# The licence, installed and unpacked beside the program as LICENSE.txt.
LICENCE_FILE = os.path.join(ROOT, "LICENSE")
# The program links in parts of mingw-w64 (the C runtime's start-up code
# and helpers, and winpthreads), whose licences ask for their notices to go
# with the program: Debian's statement of them, from the package the build
# takes those parts from. GCC's own runtime comes under its runtime
# library exception, which asks for none.
RUNTIME_NOTICES = "/usr/share/doc/mingw-w64-common/copyright"
RUNTIME_NOTICES_PACKAGE = "mingw-w64-common"

ARCH_NAMES = {
    "x86": "The 32-bit x86 program: it runs on every Windows 10 or 11 PC\n"
           "(x86, x64 or ARM64).",
    "x64": "The 64-bit x64 program: it runs on 64-bit Windows 10 or 11 on\n"
           "x64 processors.",
}


def derived_guid(name):
    """A GUID of its own for |name|, the same in every build."""
    return "{%s}" % str(uuid.uuid5(uuid.UUID(UPGRADE_CODE), name)).upper()


def product_code(version, arch):
    # Each version and architecture is a product of its own; building the
    # same one again gives the same code.
    return derived_guid("product %s %s" % (version, arch))


def component_guid(arch):
    # The program's file has one place per architecture (Program Files or
    # Program Files (x86)): one component each, in every version.
    return derived_guid("component varnholt.exe %s" % arch)


def licence_component_guid(arch):
    # The licence's own component, beside the program's in the same folder.
    return derived_guid("component LICENSE.txt %s" % arch)


def windows_text(text):
    """|text| with CRLF lines, for Notepad as well as any other editor."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def read_text(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def licence_text():
    """LICENSE.txt: the program's licence, then the notices of the runtime
    linked into it."""
    if not os.path.isfile(RUNTIME_NOTICES):
        raise SystemExit("make_packages.py: %s is missing (Debian package "
                         "%s)" % (RUNTIME_NOTICES, RUNTIME_NOTICES_PACKAGE))
    rule = "-" * 72
    return windows_text(
        read_text(LICENCE_FILE).rstrip("\n") + "\n\n\n" + rule + "\n" +
        "varnholt.exe contains parts of the mingw-w64 runtime (its C\n"
        "runtime and winpthreads), which come under the terms below.\n" +
        rule + "\n\n" + read_text(RUNTIME_NOTICES))


def check_version(version):
    """Windows Installer compares major.minor.build, at most
    255.255.65535."""
    match = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", version)
    if not match or int(match.group(1)) > 255 or \
            int(match.group(2)) > 255 or int(match.group(3)) > 65535:
        raise SystemExit("make_packages.py: %r is not a version Windows "
                         "Installer takes (X.Y.Z, at most 255.255.65535)"
                         % version)


def run(argv, cwd=None):
    result = subprocess.run(argv, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("make_packages.py: %s failed (%d):\n%s%s" % (
            argv[0], result.returncode, result.stdout, result.stderr))


def sql_text(text):
    return "'%s'" % text.replace("'", "''")


def build_msi(args, out):
    for tool in ("wixl", "msibuild"):
        if not shutil.which(tool):
            raise SystemExit("make_packages.py: %s is missing (Debian "
                             "packages wixl and msitools)" % tool)
    with tempfile.TemporaryDirectory() as stage:
        # wixl takes its sources by names relative to the descriptor.
        shutil.copy(args.exe, os.path.join(stage, "varnholt.exe"))
        shutil.copy(args.icon, os.path.join(stage, "varnholt.ico"))
        with open(os.path.join(stage, "LICENSE.txt"), "wb") as file:
            file.write(licence_text())
        shutil.copy(os.path.join(HERE, "varnholt.wxs"), stage)
        defines = {
            "Arch": args.arch,
            "Version": args.version,
            "ProductCode": product_code(args.version, args.arch),
            "UpgradeCode": UPGRADE_CODE,
            "ComponentGuid": component_guid(args.arch),
            "LicenceGuid": licence_component_guid(args.arch),
            "Publisher": args.publisher,
            "Summary": SUMMARY,
        }
        argv = ["wixl", "--arch", args.arch, "-o", out]
        for name, value in defines.items():
            argv += ["-D", "%s=%s" % (name, value)]
        run(argv + ["varnholt.wxs"], cwd=stage)
    # wixl cannot say that the same version replaces an installed one, so
    # that the x64 package takes the place of the x86 one of the same
    # version (and not beside it, under the same Start-menu entry): the
    # search for older versions includes this version (attributes:
    # migrate features 1, maximum inclusive 512). A package never finds
    # itself.
    #
    # Nor can it put a property on a shortcut: the Start-menu entry's
    # Application User Model ID goes into MsiShortcutProperty (Windows
    # Installer 5.0, which the package asks for), a table made here with
    # the columns Windows Installer gives it.
    run(["msibuild", out,
         "-q", "DELETE FROM `Upgrade` WHERE `ActionProperty` = "
               "'WIX_UPGRADE_DETECTED'",
         "-q", "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, "
               "`Attributes`, `ActionProperty`) VALUES (%s, %s, 513, "
               "'WIX_UPGRADE_DETECTED')" % (sql_text(UPGRADE_CODE),
                                            sql_text(args.version)),
         "-q", "CREATE TABLE `MsiShortcutProperty` ("
               "`MsiShortcutProperty` CHAR(72) NOT NULL, "
               "`Shortcut_` CHAR(72) NOT NULL, "
               "`PropertyKey` CHAR(0) NOT NULL, "
               "`PropVariantValue` CHAR(0) NOT NULL "
               "PRIMARY KEY `MsiShortcutProperty`)",
         "-q", "INSERT INTO `MsiShortcutProperty` (`MsiShortcutProperty`, "
               "`Shortcut_`, `PropertyKey`, `PropVariantValue`) VALUES "
               "('StartMenuEntryAppId', 'StartMenuEntry', %s, %s)" % (
                   sql_text(APP_USER_MODEL_ID_KEY),
                   sql_text(APP_USER_MODEL_ID))])


def build_zip(args, out):
    folder = "varnholt-%s-%s" % (args.version, args.arch)
    with open(os.path.join(HERE, "README-portable.txt"),
              encoding="utf-8") as file:
        readme = file.read()
    readme = (readme.replace("@VERSION@", args.version)
              .replace("@ARCH@", args.arch)
              .replace("@ARCH_NAME@", ARCH_NAMES[args.arch]))
    stamp = time.localtime(os.path.getmtime(args.exe))[:6]

    def add(archive, name, data):
        entry = zipfile.ZipInfo("%s/%s" % (folder, name), stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        archive.writestr(entry, data)

    with zipfile.ZipFile(out, "w") as archive:
        with open(args.exe, "rb") as file:
            add(archive, "varnholt.exe", file.read())
        add(archive, "README.txt", windows_text(readme))
        add(archive, "LICENSE.txt", licence_text())


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("kind", choices=["msi", "zip"])
    parser.add_argument("--arch", choices=sorted(ARCH_NAMES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--icon")
    parser.add_argument("--publisher", default=DEFAULT_PUBLISHER)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv[1:])
    check_version(args.version)
    if args.kind == "msi" and not args.icon:
        parser.error("msi needs --icon")
    out = os.path.abspath(args.out)
    partial = out + ".partial"
    try:
        (build_msi if args.kind == "msi" else build_zip)(args, partial)
        os.replace(partial, out)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
