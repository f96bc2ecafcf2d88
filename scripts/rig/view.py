#!/usr/bin/env python3
"""Boots the test rig with the terminal program and shows its screen: screenshots
into a folder (a new one whenever the screen changes) and, with --window, qemu's
window (touch with the mouse). The program's output is printed as it comes.
Normally started through scripts/rig/view.sh, which builds what it needs."""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'tests', 'rig'))
import rig  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--rig-dir', required=True)
    ap.add_argument('--probes', required=True)
    ap.add_argument('--hmiapp', help='the terminal program (default: boot without it)')
    ap.add_argument('--shots', required=True, help='folder for the screenshots')
    ap.add_argument('--interval', type=float, default=1.0, help='seconds between screenshots')
    ap.add_argument('--duration', type=float,
                    help='seconds to run (default: until Ctrl-C on a terminal, else 60)')
    ap.add_argument('--product-id', type=lambda v: int(v, 0), default=256)
    ap.add_argument('--no-standin', action='store_true',
                    help='stock kernel release (the program shows its warning screen)')
    ap.add_argument('--uncalibrated', action='store_true',
                    help='no TSLIB_CALIBFILE file: the touch calibration screen comes first')
    ap.add_argument('--watchdog', action='store_true', help='leave the watchdog on')
    ap.add_argument('--env', action='append', default=[], help='NAME=VALUE for the program')
    ap.add_argument('--ioboard', help='fake I/O board program (run with --socket PATH)')
    ap.add_argument('--window', action='store_true', help="show qemu's window")
    ap.add_argument('--headless', action='store_true', help='no window (view.sh)')
    args = ap.parse_args()

    duration = args.duration
    if duration is None:
        duration = float('inf') if sys.stdin.isatty() else 60.0
    os.makedirs(args.shots, exist_ok=True)
    ns = argparse.Namespace(rig_dir=args.rig_dir, probes=args.probes, hmiapp=args.hmiapp,
                            work=os.path.join(args.shots, 'run'))
    t = rig.Test('view', ns)
    limit = 86400 if duration == float('inf') else int(duration) + 120
    g = None
    board = None
    try:
        g = t.boot(product_id=args.product_id, kernel_release_standin=not args.no_standin,
                   hard_limit=limit, display='gtk' if args.window else None, name='vm')
        print('rig: booted in %.1f s; run folder %s' % (g.machine.boot_seconds, g.run_dir))
        if args.ioboard:
            import subprocess
            board = subprocess.Popen([args.ioboard, '--socket', g.serial_path],
                                     stdin=subprocess.DEVNULL)
        app = None
        if args.hmiapp:
            env = dict(e.split('=', 1) for e in args.env)
            calib = '/app/data/config/pointercal' if args.uncalibrated else rig.DEFAULT_POINTERCAL
            app = g.start_hmiapp(env=env, watchdog=args.watchdog, calibfile=calib)
            print('rig: hmiapp started')
        else:
            print('rig: no hmiapp given; showing the bare rig')
        shown, last, n = 0, None, 0
        end = time.monotonic() + duration
        while time.monotonic() < end:
            if app:
                out = app.log()
                if len(out) > shown:
                    sys.stdout.write(out[shown:])
                    sys.stdout.flush()
                    shown = len(out)
            path = g.screenshot('latest')
            with open(path, 'rb') as f:
                data = f.read()
            if data != last:
                n += 1
                shutil.copy(path, os.path.join(args.shots, 'shot-%04d.png' % n))
                shutil.copy(path, os.path.join(args.shots, 'latest.png'))
                last = data
            if app and app.status() is not None:
                print('rig: hmiapp ended: %s' % app.status())
                break
            if not g.machine.alive():
                print('rig: the VM ended')
                break
            time.sleep(args.interval)
        if app and app.status() is None and g.machine.alive():
            app.signal('TERM')
            try:
                print('rig: hmiapp after SIGTERM: %s' % app.wait(20))
            except rig.TestFailure as e:
                print('rig: %s' % e)
            sys.stdout.write(app.log()[shown:])
        print('rig: %d screenshots in %s' % (n, args.shots))
    except KeyboardInterrupt:
        print('\nrig: stopped')
    except (rig.TestFailure, rig.RigError) as e:
        print('rig: %s' % e)
        return 1
    finally:
        if board:
            board.terminate()
            board.wait()
        if g:
            if g.machine.alive():
                g.machine.finish('VIEW END')
            g.machine.stop()
            shutil.copy(g.machine.console_path, os.path.join(args.shots, 'console.log'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
