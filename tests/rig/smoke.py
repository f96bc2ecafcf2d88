#!/usr/bin/env python3
"""Smoke suite of the terminal test rig: every device of the terminal is present in
the guest and works through its real kernel driver, checked with the rig's probe
programs (no hmiapp needed)."""

import time

import rig


def case_fb(t):
    """Three panned RGB565 screens on cirrusfb; the screenshot shows the panned one."""
    g = t.boot(product_id=256)
    fb = g.probe('rig-fb')
    info = g.check('%s info' % fb)
    for field in ('xres 800 ', 'yres 480 ', 'yres_virtual 1440 ', 'bpp 16 '):
        t.check(field in info + ' ', 'frame buffer mode: %r not in %r' % (field, info))
    red, green, blue, white = 0xF800, 0x07E0, 0x001F, 0xFFFF
    g.check('%s fill 0 %d && %s fill 1 %d && %s fill 1 %d 100 50 200 100 && %s fill 2 %d'
            % (fb, red, fb, green, fb, white, fb, blue))
    g.check('%s fill 2 %d 799 479 1 1' % (fb, white))

    def shows(buf, expect, name):
        out = g.check('%s pan %d' % (fb, buf))
        t.equal(out.strip(), 'yoffset %d' % (buf * 480), 'pan to buffer %d' % buf)
        img = g.screen(name)
        t.equal((img.width, img.height), (800, 480), 'screenshot size')
        for (x, y), colour in expect.items():
            t.equal(img.pixel(x, y), rig.rgb565(colour),
                    'buffer %d pixel %d,%d' % (buf, x, y))

    shows(1, {(0, 0): green, (99, 49): green, (100, 50): white, (299, 149): white,
              (300, 150): green, (799, 479): green}, 'buffer1')
    shows(2, {(0, 0): blue, (400, 240): blue, (798, 479): blue, (799, 479): white}, 'buffer2')
    shows(0, {(0, 0): red, (799, 479): red}, 'buffer0')
    # The rig's frame buffer has no vertical-sync wait: the program must cope.
    rc, out = g.run('%s vsync' % fb)
    t.check(rc != 0 and 'ENOTTY' in out, 'FBIO_WAITFORVSYNC answers ENOTTY: %r' % out)


def case_can(t):
    """Frames cross between the test's controller and can0/can1, set up through
    libsocketcan at 250000 bit/s on real SJA1000 controllers."""
    g = t.boot()
    can = g.probe('rig-can')
    for port in ('can0', 'can1'):
        out = g.check('%s setup %s 250000' % (can, port))
        t.check('bitrate 250000 ' in out and 'state ERROR-ACTIVE' in out,
                '%s after libsocketcan set-up: %r' % (port, out))
        details = g.check('ip -details link show %s' % port)
        t.check('sja1000' in details and 'bitrate 250000' in details, details)
    rx = g.spawn([can, 'recv', 'can0', '3', '20000'], name='recv0')
    rx.wait_log('listening', 20)
    g.can_send(0x123, b'\xde\xad\xbe\xef')
    g.can_send(0x18FF0102, b'\x01\x02\x03\x04\x05\x06\x07\x08')
    g.can_send(0x7FF, remote=True)
    t.equal(rx.wait(20), 'exit 0', 'can0 received three frames')
    t.equal(rx.log().split()[1:], ['123#DEADBEEF', '18FF0102#0102030405060708', '7FF#R'],
            'frames on can0')
    g.can_peer_bitrate(125000)
    t.check('bitrate 125000' in g.check('ip -details link show can2'), 'can2 at 125000 bit/s')
    g.can_peer_bitrate(250000)
    before = len(g.can_frames())
    sent_after = g.guest_time()
    g.check('%s send can1 456#CAFE 1ABCDEF0#' % can)
    got = g.can_recv(since=before, count=2, timeout=20)
    t.check(sent_after <= got[0][0] <= g.guest_time(), 'reception time on the guest clock')
    t.equal([(f[1], f[2], f[3]) for f in got],
            [(0x456, b'\xca\xfe', False), (0x1ABCDEF0, b'', True)], 'frames from can1 on can2')


