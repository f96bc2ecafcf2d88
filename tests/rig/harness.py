#!/usr/bin/env python3
"""The rig harness with the real terminal program: start_hmiapp runs hmiapp from
/app/bin with its output on a pseudo terminal, the kernel-release stand-in reaches
it (and stays out when not wanted), and signals and the exit status come through."""

import rig


def case_hmiapp(t):
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    out = app.log()
    t.check('Kernel Version: 101\n' in out and 'Hardware: PelmarB\n' in out,
            'banner with the stand-in: %r' % out)
    t.check(app.status() is None, 'hmiapp still running (%s)' % app.status())
    t.equal(g.check('cat /proc/%d/cmdline' % app.pid).split('\0')[0], '/app/bin/hmiapp',
            'started as /app/bin/hmiapp')
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')
    t.check('Shutdown...' in app.log(), 'shutdown line in %r' % app.log()[-500:])

    stock = g.start_hmiapp(kernel_release_standin=False, name='stock')
    stock.wait_log('RootFS Version: 100', 60)
    t.check('Kernel Version: 0\n' in stock.log(), 'banner without the stand-in: %r' % stock.log())
    stock.signal('TERM')
    t.equal(stock.wait(60), 'exit 0', 'exit status after SIGTERM')


if __name__ == '__main__':
    rig.main({'hmiapp': case_hmiapp})
