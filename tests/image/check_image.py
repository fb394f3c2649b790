#!/usr/bin/env python3
"""Checks the Windows x86 image of varnholt field by field.

  check_image.py build/windows-x86/varnholt.exe

Prints one line per field and a summary; exits 1 when any field is wrong
and 2 when the file cannot be read as a PE image. Reads the file with a
small PE reader of its own, so it needs nothing but Python.
"""

import struct
import sys

# ---------------------------------------------------------------- PE reader

IMAGE_FILE_MACHINE_I386 = 0x014C
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002
IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
IMAGE_FILE_32BIT_MACHINE = 0x0100
IMAGE_FILE_DLL = 0x2000
FILE_CHARACTERISTICS = {
    0x0001: "RELOCS_STRIPPED",
    0x0002: "EXECUTABLE_IMAGE",
    0x0004: "LINE_NUMS_STRIPPED",
    0x0008: "LOCAL_SYMS_STRIPPED",
    0x0020: "LARGE_ADDRESS_AWARE",
    0x0100: "32BIT_MACHINE",
    0x0200: "DEBUG_STRIPPED",
    0x2000: "DLL",
}
PE32_MAGIC = 0x010B
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
DLLCHARACTERISTICS = {
    0x0020: "HIGH_ENTROPY_VA",
    0x0040: "DYNAMIC_BASE",
    0x0080: "FORCE_INTEGRITY",
    0x0100: "NX_COMPAT",
    0x0200: "NO_ISOLATION",
    0x0400: "NO_SEH",
    0x0800: "NO_BIND",
    0x1000: "APPCONTAINER",
    0x2000: "WDM_DRIVER",
    0x4000: "GUARD_CF",
    0x8000: "TERMINAL_SERVER_AWARE",
}
DIRECTORY_EXPORT = 0
DIRECTORY_IMPORT = 1
DIRECTORY_RESOURCE = 2
DIRECTORY_BASERELOC = 5
RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
RESOURCE_TYPES = {1: "RT_CURSOR", 2: "RT_BITMAP", 3: "RT_ICON", 4: "RT_MENU",
                  5: "RT_DIALOG", 6: "RT_STRING", 9: "RT_ACCELERATOR",
                  10: "RT_RCDATA", 12: "RT_GROUP_CURSOR", 14: "RT_GROUP_ICON",
                  16: "RT_VERSION", 24: "RT_MANIFEST"}


class PeError(Exception):
    pass


