'''udisks2 for the host rehearsal: a python-dbusmock template on the
rehearsal's private system bus. It has a block device object with the
Filesystem interface for each partition it is given; Mount and Unmount go
through the stand-in kernel (stand_in_mount), as udisks2 goes through the
real one. Parameters: "helper" (the stand_in_mount program) and "mounts"
(block name to the folder it mounts at, as udisks2 names them after the
volume's label).
'''

import dbus
import dbusmock

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True

FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({'Version': '2.9.4'}, signature='sv'))
    helper = parameters['helper']
    for block, folder in parameters['mounts'].items():
        path = '/org/freedesktop/UDisks2/block_devices/' + block
        mock.AddObject(path, FILESYSTEM, {'MountPoints': dbus.Array([], signature='ay')}, [
            ('Mount', 'a{sv}', 's',
             'import subprocess\n'
             'r = subprocess.run([%r, "mount", %r, %r], capture_output=True, text=True)\n'
             'if r.returncode:\n'
             '    raise dbus.exceptions.DBusException(r.stderr.strip(), name="org.freedesktop.UDisks2.Error.Failed")\n'
             'ret = r.stdout.strip()\n' % (helper, block, folder)),
            ('Unmount', 'a{sv}', '',
             'import subprocess\n'
             'r = subprocess.run([%r, "unmount", %r], capture_output=True, text=True)\n'
             'if r.returncode:\n'
             '    raise dbus.exceptions.DBusException(r.stderr.strip(), name="org.freedesktop.UDisks2.Error.NotMounted")\n'
             % (helper, folder)),
        ])
