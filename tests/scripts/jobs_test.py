#!/usr/bin/env python3
"""The main job's shell scripts (scripts/run.sh, scripts/run-simulator.sh,
scripts/rig/view.sh) as their user meets them, quickly and without Wine, qemu or a
build: each test copies the scripts into a scratch project whose set-up and build steps
are stand-ins, and puts stand-ins for the outside programs (cmake, wine, xdotool,
import, ...) first on PATH. Every stand-in notes its call in one log."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

PROJECT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
# Generous: a job that ends by itself does so in a few seconds even on a busy host.
JOB_LIMIT = 90

# A stand-in that notes its name and arguments, then does what its body says.
NOTE = '#!/bin/bash\necho "%s $*" >>"$STANDIN_LOG"\n'

# The same for a Python script (run as python3 SCRIPT).
PY_NOTE = '''#!/usr/bin/env python3
import os, sys
with open(os.environ['STANDIN_LOG'], 'a') as f:
    f.write(' '.join(['%s'] + sys.argv[1:]) + '\\n')
'''

SIMULATOR_STANDINS = {
    # Wine runs the simulator: it shows its window at once unless told otherwise, and
    # closes when Escape reaches it (unless it hangs).
    'wine': '''echo $$ >"$STANDIN_DIR/wine.pid"
case "${STANDIN_SIM:-}" in
  ends) exit 3 ;;
esac
touch "$STANDIN_DIR/window"
while [ ! -e "$STANDIN_DIR/escape" ] || [ "${STANDIN_SIM:-}" = hangs ]; do sleep 0.05; done
exit 0
''',
    'wineboot': 'exit 0\n',
    'wineserver': 'exit 0\n',
    # xvfb-run -a -s ARGS COMMAND...: runs the command (no X server needed here).
    'xvfb-run': '''while [ $# -gt 0 ]; do
  case "$1" in -a) shift ;; -s) shift 2 ;; *) break ;; esac
done
exec "$@"
''',
    'xdotool': '''case "$1" in
  search)
    [ "${STANDIN_WINDOW:-yes}" = yes ] && [ -e "$STANDIN_DIR/window" ] && echo 4242
    exit 0
    ;;
  key) touch "$STANDIN_DIR/escape"; exit 0 ;;
esac
exit 1
''',
    # import -window ID FILE
    'import': '''[ "${STANDIN_IMPORT:-ok}" = ok ] || { echo "import: unable to read X window image" >&2; exit 1; }
echo "new picture of window $2" >"$3"
''',
    'cmake': 'exit 0\n',
}


class Project:
    """A scratch copy of the scripts a job needs, with stand-ins around them."""

    def __init__(self, files, stubs=None, standins=None):
        self.root = tempfile.mkdtemp(prefix='hmi-jobs-')
        self.bin = os.path.join(self.root, 'standin-bin')
        self.log = os.path.join(self.root, 'standin.log')
        os.makedirs(self.bin)
        open(self.log, 'w').close()
        for rel in files:
            dest = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copy(os.path.join(PROJECT, rel), dest)
        # Project scripts the job runs, replaced by notes of their call.
        for rel, body in (stubs or {}).items():
            self._script(os.path.join(self.root, rel), os.path.basename(rel), body)
        for name, body in (standins or {}).items():
            self._script(os.path.join(self.bin, name), name, body)

    def _script(self, path, name, body):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(body if body.startswith('#!') else NOTE % name + body)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

    def run(self, script, args, env=None, timeout=JOB_LIMIT):
        full = dict(os.environ)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY', 'SUDO', 'HMI_BUILD_DIR', 'RIG_SHOTS'):
            full.pop(k, None)
        full.update({'PATH': self.bin + ':' + os.environ.get('PATH', '/usr/bin:/bin'),
                     'STANDIN_LOG': self.log, 'STANDIN_DIR': self.root})
        full.update(env or {})
        proc = subprocess.Popen(['bash', os.path.join(self.root, script)] + list(args), cwd=self.root,
                                env=full, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, _ = proc.communicate()
            raise AssertionError('%s %s still running after %d s:\n%s'
                                 % (script, ' '.join(args), timeout, out.decode(errors='replace')))
        return proc.returncode, out.decode(errors='replace')

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def path(self, rel):
        return os.path.join(self.root, rel)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


MAIN_JOB_FILES = ['scripts/run.sh', 'scripts/rig/view.sh', 'scripts/rig/view.py', 'scripts/rig/rigvm.py',
                  'tests/rig/rig.py']


class MainJobOptions(unittest.TestCase):
    """scripts/run.sh's options, before anything is set up or built."""

    def setUp(self):
        self.p = Project(MAIN_JOB_FILES + ['scripts/run-simulator.sh'],
                         stubs={'scripts/install-deps.sh': '', 'scripts/rig/build.sh': ''},
                         standins={'cmake': 'exit 0\n'})
        self.addCleanup(self.p.remove)

    def test_help_lists_the_jobs_options_at_once(self):
        rc, out = self.p.run('scripts/run.sh', ['--help'])
        self.assertEqual(rc, 0, out)
        for option in ('--duration', '--product-id', '--uncalibrated', '--no-standin', '--watchdog',
                       '--env', '--interval', '--headless', '--simulator', '--seconds'):
            self.assertIn(option, out)
        for internal in ('--rig-dir', '--probes', '--shots'):
            self.assertNotIn(internal, out)
        self.assertEqual(self.p.calls(), [], 'nothing set up or built for --help')

    def test_a_mistaken_option_is_said_before_anything_is_built(self):
        for args, said in ((['--env', 'FOO'], 'FOO'), (['--env', '=1'], '=1'),
                           (['--duration', 'soon'], 'soon'), (['--frobnicate'], '--frobnicate'),
                           (['--seconds', '5'], '--seconds')):
            with self.subTest(args=args):
                open(self.p.log, 'w').close()
                rc, out = self.p.run('scripts/run.sh', args)
                self.assertEqual(rc, 2, out)
                self.assertIn(said, out)
                self.assertNotIn('Traceback', out)
                self.assertEqual([c for c in self.p.calls() if not c.startswith('install-deps')], [],
                                 'nothing built or booted for %s' % args)

    def test_simulator_in_any_position(self):
        self.p._script(self.p.path('scripts/run-simulator.sh'), 'run-simulator.sh', '')
        for args in (['--simulator', '--seconds', '3'], ['--seconds', '3', '--simulator']):
            with self.subTest(args=args):
                open(self.p.log, 'w').close()
                rc, out = self.p.run('scripts/run.sh', args)
                self.assertEqual(rc, 0, out)
                self.assertEqual(self.p.calls(), ['run-simulator.sh --seconds 3'])

    def test_a_rig_option_given_to_the_simulator_is_said(self):
        rc, out = self.p.run('scripts/run.sh', ['--duration', '5', '--simulator'])
        self.assertEqual(rc, 2, out)
        self.assertIn('--duration', out)
        self.assertIn('--seconds', out)
        self.assertEqual(self.p.calls(), [], 'nothing set up or built')