class PeImage:
    """The headers, sections and the directories this check reads."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self._u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic != PE32_MAGIC:
            raise PeError(f"optional header magic 0x{self.magic:04X}, "
                          "not PE32")
        fields = struct.unpack_from("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", data,
                                    optional)
        (_, _, _, _, _, _, _, _, _, self.image_base, _, _, self.os_major,
         self.os_minor, _, _, self.subsystem_major, self.subsystem_minor, _,
         _, _, _, self.subsystem, self.dll_characteristics,
         self.stack_reserve, self.stack_commit, _, _, _,
         directories) = fields
        self.directories = [
            struct.unpack_from("<II", data, optional + 96 + 8 * i)
            for i in range(directories)
        ]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, virtual_size, address, raw_size, raw_pointer = (
                struct.unpack_from("<8sIIII", data, table + 40 * i))
            self.sections.append((name.rstrip(b"\0").decode("latin-1"),
                                  address, max(virtual_size, raw_size),
                                  raw_pointer, raw_size))

    def _u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for _, address, size, raw_pointer, raw_size in self.sections:
            if address <= rva < address + size:
                if rva - address >= raw_size:
                    raise PeError(f"RVA 0x{rva:X} has no file data")
                return raw_pointer + rva - address
        raise PeError(f"RVA 0x{rva:X} is in no section")

    def unpack(self, fmt, rva):
        return struct.unpack_from(fmt, self.data, self.offset(rva))

    def bytes_at(self, rva, size):
        start = self.offset(rva)
        return self.data[start:start + size]

    def c_string(self, rva):
        start = self.offset(rva)
        end = self.data.index(b"\0", start)
        return self.data[start:end].decode("latin-1")

    def directory(self, index):
        if index >= len(self.directories):
            return (0, 0)
        return self.directories[index]

    def exports(self):
        """(number of functions, exported names in table order)."""
        rva, size = self.directory(DIRECTORY_EXPORT)
        if not size:
            return 0, []
        (_, _, _, _, _, _, functions, names, _, names_rva,
         _) = self.unpack("<IIHHIIIIIII", rva)
        return functions, [
            self.c_string(self.unpack("<I", names_rva + 4 * i)[0])
            for i in range(names)
        ]

    def imported_dlls(self):
        rva, size = self.directory(DIRECTORY_IMPORT)
        dlls = []
        while size:
            original, _, _, name, first = self.unpack("<IIIII", rva)
            if not (original or name or first):
                break
            dlls.append(self.c_string(name))
            rva += 20
        return dlls

    def resources(self):
        """{type: {name: {language: bytes}}}; names are ids or strings."""
        base, size = self.directory(DIRECTORY_RESOURCE)
        if not size:
            return {}

        def name_of(entry_name):
            if entry_name & 0x80000000:
                at = base + (entry_name & 0x7FFFFFFF)
                length = self.unpack("<H", at)[0]
                return self.bytes_at(at + 2, 2 * length).decode("utf-16-le")
            return entry_name

        def read(offset, depth):
            _, _, _, _, named, ids = self.unpack("<IIHHHH", base + offset)
            tree = {}
            for i in range(named + ids):
                entry_name, target = self.unpack("<II",
                                                 base + offset + 16 + 8 * i)
                if target & 0x80000000:
                    if depth == 2:
                        raise PeError("resource tree deeper than 3 levels")
                    tree[name_of(entry_name)] = read(target & 0x7FFFFFFF,
                                                     depth + 1)
                else:
                    data_rva, data_size, _, _ = self.unpack("<IIII",
                                                            base + target)
                    tree[name_of(entry_name)] = self.bytes_at(data_rva,
                                                              data_size)
            return tree

        return read(0, 0)


# ------------------------------------------------------------ Expectations

EXPECTED_EXPORTS = ["GetHandleVerifier", "IsSandboxedProcess"]
EXPECTED_GROUPS = [100, 101]
# (width and height, bits per pixel), in order.
EXPECTED_ICONS = [(32, 4), (16, 4), (48, 8), (32, 8), (16, 8), (48, 32),
                  (32, 32), (16, 32)]
# DLLs every Windows has; anything else (the compiler's runtime DLLs above
# all) would have to be shipped beside the executable.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
               "msvcrt.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
               "comctl32.dll", "comdlg32.dll", "ws2_32.dll", "ntdll.dll",
               "shlwapi.dll", "imm32.dll", "version.dll", "winmm.dll",
               "uxtheme.dll", "dwmapi.dll", "bcrypt.dll", "crypt32.dll",
               "secur32.dll", "rpcrt4.dll"}


def read_group(data):
    """The entries of a group icon directory: (w, h, colours, planes, bits,
    bytes, id)."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or len(data) != 6 + 14 * count:
        raise PeError("malformed icon group")
    return [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
            for i in range(count)]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, field, ok, found, expected=None):
        if ok:
            self.passed += 1
            print(f"ok    {field}: {found}")
        else:
            self.failed += 1
            print(f"FAIL  {field}: found {found}, expected {expected}")


def ordered(keys):
    """Resource names in the order of the directory: ids, then strings."""
    return sorted(keys, key=lambda key: (1, 0, key)
                  if isinstance(key, str) else (0, key, ""))


def flag_names(value, names):
    listed = [name for bit, name in sorted(names.items()) if value & bit]
    return " | ".join(listed) if listed else "none"


def check_headers(image, checks):
    checks.check("machine", image.machine == IMAGE_FILE_MACHINE_I386,
                 f"0x{image.machine:04X}", "0x014C (i386)")
    c = image.characteristics
    wanted = (IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE |
              IMAGE_FILE_LARGE_ADDRESS_AWARE)
    unwanted = IMAGE_FILE_DLL | IMAGE_FILE_RELOCS_STRIPPED
    checks.check(
        "characteristics", c & wanted == wanted and not c & unwanted,
        f"0x{c:04X} ({flag_names(c, FILE_CHARACTERISTICS)})",
        "executable, 32-bit machine, large address aware; not a DLL, "
        "relocations not stripped")
    checks.check("subsystem", image.subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI,
                 image.subsystem, f"{IMAGE_SUBSYSTEM_WINDOWS_GUI} (Windows GUI)")
    version = (image.subsystem_major, image.subsystem_minor)
    checks.check("subsystem version", version == (6, 0),
                 "%d.%d" % version, "6.0")
    os_version = (image.os_major, image.os_minor)
    checks.check("operating system version", os_version == (6, 0),
                 "%d.%d" % os_version, "6.0")
    d = image.dll_characteristics
    wanted = 0x0040 | 0x0100 | 0x8000
    checks.check("DLL characteristics", d & wanted == wanted,
                 f"0x{d:04X} ({flag_names(d, DLLCHARACTERISTICS)})",
                 "DYNAMIC_BASE | NX_COMPAT | TERMINAL_SERVER_AWARE")
    reloc_rva, reloc_size = image.directory(DIRECTORY_BASERELOC)
    checks.check("base relocations", reloc_size > 0,
                 f"{reloc_size} bytes at RVA 0x{reloc_rva:X}",
                 "a relocation table")
    checks.check("stack reserve", image.stack_reserve == 0x8000,
                 f"0x{image.stack_reserve:X}", "0x8000")
    checks.check("stack commit", image.stack_commit == 0x1000,
                 f"0x{image.stack_commit:X}", "0x1000")


