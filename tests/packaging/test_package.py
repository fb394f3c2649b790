#!/usr/bin/env python3
"""The Debian package, as an administrator and a user meet it: built with
cpack from this build, its files and dependencies checked, installed with
apt, the installed program started from its menu entry on a local page and
closed, then removed with nothing of it left on disk.

It changes the machine (it installs into /usr): it runs only as root,
refuses to run while a varnholt package is installed from elsewhere, and
removes what it installed even when it fails.
"""

import glob
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from test_install import (  # noqa: E402
    BUILD, ENGINE, desktop_entry, keeping_install_manifest, needed_libraries)

# The harness reads the engine when it is imported; a run by hand gets the
# build's own.
os.environ.setdefault("VARNHOLT_ENGINE", ENGINE)
import e2e_support  # noqa: E402

INSTALLED = "/usr/bin/varnholt"
DESKTOP_ENTRY = "/usr/share/applications/varnholt.desktop"
# Where the package may put files; anything else would be a stray.
OWN_PLACES = ("/usr/bin/", "/usr/share/applications/", "/usr/share/metainfo/",
              "/usr/share/icons/hicolor/", "/usr/share/man/man1/",
              "/usr/share/doc/varnholt/")


def output(command, timeout=120, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          timeout=timeout, **kwargs).stdout


def package_status(name="varnholt"):
    """dpkg's state of the package: "installed", "config-files", ... or
    "not-installed"."""
    answer = subprocess.run(
        ["dpkg-query", "-W", "-f=${db:Status-Status}", name],
        capture_output=True, text=True)
    return answer.stdout.strip() or "not-installed"


def new_packages(apt_output):
    """The packages an apt-get install run says it installs anew."""
    names, listing = [], False
    for line in apt_output.splitlines():
        if line.startswith("The following NEW packages will be installed"):
            listing = True
        elif listing and line.startswith("  "):
            names += line.split()
        else:
            listing = False
    return names


def depends(control):
    """Package name -> version constraint ("" if none) of a Depends line."""
    found = {}
    for item in control.get("Depends", "").split(","):
        item = item.strip()
        if item:
            name, _, constraint = item.partition(" ")
            found[name] = constraint.strip("() ")
    return found


def package_of(path):
    """The installed package that ships the file |path|, or None."""
    answer = subprocess.run(["dpkg", "-S", path], capture_output=True,
                            text=True)
    if answer.returncode != 0:
        return None
    return answer.stdout.partition(":")[0].strip() or None


def owner_of_library(soname, resolved):
    """The installed package that ships the library |resolved| (what the
    loader found for |soname|)."""
    target = os.path.realpath(resolved)
    answer = subprocess.run(["dpkg", "-S", "*/" + soname],
                            capture_output=True, text=True)
    for line in answer.stdout.splitlines():
        package, _, path = line.partition(": ")
        if os.path.realpath(path) == target:
            return package.split(":")[0]
    return None


class _Terminated(Exception):
    pass


# While apt runs, a request to stop waits for it: a package manager stopped
# half-way leaves dpkg's database for someone to repair.
_apt_running = False
_terminate_pending = False


def _on_terminate(signum, frame):
    # A test run that is stopped still removes what it installed.
    global _terminate_pending
    if _apt_running:
        _terminate_pending = True
        return
    raise _Terminated("terminated by signal %d" % signum)


def apt_get(*args):
    """Runs apt-get to its end, in a session of its own so that nothing
    aimed at this test stops it; answers its exit code and output."""
    global _apt_running, _terminate_pending
    _apt_running = True
    try:
        process = subprocess.Popen(
            ["apt-get", "-y", "-o", "DPkg::Lock::Timeout=120"] + list(args),
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            start_new_session=True)
        out, _ = process.communicate()
    finally:
        _apt_running = False
    if _terminate_pending:
        _terminate_pending = False
        raise _Terminated("terminated while apt-get ran")
    return process.returncode, out


