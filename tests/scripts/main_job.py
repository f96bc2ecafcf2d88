#!/usr/bin/env python3
"""The main job's rig run (scripts/rig/view.py, which scripts/run.sh ends in) as its
user meets it: its exit and last words follow the program's end, both phases of the
warning screen are saved at the default settings, Ctrl-C stops the program before the
VM, and a watchdog firing is said. Each case runs the view with a real VM."""

import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'rig'))
import rig  # noqa: E402

VIEW = os.path.join(rig.PROJECT_DIR, 'scripts', 'rig', 'view.py')
RED, WHITE, BLACK = rig.rgb565(0xF800), rig.rgb565(0xFFFF), rig.rgb565(0x0000)


class View:
    """The view started with options, its output collected as it comes."""

    def __init__(self, t, options, program='hmiapp'):
        self.shots = os.path.join(t.work, t.run_name, 'shots')
        cmd = [sys.executable, VIEW, '--rig-dir', t.rig_dir, '--probes', t.probes,
               '--shots', self.shots]
        if program == 'hmiapp':
            program = t.hmiapp
            if not program:
                raise rig.TestFailure('this case needs the terminal program: pass --hmiapp PATH')
        if program:
            cmd += ['--hmiapp', program]
        if t.ioboard:
            cmd += ['--ioboard', t.ioboard]
        self.proc = subprocess.Popen(cmd + list(options), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._out = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self._out.append(line.decode('utf-8', 'replace'))

    def output(self):
        with self._lock:
            return ''.join(self._out)

    def wait_output(self, text, timeout):
        deadline = time.monotonic() + timeout
        while text not in self.output():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise rig.TestFailure('%r not in the output of the view (%s):\n%s'
                                      % (text, 'ended' if self.proc.poll() is not None else 'timed out',
                                         self.output()[-3000:]))
            time.sleep(0.1)

    def wait(self, timeout):
        """The view's exit code; it is killed after timeout seconds."""
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise rig.TestFailure('the view did not end within %d s:\n%s' % (timeout, self.output()[-3000:]))
        self._reader.join(10)
        return rc

    def shot_paths(self):
        return sorted(os.path.join(self.shots, n) for n in os.listdir(self.shots)
                      if n.startswith('shot-') and n.endswith('.png'))


def _run_view(t, options, program='hmiapp', timeout=240):
    view = View(t, options, program)
    return view, view.wait(timeout)


def _standin(t, name, body):
    """A shell script in place of the terminal program (its folder is shared)."""
    folder = os.path.join(t.work, t.run_name, 'standin')
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, 'w') as f:
        f.write('#!/bin/sh\n' + body)
    os.chmod(path, 0o755)
    return path


def _check_failure_said(t, out, rc, status):
    t.check(rc != 0, 'the job ended 0 after the program ended with %s:\n%s' % (status, out[-2000:]))
    said = [line for line in out.splitlines() if 'fail' in line.lower() and status in line]
    t.check(len(said) == 1, 'one line says the job failed with %s: %r\n%s' % (status, said, out[-2000:]))


def case_program_fails(t):
    # A product id the program has no screen for: it says so and ends with 255.
    view, rc = _run_view(t, ['--env', 'PRODUCT_ID=7', '--duration', '60'])
    out = view.output()
    t.check('LCD: The toolkit cannot draw on a screen of 0x0' in out, out[-2000:])
    _check_failure_said(t, out, rc, 'exit 255')
    t.equal(rc, 255, "the job's exit code")


def case_program_crashes(t):
    program = _standin(t, 'crashes', 'echo about to crash\nkill -SEGV $$\n')
    view, rc = _run_view(t, ['--duration', '60'], program=program)
    out = view.output()
    t.check('about to crash' in out, out[-2000:])
    _check_failure_said(t, out, rc, 'signal 11')
    t.equal(rc, 128 + 11, "the job's exit code")


def case_stopped_at_the_end(t):
    view, rc = _run_view(t, ['--duration', '25'])
    out = view.output()
    t.check('RootFS Version: 100' in out, out[-2000:])
    t.check('rig: hmiapp after SIGTERM: exit 0' in out and 'Shutdown...' in out, out[-2000:])
    t.equal(rc, 0, "the job's exit code after it stopped the program:\n%s" % out[-2000:])