def check_exports(image, checks):
    functions, names = image.exports()
    checks.check("exports", names == EXPECTED_EXPORTS and functions == 2,
                 f"{functions} functions, names {names}",
                 f"2 functions, names {EXPECTED_EXPORTS}")


def check_imports(image, checks):
    dlls = image.imported_dlls()
    foreign = [dll for dll in dlls if dll.lower() not in SYSTEM_DLLS]
    checks.check("imports only system DLLs", dlls and not foreign,
                 ", ".join(dlls) or "no imports",
                 "system DLLs only" +
                 (f" (not {', '.join(foreign)})" if foreign else ""))
    # The WebView2 runtime is found at run time; an image that imported its
    # loader (or the runtime itself) would not start where it is missing.
    # (WebView2Loader.dll, EmbeddedBrowserWebView.dll)
    webview2 = [dll for dll in dlls if "webview" in dll.lower()]
    checks.check("imports no WebView2 DLL", not webview2,
                 ", ".join(webview2) or "none", "none")


def check_resources(image, checks):
    tree = image.resources()
    types = ordered(tree)
    type_names = [RESOURCE_TYPES.get(t, str(t)) for t in types]
    checks.check("resource types", types == [RT_ICON, RT_GROUP_ICON],
                 ", ".join(type_names) or "none", "RT_ICON, RT_GROUP_ICON")
    checks.check("no manifest", RT_MANIFEST not in tree,
                 "RT_MANIFEST present" if RT_MANIFEST in tree else "none",
                 "no RT_MANIFEST")
    checks.check("no version block", RT_VERSION not in tree,
                 "RT_VERSION present" if RT_VERSION in tree else "none",
                 "no RT_VERSION")

    def single(languages):
        # One language per resource; several would be more resources.
        return next(iter(languages.values())) if len(languages) == 1 else None

    groups = tree.get(RT_GROUP_ICON, {})
    icons = tree.get(RT_ICON, {})
    checks.check("icon groups", ordered(groups) == EXPECTED_GROUPS,
                 ordered(groups), EXPECTED_GROUPS)

    contents = {}
    referenced = set()
    for group_id in EXPECTED_GROUPS:
        field = f"icon group {group_id}"
        data = single(groups.get(group_id, {}))
        if data is None:
            checks.check(field, False, "missing or in several languages",
                         "one group")
            continue
        try:
            entries = read_group(data)
        except (PeError, struct.error) as error:
            checks.check(field, False, str(error), "a group icon directory")
            continue
        found = []
        problems = []
        images = []
        for width, height, colours, _, planes, bits, size, icon_id in entries:
            found.append(f"{width}x{height}@{bits}")
            referenced.add(icon_id)
            icon = single(icons.get(icon_id, {}))
            if icon is None:
                problems.append(f"icon {icon_id} missing")
                continue
            if len(icon) != size:
                problems.append(f"icon {icon_id} is {len(icon)} bytes, "
                                f"the group says {size}")
            header = struct.unpack_from("<IiiHH", icon, 0)
            if header[0] != 40 or header[1:3] != (width, 2 * height) or (
                    header[4] != bits):
                problems.append(f"icon {icon_id} holds a "
                                f"{header[1]}x{header[2] // 2}@{header[4]} "
                                "bitmap")
            if planes != 1:
                problems.append(f"icon {icon_id} has {planes} planes")
            if colours != (16 if bits == 4 else 0):
                problems.append(f"icon {icon_id} counts {colours} colours")
            images.append((width, height, colours, bits, icon))
        expected = [f"{s}x{s}@{b}" for s, b in EXPECTED_ICONS]
        checks.check(field, found == expected and not problems,
                     ", ".join(found) + "".join(f"; {p}" for p in problems),
                     ", ".join(expected))
        contents[group_id] = images
    if len(contents) == 2:
        a, b = (contents[g] for g in EXPECTED_GROUPS)
        checks.check("icon groups identical", a == b,
                     "same images" if a == b else "different images",
                     "the same images in both groups")
    extra = ordered(set(icons) - referenced)
    checks.check("no other icons", not extra,
                 f"{len(icons)} icons, all in the groups" if not extra else
                 f"unreferenced icons {extra}", "only the groups' icons")


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    try:
        with open(argv[1], "rb") as file:
            image = PeImage(file.read())
    except (OSError, PeError, struct.error) as error:
        print(f"{argv[1]}: not a readable PE image: {error}")
        return 2
    print(f"checking {argv[1]}")
    checks = Checks()
    for part in (check_headers, check_exports, check_imports,
                 check_resources):
        try:
            part(image, checks)
        except (PeError, struct.error, ValueError) as error:
            checks.check(part.__name__[len("check_"):], False,
                         f"unreadable ({error})", "a well-formed table")
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