class PackageTest(e2e_support.ShellTestCase):

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing a package needs root")
        for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "apt-get",
                     "lintian", "xprop"):
            if not shutil.which(tool):
                raise AssertionError("%s is missing; scripts/install-deps.sh "
                                     "installs it" % tool)
        signal.signal(signal.SIGTERM, _on_terminate)
        cls.work = tempfile.mkdtemp(prefix="varnholt-package.")
        # apt reads the package as its own unprivileged user.
        os.chmod(cls.work, 0o755)
        try:
            with keeping_install_manifest():
                output(["cpack", "-G", "DEB", "-B", cls.work, "--config",
                        os.path.join(BUILD, "CPackConfig.cmake")],
                       timeout=240)
            debs = glob.glob(os.path.join(cls.work, "varnholt_*.deb"))
            if len(debs) != 1:
                raise AssertionError("cpack made %r" % debs)
            cls.deb = debs[0]
            os.chmod(cls.deb, 0o644)
            cls.files = sorted(
                line.split()[-1][1:]
                for line in output(["dpkg-deb", "-c", cls.deb]).splitlines()
                if not line.startswith("d"))
            cls.control = {}
            for line in output(["dpkg-deb", "-f", cls.deb]).splitlines():
                if not line.startswith(" "):
                    key, _, value = line.partition(": ")
                    cls.control[key] = value
            # The summary and its text, continuation lines joined.
            cls.description = " ".join(output(
                ["dpkg-deb", "-f", cls.deb, "Description"]).split())
        except BaseException:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.work, ignore_errors=True)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)

    def test_package_holds_the_program_and_its_desktop_files(self):
        self.assertEqual(self.control["Package"], "varnholt")
        for path in (INSTALLED, DESKTOP_ENTRY,
                     "/usr/share/metainfo/net.varnholt.varnholt.metainfo.xml",
                     "/usr/share/icons/hicolor/48x48/apps/varnholt.png",
                     "/usr/share/icons/hicolor/scalable/apps/varnholt.svg",
                     "/usr/share/man/man1/varnholt.1.gz",
                     "/usr/share/doc/varnholt/copyright"):
            self.assertIn(path, self.files)
        for path in self.files:
            self.assertTrue(path.startswith(OWN_PLACES), path)
        # No error or warning from Debian's package checker.
        lint = subprocess.run(
            ["lintian", "--fail-on", "error,warning", self.deb],
            capture_output=True, text=True, timeout=240)
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)

    def test_description_names_the_engine_it_runs_on(self):
        self.assertTrue(self.description.startswith(
            "Use the varnholt service in a window of its own "),
            self.description)
        on_chromium = "It runs on the system's own Chromium (the chromium " \
            "package), which Debian's security updates keep current."
        on_qt = "on Chromium through Qt WebEngine."
        self.assertEqual(
            (on_chromium in self.description, on_qt in self.description),
            (ENGINE == "chromium", ENGINE == "qt"), self.description)

    def test_dependencies_are_the_engine_and_the_linked_libraries(self):
        unpacked = os.path.join(self.work, "unpacked")
        output(["dpkg-deb", "-x", self.deb, unpacked])
        binary = unpacked + INSTALLED
        needed = needed_libraries(binary)
        resolved = {}
        for line in output(["ldd", binary]).splitlines():
            name, arrow, rest = line.strip().partition(" => ")
            if arrow and rest.startswith("/"):
                resolved[name] = rest.split(" (")[0]
        wanted = depends(self.control)
        qt_packages = sorted(name for name in wanted
                             if name.startswith("libqt"))
        if ENGINE == "chromium":
            # Started from PATH, not linked: only the package can bring
            # it. Any version: Debian's security updates move it on.
            self.assertEqual(wanted.get("chromium"), "")
            self.assertEqual(qt_packages, [])
        else:
            self.assertIn("libqt6webenginecore6", wanted)
            # Its own Chromium is inside Qt WebEngine.
            self.assertNotIn("chromium", wanted)
        libraries = set()
        for soname in needed:
            with self.subTest(library=soname):
                self.assertIn(soname, resolved)
                owner = owner_of_library(soname, resolved[soname])
                self.assertIsNotNone(owner)
                self.assertIn(owner, wanted)
                # Computed from the library's symbols, so it names a version.
                self.assertRegex(wanted[owner], r"^>= \S+$")
                libraries.add(owner)
        # Nothing more than the libraries' packages and the engine (for Qt
        # WebEngine, what its libraries' own shlibs name beside them, such
        # as the package of its helper process).
        extras = sorted(set(wanted) - libraries)
        if ENGINE == "chromium":
            self.assertEqual(extras, ["chromium"])
        else:
            self.assertEqual([name for name in extras
                              if not name.startswith("libqt6")], [])

    def test_installed_from_its_menu_entry_runs_and_is_removed_cleanly(self):
        status = package_status()
        if status != "not-installed":
            self.fail("refusing to run: a varnholt package is already on this "
                      "machine (dpkg state %s). This test installs and removes "
                      "its own; remove that one first (apt-get purge "
                      "varnholt)." % status)
        brought = []
        self.addCleanup(self.remove_what_was_installed, brought)

        code, out = apt_get("install", self.deb)
        # Only what this run of apt says it installed is removed again.
        brought += [name for name in new_packages(out) if name != "varnholt"]
        self.assertEqual(code, 0, out)
        self.assertEqual(package_status(), "installed")
        for path in self.files:
            self.assertTrue(os.path.isfile(path), path)

        # Started as a desktop starts it: the menu entry's command, the
        # program found on the PATH, the URL given in place of %u.
        entry = desktop_entry(DESKTOP_ENTRY)
        command = shlex.split(entry["Exec"])
        # The class closes the session, after a failure's output is shown.
        type(self).session = self.session = e2e_support.Session(
            installed=INSTALLED)
        self.addCleanup(self.session.kill_processes)
        path = self.session.environment()["PATH"]
        self.assertEqual(shutil.which(command[0], path=path), INSTALLED)
        url = self.session.server.url("title.html")
        shell = self.start(*[a.replace("%u", url) for a in command[1:]])
        window = shell.window_named(lambda name: name == "Start")
        self.assertEqual(
            e2e_support.process_info(shell.browser_pid())["exe"], INSTALLED)
        # The pages run in the engine the package brought: the chromium
        # package's browser, or the program itself in Qt WebEngine's roles.
        executables = set(p["exe"] for p in shell.processes())
        if ENGINE == "chromium":
            self.assertIn("chromium", [package_of(path)
                                       for path in executables
                                       if path != INSTALLED])
        else:
            self.assertEqual(executables, {INSTALLED})
        # The task bar puts the window under the menu entry by its class.
        # (Chromium names the instance after its first page's address.)
        wm_class = output(["xprop", "-display", self.session.display, "-id",
                           str(window["id"]), "WM_CLASS"])
        instance, window_class = re.findall(r'"((?:[^"\\]|\\.)*)"',
                                            wm_class)
        self.assertEqual(window_class, entry["StartupWMClass"])
        if ENGINE == "qt":
            self.assertEqual(instance, "varnholt")
        shell.screenshot("installed")
        self.close_and_expect_exit(shell, [window["id"]])

        code, out = apt_get("remove", "varnholt")
        self.assertEqual(code, 0, out)
        # Nothing of it stays, not even its configuration.
        self.assertEqual(package_status(), "not-installed")
        for path in self.files + ["/usr/share/doc/varnholt"]:
            self.assertFalse(os.path.lexists(path), path)

    def remove_what_was_installed(self, brought):
        """Purges the package, and the packages its installation brought
        that are still there."""
        if package_status() != "not-installed":
            apt_get("purge", "varnholt")
        brought = [name for name in brought
                   if package_status(name) == "installed"]
        if brought:
            apt_get("purge", *brought)


if __name__ == "__main__":
    e2e_support.main()