def _whole_screen(img):
    """The one colour of a screenshot at 25 points over it, or None."""
    points = {img.pixel(x * (img.width - 1) // 4, y * (img.height - 1) // 4)
              for x in range(5) for y in range(5)}
    return points.pop() if len(points) == 1 else None


def case_warning_screen_phases(t):
    view, rc = _run_view(t, ['--no-standin', '--duration', '12'])
    out = view.output()
    t.check('Kernel Version: 0' in out, out[-2000:])
    t.equal(rc, 0, "the job's exit code:\n%s" % out[-2000:])
    colours = [_whole_screen(rig.read_png(p)) for p in view.shot_paths()]
    names = {RED: 'red', WHITE: 'white', BLACK: 'black'}
    seen = [names.get(c, c) for c in colours]
    print('screenshots: %s' % seen)
    t.check('red' in seen and 'white' in seen, 'both phases of the warning screen saved: %s' % seen)
    t.check(all(a != b for a, b in zip(seen, seen[1:])), 'a shot only when the screen changed: %s' % seen)


def case_shot_per_change(t):
    # The bare rig shows one black screen all along: one screenshot.
    view, rc = _run_view(t, ['--duration', '8'], program=None)
    t.equal(rc, 0, "the job's exit code:\n%s" % view.output()[-2000:])
    paths = view.shot_paths()
    t.equal(len(paths), 1, 'screenshots of an unchanging screen')
    t.equal(_whole_screen(rig.read_png(paths[0])), BLACK, 'the bare rig screen')


def case_ctrl_c(t):
    view = View(t, ['--duration', '600'])
    view.wait_output('RootFS Version: 100', 120)
    view.proc.send_signal(signal.SIGINT)
    rc = view.wait(120)
    out = view.output()
    t.check('Shutdown...' in out, 'the program shut down before the VM:\n%s' % out[-2000:])
    t.check('rig: hmiapp after SIGTERM: exit 0' in out, out[-2000:])
    t.equal(rc, 0, "the job's exit code after Ctrl-C:\n%s" % out[-2000:])
    with open(os.path.join(view.shots, 'console.log'), errors='replace') as f:
        console = f.read()
    t.check('RIG-RESULT: VIEW END' in console, 'the VM shut down at the end:\n%s' % console[-1000:])


def _watchdog_standin(t):
    # Arms the watchdog for 1 s, refreshes twice and leaves it; goes on printing, and
    # ends as the terminal program does on SIGTERM.
    return _standin(t, 'watchdog', '''trap 'echo Shutdown...; exit 0' TERM
%s 1 2 200 stay
i=0
while :; do i=$((i + 1)); echo "running $i"; sleep 1; done
''' % rig._host(os.path.join(t.probes, 'rig-wdt')))


def case_watchdog_fired_said(t):
    view, rc = _run_view(t, ['--watchdog', '--duration', '20'], program=_watchdog_standin(t))
    out = view.output()
    t.check('timeout 1' in out, 'the stand-in armed the watchdog:\n%s' % out[-2000:])
    said = [line for line in out.splitlines() if 'watchdog fired' in line]
    t.check(said, 'the firing said:\n%s' % out[-2000:])
    t.check(out.index(said[0]) > out.index('timeout 1'), 'said after it was armed:\n%s' % out[-2000:])


def case_watchdog_vm_runs_on(t):
    # qemu's watchdog action is none: the program keeps running after a firing.
    view, rc = _run_view(t, ['--watchdog', '--duration', '20'], program=_watchdog_standin(t))
    out = view.output()
    t.check('running 15' in out, 'the program ran on:\n%s' % out[-2000:])
    t.check('rig: hmiapp after SIGTERM: exit 0' in out, out[-2000:])
    t.equal(rc, 0, "the job's exit code:\n%s" % out[-2000:])


if __name__ == '__main__':
    rig.main({'program_fails': case_program_fails, 'program_crashes': case_program_crashes,
              'stopped_at_the_end': case_stopped_at_the_end,
              'warning_screen_phases': case_warning_screen_phases, 'shot_per_change': case_shot_per_change,
              'ctrl_c': case_ctrl_c, 'watchdog_fired_said': case_watchdog_fired_said,
              'watchdog_vm_runs_on': case_watchdog_vm_runs_on})