def case_watchdog(t):
    """i6300esb: the device takes a time-out and keep-alives; after the magic close it
    stays quiet, a missed refresh fires it (qemu's WATCHDOG event)."""
    g = t.boot()
    wdt = g.probe('rig-wdt')
    out = g.check('%s 2 3 300 close' % wdt)
    t.check('timeout 2' in out and out.count('keepalive ok') == 3 and 'magic close' in out, out)
    time.sleep(6)
    t.check(not g.watchdog_fired(), 'watchdog fired after a magic close')
    out = g.check('%s 1 2 200 stay' % wdt)
    t.check('timeout 1' in out, out)
    left = time.monotonic()
    t.check(g.watchdog_fired(timeout=20), 'missed refresh did not fire the watchdog')
    print('watchdog fired %.1f s after the last refresh' % (time.monotonic() - left))
    t.check(g.machine.alive(), 'VM alive after the watchdog (action none)')


def case_serial(t):
    """/dev/ttySP2 reaches the host socket of COM2, both ways, all byte values."""
    g = t.boot()
    host_bytes = bytes([0x00, 0x55, 0xAA, 0xFF, 0x0D, 0x0A, 0x11, 0x13]) + b'ping-host'
    reply = bytes(range(256))
    sock = g.serial()
    p = g.spawn([g.probe('rig-serial'), '/dev/ttySP2', '115200', str(len(host_bytes)), '20000',
                 reply.hex()], name='serial')
    p.wait_log('open', 20)
    sock.sendall(host_bytes)
    got = b''
    deadline = time.monotonic() + 20
    while len(got) < len(reply) and time.monotonic() < deadline:
        got += sock.recv(4096)
    t.equal(p.wait(20), 'exit 0', 'serial probe result (%s)' % p.log())
    t.check('received ' + host_bytes.hex() in p.log(), 'guest got %r' % p.log())
    t.equal(got, reply, 'bytes from the guest')
    sock.close()


def case_touch(t):
    """A touch injected on the tablet reaches tslib, calibrated onto the screen."""
    g = t.boot(product_id=256)
    p = g.spawn([g.probe('rig-ts'), '4', '20000'], name='ts',
                env={'TSLIB_TSDEVICE': rig.TOUCH_DEVICE, 'TSLIB_CONFFILE': '/etc/ts.conf',
                     'TSLIB_CALIBFILE': rig.DEFAULT_POINTERCAL})
    p.wait_log('ready', 30)
    g.touch(123, 45)
    time.sleep(0.3)
    g.touch(799, 479)
    t.equal(p.wait(30), 'exit 0', 'four tslib samples (%s)' % p.log())
    samples = [line.split() for line in p.log().splitlines() if line[:1].isdigit()]
    # tslib's release sample carries pressure 0 (its position is not the touch's).
    t.equal([s if s[2] != '0' else s[2] for s in samples],
            [['123', '45', '255'], '0', ['799', '479', '255'], '0'], 'tslib samples')


def case_keys(t):
    """The five key GPIOs export by their own numbers on the simulated chip; a key
    press drives its line to 0."""
    g = t.boot()
    t.equal(g.check('cat /sys/class/gpio/gpiochip0/base /sys/class/gpio/gpiochip0/ngpio').split(),
            ['0', '1024'], 'gpio chip base and size')
    gpios = [rig.KEY_GPIOS[i] for i in range(1, 6)]
    g.check('for n in %s; do echo $n > /sys/class/gpio/export && echo in > '
            '/sys/class/gpio/gpio$n/direction; done' % ' '.join(map(str, gpios)))

    def values():
        return g.check('cat %s' % ' '.join('/sys/class/gpio/gpio%d/value' % n
                                           for n in gpios)).split()

    t.equal(values(), ['1'] * 5, 'keys released')
    g.key(1, True)
    t.equal(values(), ['0', '1', '1', '1', '1'], 'key 1 (gpio68) pressed')
    g.key(5, True)
    t.equal(values(), ['0', '1', '1', '1', '0'], 'keys 1 and 5 (gpio70) pressed')
    g.key(1, False)
    g.key(5, False)
    g.key(4, True)
    t.equal(values(), ['1', '1', '1', '0', '1'], 'key 4 (gpio99) pressed')