class ViewWindowPackage(unittest.TestCase):
    """scripts/rig/view.sh with a display: qemu's window package is installed first, as
    root or through sudo as the set-up does."""

    def setUp(self):
        build = 'build/scratch'
        self.p = Project(['scripts/rig/view.sh'],
                         stubs={'scripts/rig/build.sh': '', 'scripts/rig/view.py': PY_NOTE % 'view.py',
                                build + '/build.ninja': ''},
                         standins={'cmake': 'exit 0\n', 'dpkg': 'exit 1\n', 'sudo': 'exec "$@"\n',
                                   'apt-get': 'exit 0\n'})
        self.env = {'DISPLAY': ':93', 'HMI_BUILD_DIR': build}
        self.addCleanup(self.p.remove)

    def installs(self):
        return [c for c in self.p.calls() if ' install ' in c and 'qemu-system-gui' in c]

    def test_through_sudo_for_a_user(self):
        self.p._script(os.path.join(self.p.bin, 'id'), 'id', 'echo 1000\n')
        rc, out = self.p.run('scripts/rig/view.sh', [], self.env)
        self.assertEqual(rc, 0, out)
        self.assertEqual([c.split()[0] for c in self.installs()], ['sudo', 'apt-get'], self.p.calls())

    def test_directly_as_root(self):
        self.p._script(os.path.join(self.p.bin, 'id'), 'id', 'echo 0\n')
        rc, out = self.p.run('scripts/rig/view.sh', [], self.env)
        self.assertEqual(rc, 0, out)
        self.assertEqual([c.split()[0] for c in self.installs()], ['apt-get'], self.p.calls())


