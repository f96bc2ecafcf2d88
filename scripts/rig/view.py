#!/usr/bin/env python3
"""The main job's run of the terminal program: boots the test rig with it, prints its
output as it comes, looks at its screen every --interval seconds and saves a screenshot
whenever the screen changed; with --window, qemu's window shows the screen too (touch
with the mouse). Normally started through scripts/run.sh or scripts/rig/view.sh, which
build what it needs and take the same options.

The job ends when the program ends, after --duration seconds, or on Ctrl-C; a program
still running then gets SIGTERM and is waited for before the VM is shut down. Exit
code: 0 when no program was given, or when it ran until the job stopped it and then
exited 0; the program's own code when it ended with another, 128 + N when a signal N
ended it; 1 when the rig failed."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'tests', 'rig'))
import rig  # noqa: E402

SHUTDOWN_WAIT = 60  # seconds for the program's shutdown after SIGTERM (the guest is slow)


def _env_assignment(text):
    name, sep, value = text.partition('=')
    if not sep or not re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*', name):
        raise argparse.ArgumentTypeError('%r is not NAME=VALUE' % text)
    return name, value


def _seconds(text):
    try:
        value = float(text)
    except ValueError:
        value = -1.0
    if not value >= 0:
        raise argparse.ArgumentTypeError('%r is not a number of seconds' % text)
    return value


def _parser():
    ap = argparse.ArgumentParser(
        prog='bash scripts/run.sh', usage='%(prog)s [options]',
        description='Builds the terminal program and runs it on the test rig (a real kernel under '
                    'qemu), its output printed and its screen saved as screenshots. '
                    'scripts/rig/view.sh takes the same options.',
        epilog='The job ends 0 when the program ran until the job stopped it (after --duration or '
               'Ctrl-C) and then exited 0; the program\'s exit code when it ended with another (128 + N '
               'after signal N); 1 when the rig failed. --simulator runs the Windows simulator '
               'instead (its own option: --seconds N).')
    internal = argparse.SUPPRESS  # given by scripts/rig/view.sh
    ap.add_argument('--rig-dir', help=internal)
    ap.add_argument('--probes', help=internal)
    ap.add_argument('--hmiapp', help=internal)
    ap.add_argument('--ioboard', help=internal)
    ap.add_argument('--shots', help=internal)
    ap.add_argument('--window', action='store_true', help=internal)
    ap.add_argument('--check-options', action='store_true', help=internal)
    ap.add_argument('--duration', type=_seconds, metavar='S',
                    help='seconds to run (default: until Ctrl-C on a terminal, else 60)')
    ap.add_argument('--product-id', type=lambda v: int(v, 0), default=256, metavar='N',
                    help="the identity record's product id: 256 (default) the 800 x 480 touch "
                         'variant, 0 the 320 x 240 keypad variant')
    ap.add_argument('--uncalibrated', action='store_true',
                    help='touch variant: no touch calibration file, the calibration screen comes first')
    ap.add_argument('--no-standin', action='store_true',
                    help='the stock kernel release: the program shows its warning screen')
    ap.add_argument('--watchdog', action='store_true',
                    help='leave the watchdog on (a firing is said; the VM runs on)')
    ap.add_argument('--env', action='append', default=[], type=_env_assignment, metavar='NAME=VALUE',
                    help='an environment variable for the program (repeatable)')
    ap.add_argument('--interval', type=_seconds, default=0.1, metavar='S',
                    help='seconds between looks at the screen (default 0.1); a screenshot is saved '
                         'whenever the screen changed')
    ap.add_argument('--headless', action='store_true', help="no qemu window even with a display")
    return ap


def _parse():
    ap = _parser()
    args, unknown = ap.parse_known_args()
    if '--seconds' in unknown:
        ap.error('--seconds is an option of --simulator (the rig run takes --duration S)')
    if unknown:
        ap.error('unrecognized arguments: %s' % ' '.join(unknown))
    if not args.check_options and not (args.rig_dir and args.probes and args.shots):
        ap.error('--rig-dir, --probes and --shots are needed (scripts/rig/view.sh gives them)')
    return args


def _status_code(status):
    """The job's exit code for the program's end status ('exit N' or 'signal N')."""
    kind, _, number = status.partition(' ')
    return 128 + int(number) if kind == 'signal' else int(number)


class _Stop:
    """Ctrl-C (SIGINT) or SIGTERM asks the job to stop in order; a second one stops it
    at once."""

    def __init__(self):
        self.asked = None
        for sig in (signal.SIGINT, signal.SIGTERM):
            signal.signal(sig, self._on_signal)

    def _on_signal(self, signum, frame):
        if self.asked is not None:
            raise KeyboardInterrupt
        self.asked = signal.Signals(signum).name


def main():
    args = _parse()
    if args.check_options:
        return 0
    stop = _Stop()
    duration = args.duration
    if duration is None:
        duration = float('inf') if sys.stdin.isatty() else 60.0
    os.makedirs(args.shots, exist_ok=True)
    ns = argparse.Namespace(rig_dir=args.rig_dir, probes=args.probes, hmiapp=args.hmiapp,
                            work=os.path.join(args.shots, 'run'))
    t = rig.Test('view', ns)
    limit = 86400 if duration == float('inf') else int(duration) + 120 + SHUTDOWN_WAIT
    g = None
    board = None
    failure = None   # (exit code, what failed) when the job fails
    try:
        g = t.boot(product_id=args.product_id, kernel_release_standin=not args.no_standin,
                   hard_limit=limit, display='gtk' if args.window else None, name='vm')
        print('rig: booted in %.1f s; run folder %s' % (g.machine.boot_seconds, g.run_dir))
        if args.ioboard:
            # In its own session: a Ctrl-C on the terminal reaches the job only, which
            # stops the board after the program.
            board = subprocess.Popen([args.ioboard, '--socket', g.serial_path],
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        app = None
        if stop.asked:
            print('rig: stopped (%s) before hmiapp was started' % stop.asked)
        elif args.hmiapp:
            calib = '/app/data/config/pointercal' if args.uncalibrated else rig.DEFAULT_POINTERCAL
            app = g.start_hmiapp(env=dict(args.env), watchdog=args.watchdog, calibfile=calib)
            print('rig: hmiapp started')
        else:
            print('rig: no hmiapp given; showing the bare rig')
        shown, last, n, events = 0, None, 0, 0
        end = time.monotonic() + duration

        def show_output():
            nonlocal shown
            out = app.log() if app else ''
            if len(out) > shown:
                sys.stdout.write(out[shown:])
                sys.stdout.flush()
                shown = len(out)

        while True:
            show_output()
            path = g.screenshot('latest')
            with open(path, 'rb') as f:
                data = f.read()
            if data != last:
                n += 1
                shutil.copy(path, os.path.join(args.shots, 'shot-%04d.png' % n))
                shutil.copy(path, os.path.join(args.shots, 'latest.png'))
                last = data
            while events < len(g.machine.events):
                if g.machine.events[events]['event'] == 'WATCHDOG':
                    print("rig: the watchdog fired (qemu's watchdog action is none: the VM runs on)")
                events += 1
            if app and app.status() is not None:
                show_output()
                status = app.status()
                print('rig: hmiapp ended: %s' % status)
                if status != 'exit 0':
                    failure = (_status_code(status), 'hmiapp ended by itself with %s' % status)
                break
            if not g.machine.alive():
                failure = (1, 'the VM ended')
                break
            if stop.asked:
                print('\nrig: stopped (%s)' % stop.asked)
                break
            if time.monotonic() >= end:
                break
            time.sleep(args.interval)
        if app and app.status() is None and g.machine.alive():
            app.signal('TERM')
            try:
                status = app.wait(SHUTDOWN_WAIT)
            except rig.TestFailure:
                status = None
            show_output()
            if status is None:
                failure = (1, 'hmiapp did not end within %d s of SIGTERM' % SHUTDOWN_WAIT)
            else:
                print('rig: hmiapp after SIGTERM: %s' % status)
                if status != 'exit 0':
                    failure = (_status_code(status), 'hmiapp ended with %s after SIGTERM' % status)
        print('rig: %d screenshots in %s' % (n, args.shots))
    except KeyboardInterrupt:
        failure = (130, 'stopped at once by a second %s' % (stop.asked or 'SIGINT'))
    except (rig.TestFailure, rig.RigError) as e:
        failure = (1, str(e))
    finally:
        if board:
            board.terminate()
            board.wait()
        if g:
            if g.machine.alive():
                g.machine.finish('VIEW END')
            g.machine.stop()
            shutil.copy(g.machine.console_path, os.path.join(args.shots, 'console.log'))
    if failure:
        print('rig: the job failed: %s' % failure[1])
        return failure[0]
    return 0


if __name__ == '__main__':
    sys.exit(main())