def case_leds(t):
    """The three LEDs behave as sysfs attributes and every write is logged in order
    with its time, repeated values included."""
    g = t.boot()
    for led in rig.LEDS:
        t.equal(g.check('cat /sys/class/leds/%s/max_brightness /sys/class/leds/%s/brightness'
                        % (led, led)).split(), ['255', '0'], led)
    lcd = '/sys/class/leds/lcdled-pwm/brightness'
    start = g.guest_time()
    g.check('echo 255 > %s; usleep 20000; echo 100 > %s; echo 100 > %s; printf 0 > %s'
            % (lcd, lcd, lcd, lcd))
    g.wait_for(lambda: len(g.led_log('lcdled-pwm')) >= 4, 10, 'four LED writes logged')
    log = g.led_log('lcdled-pwm')
    t.equal([v for _, v in log], [255, 100, 100, 0], 'logged writes')
    t.check(all(a[0] <= b[0] for a, b in zip(log, log[1:])), 'time stamps in order')
    t.check(start <= log[0][0] <= g.guest_time(), 'time stamps on the guest clock')
    t.check(log[1][0] - log[0][0] >= 0.015, 'the 20 ms pause shows in the time stamps')
    # A sysfs attribute is replaced by each write: "0" over "127" reads 0, not 027.
    buzzer = '/sys/class/leds/buzzer-pwm/brightness'
    t.equal(g.check('printf 127 > %s; printf 0 > %s; cat %s' % (buzzer, buzzer, buzzer)).strip(),
            '0', 'buzzer after 127 then 0')
    t.equal(g.check('echo 300 > /sys/class/leds/keyled-pwm/brightness; '
                    'cat /sys/class/leds/keyled-pwm/brightness').strip(), '255',
            'keyled clamps to max_brightness')
    g.wait_for(lambda: len(g.led_log('buzzer-pwm')) >= 2, 10, 'buzzer writes logged')
    t.equal([v for _, v in g.led_log('buzzer-pwm')], [127, 0], 'buzzer writes')


def case_identity(t):
    """The files of the terminal's system image, the kernel release stand-in, and the
    keypad variant's screen."""
    g = t.boot(product_id=0, serial=0x00ABCDEF, user1=7, user2=0xFFFFFFFF,
               rootfs_version='100', bootloader='version=u-boot_3\nother=1')
    raw = g.read_file('/sys/uid/otp/id.bin')
    t.equal(raw, bytes.fromhex('efcdab00' '00000000' '07000000' 'ffffffff'), 'id.bin')
    t.equal(g.read_file('/etc/VERSION'), b'100\n', '/etc/VERSION')
    t.equal(g.check('/usr/sbin/fw_printenv -n version'), 'u-boot_3\n', 'fw_printenv')
    g.check('touch /app/x /app/data/config/y /media/z && mkdir -p /app/event /media/usb')
    g.write_file('/app/bin/file.bin', bytes(range(256)) * 64)
    t.equal(g.read_file('/app/bin/file.bin'), bytes(range(256)) * 64, 'file round trip')
    t.check(g.read_file('/app/missing') is None, 'missing file reads as None')
    stock = g.check('uname -r').strip()
    t.check(stock.endswith('-amd64'), 'stock release %r' % stock)
    standin = g.check('LD_PRELOAD=%s uname -r' % g.probe('librig_uname.so')).strip()
    t.equal(standin, stock.rsplit('-', 1)[0] + '-101', 'stand-in release')
    t.equal(g.check('RIG_KERNEL_RELEASE=3.0 LD_PRELOAD=%s uname -r'
                    % g.probe('librig_uname.so')).strip(), '3.0', 'chosen release')
    info = g.check('%s info' % g.probe('rig-fb'))
    t.check('xres 320 yres 240 ' in info and 'yres_virtual 720 ' in info, info)
    t.equal(g.read_file('/etc/ts.conf'), b'module_raw input\nmodule linear\n', '/etc/ts.conf')
    # Only the folders the rig shares are visible from the host, read-only.
    g.check('test -x %s && test ! -e /host/root && test ! -e /host/var' % g.probe('rig-fb'))
    rc, _ = g.run('touch %s/x' % g.host_path(rig.PROJECT_DIR))
    t.check(rc != 0, 'host project folder is read-only in the guest')
    for dev in ('/dev/fb0', '/dev/watchdog', '/dev/ttySP2', '/dev/input/touchscreen0'):
        g.check('test -c %s' % dev)
    t.equal(g.check('ls /sys/class/net | grep can').split(), ['can0', 'can1', 'can2'],
            'CAN interfaces')
    # A process sees its signals and its exit status.
    p = g.spawn(['/bin/sh', '-c', 'trap "echo got-usr1" USR1; echo up; '
                 'while :; do sleep 0.1; done'], name='sig')
    p.wait_log('up', 20)
    p.signal('USR1')
    p.wait_log('got-usr1', 20)
    p.signal('KILL')
    t.equal(p.wait(20), 'signal 9', 'status after SIGKILL')


CASES = {
    'fb': case_fb,
    'can': case_can,
    'watchdog': case_watchdog,
    'serial': case_serial,
    'touch': case_touch,
    'keys': case_keys,
    'leds': case_leds,
    'identity': case_identity,
}

if __name__ == '__main__':
    rig.main(CASES)