class SimulatorJob(unittest.TestCase):
    """scripts/run-simulator.sh without a display: the simulator's window is saved as a
    screenshot and the simulator closed, within a time limit; every failure is said and
    ends the job non-zero, and no picture of an earlier run is left to look new."""

    SHOT = 'build/mingw/simulator/run/hmisim-window.png'

    def setUp(self):
        self.p = Project(['scripts/run-simulator.sh'], stubs={'scripts/install-deps.sh': ''},
                         standins=SIMULATOR_STANDINS)
        self.addCleanup(self.p.remove)
        self.addCleanup(self._no_simulator_left)
        # A picture from an earlier run.
        os.makedirs(os.path.dirname(self.p.path(self.SHOT)))
        with open(self.p.path(self.SHOT), 'w') as f:
            f.write('old picture\n')

    def _no_simulator_left(self):
        try:
            with open(self.p.path('wine.pid')) as f:
                pid = int(f.read())
        except OSError:
            return
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        os.kill(pid, signal.SIGKILL)
        self.fail('the stand-in simulator (pid %d) was left running' % pid)

    def run_job(self, **standin):
        """Runs the job for 1 s, waiting 2 s for the window and for the close; standin
        sets STANDIN_WINDOW, _SIM, _IMPORT."""
        env = {'STANDIN_' + k: v for k, v in standin.items()}
        env['HMISIM_WAIT'] = '2'
        return self.p.run('scripts/run-simulator.sh', ['--seconds', '1'], env)

    def shot(self):
        try:
            with open(self.p.path(self.SHOT)) as f:
                return f.read()
        except OSError:
            return None

    def assert_failed(self, rc, out, said):
        self.assertNotEqual(rc, 0, out)
        self.assertIn(said, out)
        self.assertNotIn('saved as', out)
        self.assertIsNone(self.shot(), 'no picture left at %s' % self.SHOT)

    def test_window_saved_and_simulator_closed(self):
        rc, out = self.run_job()
        self.assertEqual(rc, 0, out)
        self.assertIn('simulator window saved as %s' % self.p.path(self.SHOT), out)
        self.assertEqual(self.shot(), 'new picture of window 4242\n')

    def test_window_that_never_appears(self):
        rc, out = self.run_job(WINDOW='no')
        self.assert_failed(rc, out, 'window did not appear')

    def test_simulator_that_ends_before_its_window(self):
        rc, out = self.run_job(SIM='ends')
        self.assert_failed(rc, out, 'exit 3')

    def test_screenshot_that_fails(self):
        rc, out = self.run_job(IMPORT='fail')
        self.assert_failed(rc, out, 'screenshot')

    def test_simulator_that_does_not_close(self):
        rc, out = self.run_job(SIM='hangs')
        self.assertNotEqual(rc, 0, out)
        self.assertIn('did not close', out)
        # The picture was taken before: it is this run's.
        self.assertEqual(self.shot(), 'new picture of window 4242\n')


if __name__ == '__main__':
    unittest.main()
