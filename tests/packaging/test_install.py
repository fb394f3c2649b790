#!/usr/bin/env python3
"""What `cmake --install` puts on disk: the executable, a menu entry that
desktop-file-validate accepts, AppStream metadata that appstreamcli accepts,
icons of the sizes they claim, drawn from the executable's icon, and a
manual page that describes the engine the build links."""

import configparser
import contextlib
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("VARNHOLT_BUILD_DIR") or os.path.join(
    ROOT, "build", "default")
VERSION = os.environ.get("VARNHOLT_VERSION", "")
ENGINES = ("chromium", "qt")
PREFIX = "/usr/local"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# The 32-bit images of resources/varnholt.ico, by size (their index in it).
ICO_IMAGES = {48: 5, 32: 6, 16: 7}

EXPECTED_FILES = sorted(
    ["bin/varnholt",
     "share/applications/varnholt.desktop",
     "share/metainfo/net.varnholt.varnholt.metainfo.xml",
     "share/icons/hicolor/scalable/apps/varnholt.svg",
     "share/man/man1/varnholt.1.gz",
     "share/doc/varnholt/copyright",
     "share/doc/varnholt/changelog.gz"] +
    ["share/icons/hicolor/%dx%d/apps/varnholt.png" % (s, s)
     for s in ICON_SIZES])


def build_engine(build=BUILD):
    """The engine the build in |build| links: VARNHOLT_ENGINE as ctest
    passes it, else the build's own VARNHOLT_LINUX_ENGINE, so that a run by
    hand checks the build it looks at and not a guess."""
    engine = os.environ.get("VARNHOLT_ENGINE")
    if not engine:
        cache = os.path.join(build, "CMakeCache.txt")
        try:
            with open(cache, encoding="utf-8") as f:
                for line in f:
                    name, _, value = line.strip().partition("=")
                    if name.partition(":")[0] == "VARNHOLT_LINUX_ENGINE":
                        engine = value
        except OSError as error:
            raise AssertionError("no build to check at %s: %s" %
                                 (build, error))
    if engine not in ENGINES:
        raise AssertionError("the build in %s has the engine %r, not one of "
                             "%s" % (build, engine, ", ".join(ENGINES)))
    return engine


ENGINE = build_engine()


def needed_libraries(binary):
    """The shared libraries |binary| names as NEEDED."""
    dynamic = subprocess.run([tool("readelf"), "-d", binary],
                             capture_output=True, text=True,
                             check=True).stdout
    return [line.split("[")[1].rstrip("]") for line in dynamic.splitlines()
            if "(NEEDED)" in line]


def tool(name):
    path = shutil.which(name)
    if not path:
        raise AssertionError("%s is missing; scripts/install-deps.sh installs "
                             "it" % name)
    return path


@contextlib.contextmanager
def keeping_install_manifest():
    """Every install rewrites the build's list of installed files, which
    is how a user uninstalls what they installed: keep theirs."""
    manifest = os.path.join(BUILD, "install_manifest.txt")
    saved = None
    if os.path.exists(manifest):
        with open(manifest, "rb") as f:
            saved = f.read()
    try:
        yield
    finally:
        if saved is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(saved)


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def deb822(text):
    """The fields of one paragraph of a Debian control-style file, each
    value with its continuation lines (a lone "." is an empty line)."""
    fields = {}
    name = None
    for line in text.strip("\n").split("\n"):
        if line[:1] in (" ", "\t"):
            line = line.strip()
            fields[name] += "\n" + ("" if line == "." else line)
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


class InstallTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="varnholt-install.")
        cls.root = os.path.join(cls.work, "root")
        with keeping_install_manifest():
            subprocess.run(
                ["cmake", "--install", BUILD, "--prefix", PREFIX, "--strip"],
                env=dict(os.environ, DESTDIR=cls.root), check=True,
                stdout=subprocess.DEVNULL)
        cls.prefix = cls.root + PREFIX

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_installs_exactly_the_program_and_its_desktop_files(self):
        found = sorted(
            os.path.relpath(os.path.join(folder, name), self.prefix)
            for folder, _, names in os.walk(self.root) for name in names)
        self.assertEqual(found, EXPECTED_FILES)
        self.assertTrue(os.access(self.path("bin/varnholt"), os.X_OK))

    def test_menu_entry_is_valid_and_starts_the_installed_program(self):
        path = self.path("share/applications/varnholt.desktop")
        check = subprocess.run([tool("desktop-file-validate"), path],
                               capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr),
                         (0, ""))
        entry = desktop_entry(path)
        command = shlex.split(entry["Exec"])
        self.assertEqual(command[0], "varnholt")
        # A URL handed over becomes the value of --url; none leaves it empty,
        # which the shell takes for no switch.
        self.assertEqual(command[1:], ["--url=%u"])
        self.assertEqual(entry["Icon"], "varnholt")
        self.assertEqual(entry["StartupWMClass"], "varnholt")

    def test_executable_links_its_engine_and_no_other(self):
        libraries = needed_libraries(self.path("bin/varnholt"))
        qt = [name for name in libraries if name.startswith("libQt")]
        if ENGINE == "qt":
            self.assertIn("libQt6WebEngineCore.so.6", libraries)
        else:
            # The system's Chromium is started, not linked: nothing of Qt,
            # which a user of this build need not have.
            self.assertEqual(qt, [])
            self.assertIn("libc.so.6", libraries)

    def test_manual_page_renders_cleanly_and_describes_its_engine(self):
        page = self.path("share/man/man1/varnholt.1.gz")
        shown = subprocess.run(
            [tool("man"), "--warnings", "-E", "UTF-8", "-l", page],
            capture_output=True, text=True,
            env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        # Words joined again where man broke them across lines.
        text = " ".join(re.sub(r"\u2010\n\s*", "", shown.stdout).split())
        self.assertNotIn("@", text)
        # What only one engine does is described for that engine alone.
        engine_texts = {
            "chromium": ["It runs on the system's own Chromium (the chromium "
                         "package", "Chromium's print preview",
                         "Chromium's sign-in dialog", "varnholt/profiles"],
            "qt": ["It runs on Chromium through Qt WebEngine",
                   "a bar across the top of its window", "QT_QUICK_BACKEND",
                   "varnholt/downloads", "--type="],
        }
        for engine, phrases in engine_texts.items():
            for phrase in phrases:
                with self.subTest(engine=engine, phrase=phrase):
                    if engine == ENGINE:
                        self.assertIn(phrase, text)
                    else:
                        self.assertNotIn(phrase, text)

    def test_appstream_metadata_is_valid_and_names_the_menu_entry(self):
        path = self.path("share/metainfo/net.varnholt.varnholt.metainfo.xml")
        check = subprocess.run(
            [tool("appstreamcli"), "validate", "--pedantic", "--no-net", path],
            capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), "net.varnholt.varnholt")
        self.assertEqual(component.findtext("launchable"), "varnholt.desktop")
        self.assertEqual(component.findtext("project_license"),
                         "BSD-3-Clause")
        self.assertEqual(component.find("provides/binary").text, "varnholt")
        release = component.find("releases/release")
        if VERSION:
            self.assertEqual(release.get("version"), VERSION)
        self.assertRegex(release.get("date"), r"^\d{4}-\d\d-\d\d$")

    def test_copyright_file_is_machine_readable_and_grants_the_licence(self):
        with open(self.path("share/doc/varnholt/copyright"),
                  encoding="utf-8") as f:
            paragraphs = [deb822(text) for text in f.read().split("\n\n")
                          if text.strip()]
        header, files = paragraphs[0], paragraphs[1]
        self.assertEqual(
            header.get("Format"),
            "https://www.debian.org/doc/packaging-manuals/copyright-format/"
            "1.0/")
        self.assertEqual(header.get("Upstream-Name"), "varnholt")
        self.assertEqual(
            (files.get("Files"), files.get("Copyright"), files.get("License")),
            ("*", "2026-2027 the varnholt developers", "BSD-3-clause"))
        # Every licence named has its text in a paragraph of its own, and
        # the project's is LICENSE's, word for word.
        texts = {p["License"].split("\n")[0]: p["License"]
                 for p in paragraphs if set(p) == {"License"}}
        named = {p["License"] for p in paragraphs if "Files" in p}
        self.assertLessEqual(named, set(texts))
        with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
            notice, _, licence = f.read().partition("\n\n")
        self.assertEqual(notice,
                         "Copyright (c) 2026-2027 the varnholt developers")
        self.assertEqual(texts["BSD-3-clause"].split("\n", 1)[1].split(),
                         licence.split())

    def test_icons_are_the_sizes_they_claim_and_the_executables_picture(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.path("share/icons/hicolor/%dx%d/apps/varnholt.png" %
                                (size, size))
                shown = subprocess.run(
                    [tool("identify"), "-format", "%m %w %h %[channels]", png],
                    capture_output=True, text=True, check=True).stdout
                self.assertEqual(shown, "PNG %d %d srgba" % (size, size))
                if size in ICO_IMAGES:
                    ico = "%s[%d]" % (os.path.join(ROOT, "resources",
                                                   "varnholt.ico"),
                                      ICO_IMAGES[size])
                    # compare prints the number of pixels that differ.
                    diff = subprocess.run(
                        [tool("compare"), "-metric", "AE", ico, png, "null:"],
                        capture_output=True, text=True)
                    self.assertEqual(diff.stderr.strip(), "0")
        svg = ElementTree.parse(
            self.path("share/icons/hicolor/scalable/apps/varnholt.svg"))
        view_box = svg.getroot().get("viewBox").split()
        self.assertEqual(len(view_box), 4)
        self.assertEqual(view_box[2], view_box[3], "the SVG is not square")
        self.assertEqual(
            [re.sub(r"\{.*\}", "", e.tag) for e in svg.getroot()],
            ["rect", "polyline"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
