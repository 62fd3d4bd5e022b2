#!/usr/bin/python3
'''The host rehearsal: the kit's own host code path, as a user runs it on a
Linux computer, over a stand-in kernel surface.

In a private mount namespace it lays out a sysfs tree as the kernel's for
a KL570 player (a virtual player: its SCSI commands reach it through the
stand-in kernel, platform/host/stand_in_kernel.h) and a plain USB stick,
its own /dev with their nodes, tmpfs file systems standing for their
partitions mounted under /media, and a private system bus with a udisks2
stand-in (python-dbusmock). Then it runs what README's "Real hardware"
section tells a user to run: kl570 usb list, player detect, player
download, fw probe, Pendrel's update with and without re-partitioning, and
checks what a user would: the songs on the player, the new FAT with
fsck.fat, the player mounted again under its letter, the rights message for
a user without the capability, no format that reports success over a
broken file system when the player goes away or the kernel refuses at any
step, and no download that reports success, or leaves its list file naming
a song that is not there, when the player is pulled out in its middle.

Run by CTest as root; where something it needs is missing (root, a
private mount namespace, tmpfs and overlayfs in it, /dev/fuse, dbus-daemon,
python-dbusmock, jsonschema, dosfstools, setpriv) it says which and exits
77 (CTest counts the test as skipped, with the message).

Another script may use the fixture: enter_private_namespace(__file__)
first, then Rehearsal(build, source), make_devices(), lay_out_kernel() and
start_udisks2(), kit_env() for the kit's environment, and close() at the
end.
'''

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print('host rehearsal skipped: ' + why)
    sys.exit(SKIP)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print('ok: ' + what)


def run(args, env=None, expect=0, input_text=None):
    r = subprocess.run(args, env=env, capture_output=True, text=True, input=input_text, timeout=600)
    if expect is not None and r.returncode != expect:
        raise Failure('%s exited %d (expected %d)\n--- stdout\n%s\n--- stderr\n%s' %
                      (' '.join(args), r.returncode, expect, r.stdout, r.stderr))
    return r


def sh(*args):
    subprocess.run(args, check=True)


def write(path, text, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text + '\n')
    if mode is not None:
        os.chmod(path, mode)


def mount_types(folder):
    '''The file system types mounted at a folder, the lowest first.'''
    out = []
    with open('/proc/self/mountinfo') as f:
        for line in f:
            fields = line.split()
            if fields[4] == folder:
                out.append(fields[fields.index('-') + 1])
    return out


def mounts():
    '''Mount point by source, of /proc/self/mountinfo.'''
    out = {}
    with open('/proc/self/mountinfo') as f:
        for line in f:
            fields = line.split()
            dash = fields.index('-')
            out.setdefault(fields[dash + 2], []).append(fields[4])
    return out


class Rehearsal:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        with open(os.path.join(source, 'tools/kl570/json/kl570-json.schema.json'), encoding='utf-8') as f:
            self.schemas = json.load(f)
        self.kl570 = os.path.join(build, 'tools/kl570/kl570')
        self.pendrel = os.path.join(build, 'updater/Pendrel')
        self.helper = os.path.join(build, 'platform/stand_in_mount')
        self.pull_out_fs = os.path.join(build, 'platform/pull_out_fs')
        self.work = tempfile.mkdtemp(prefix='kl570-rehearsal-')
        sh('mount', '-t', 'tmpfs', 'rehearsal', self.work)
        self.machine = os.path.join(self.work, 'machine')
        self.state = os.path.join(self.work, 'state')
        self.parts = os.path.join(self.state, 'parts')
        self.processes = []

    # --- the stand-in kernel surface -------------------------------------

    def simulated_env(self):
        env = dict(os.environ)
        env.update(KL570_MACHINE=self.machine, XDG_RUNTIME_DIR=os.path.join(self.work, 'sim-run'))
        return env

    def make_devices(self):
        sim = self.simulated_env()
        run([self.kl570, 'machine', 'init', self.machine, '--os', 'xp'], sim)
        run([self.kl570, 'vplayer', 'add', '--size', '64M', '--firmware', '1.0.0'], sim)
        show = json.loads(run([self.kl570, 'vplayer', 'show', '--json'], sim).stdout)
        player = show[0] if isinstance(show, list) else show
        self.player_folder = os.path.join(self.machine, 'devices', 'player0')
        data = [d for d in player['drives'] if d['type'] == 0][0]
        self.data_image = data['file']
        self.stick_image = os.path.join(self.work, 'stick.img')
        sh('mkfs.fat', '-C', '-n', 'STICK', self.stick_image, '32768')
        disc = os.path.join(self.work, 'disc')
        run([self.kl570, 'vcd', 'make-disc', disc, '--tracks', '2', '--seconds', '2,3'], sim)
        run([self.kl570, 'vcd', 'add', os.path.join(disc, 'disc.ini')], sim)
        self.cd_folder = os.path.join(self.machine, 'devices', 'cdrom0')

    def partition_table(self, image):
        with open(image, 'rb') as f:
            mbr = f.read(512)
        parts = []
        if mbr[510:512] == b'\x55\xaa':
            for i in range(4):
                e = mbr[446 + 16 * i:462 + 16 * i]
                start = int.from_bytes(e[8:12], 'little')
                size = int.from_bytes(e[12:16], 'little')
                if e[4] and size:
                    parts.append((i + 1, start, size))
        return parts

    def usb_disk(self, host, port, ids, scsi, block, minor, image, partitions):
        sys_ = '/sys'
        usb = os.path.join(sys_, 'devices/pci0000:00/0000:00:14.0/usb1', port)
        for name, value in ids.items():
            write(os.path.join(usb, name), value)
        hctl = '%d:0:0:0' % host
        dev = os.path.join(usb, port + ':1.0', 'host%d' % host, 'target%d:0:0' % host, hctl)
        write(os.path.join(dev, 'type'), '0')
        write(os.path.join(dev, 'vendor'), scsi[0].ljust(8))
        write(os.path.join(dev, 'model'), scsi[1].ljust(16))
        write(os.path.join(dev, 'rev'), scsi[2])
        write(os.path.join(sys_, 'class/scsi_host/host%d/proc_name' % host), 'usb-storage')
        os.makedirs(os.path.join(sys_, 'class/scsi_device', hctl), exist_ok=True)
        os.symlink(dev, os.path.join(sys_, 'class/scsi_device', hctl, 'device'))
        disk = os.path.join(dev, 'block', block)
        write(os.path.join(disk, 'removable'), '1')
        write(os.path.join(disk, 'size'), str(os.path.getsize(image) // 512))
        write(os.path.join(disk, 'dev'), '8:%d' % minor)
        os.makedirs(os.path.join(sys_, 'class/block'), exist_ok=True)
        os.symlink(disk, os.path.join(sys_, 'class/block', block))
        self.node(block)
        names = []
        for number, start, size in partitions:
            name = block + str(number)
            part = os.path.join(disk, name)
            write(os.path.join(part, 'partition'), str(number))
            write(os.path.join(part, 'start'), str(start))
            write(os.path.join(part, 'size'), str(size))
            write(os.path.join(part, 'dev'), '8:%d' % (minor + number))
            os.symlink(part, os.path.join(sys_, 'class/block', name))
            self.node(name)
            names.append(name)
        return names or [block]

    def cd_drive(self, host, block, minor):
        sys_ = '/sys'
        hctl = '%d:0:0:0' % host
        dev = os.path.join(sys_, 'devices/pci0000:00/0000:00:1f.2/ata3', 'host%d' % host, 'target%d:0:0' % host, hctl)
        write(os.path.join(dev, 'type'), '5')
        write(os.path.join(dev, 'vendor'), 'KL570SIM')
        write(os.path.join(dev, 'model'), 'CD-ROM'.ljust(16))
        write(os.path.join(dev, 'rev'), '1.00')
        write(os.path.join(sys_, 'class/scsi_host/host%d/proc_name' % host), 'ahci')
        os.makedirs(os.path.join(sys_, 'class/scsi_device', hctl), exist_ok=True)
        os.symlink(dev, os.path.join(sys_, 'class/scsi_device', hctl, 'device'))
        disk = os.path.join(dev, 'block', block)
        write(os.path.join(disk, 'removable'), '1')
        write(os.path.join(disk, 'size'), '0')
        write(os.path.join(disk, 'dev'), '11:%d' % minor)
        os.symlink(disk, os.path.join(sys_, 'class/block', block))
        self.node(block, 24)  # root:cdrom

    def node(self, name, group=6):
        path = '/dev/' + name
        write(path, '', 0o660)
        os.chown(path, 0, group)  # root:disk, as udev leaves a disk

    def lay_out_kernel(self):
        # Our own /dev with what processes need of the real one.
        realdev = os.path.join(self.work, 'realdev')
        os.makedirs(realdev)
        sh('mount', '--rbind', '/dev', realdev)
        sh('mount', '-t', 'tmpfs', '-o', 'mode=755', 'dev', '/dev')
        for name in ('null', 'zero', 'full', 'random', 'urandom', 'tty', 'fuse'):
            write('/dev/' + name, '')
            sh('mount', '--bind', os.path.join(realdev, name), '/dev/' + name)
        os.makedirs('/dev/pts')
        sh('mount', '--rbind', os.path.join(realdev, 'pts'), '/dev/pts')
        os.makedirs('/dev/shm')
        sh('mount', '-t', 'tmpfs', 'shm', '/dev/shm')
        for name, target in (('fd', '/proc/self/fd'), ('stdin', '/proc/self/fd/0'), ('stdout', '/proc/self/fd/1'),
                             ('stderr', '/proc/self/fd/2'), ('ptmx', 'pts/ptmx')):
            os.symlink(target, '/dev/' + name)
        sh('mount', '-t', 'tmpfs', 'sysfs', '/sys')
        sh('mount', '-t', 'tmpfs', 'media', '/media')

        self.player_blocks = self.usb_disk(
            6, '1-1', {'idVendor': '4e58', 'idProduct': '0570', 'manufacturer': 'ORNEX',
                       'product': 'KL570 Multimedia Player', 'serial': 'KL570000001'},
            ('ORNEX', 'KL570', '1.00'), 'sdb', 16, self.data_image, self.partition_table(self.data_image))
        self.stick_blocks = self.usb_disk(
            7, '1-2', {'idVendor': '0781', 'idProduct': '5567', 'manufacturer': 'Generic',
                       'product': 'USB Flash Disk', 'serial': 'STICK0001'},
            ('Generic', 'Flash Disk', '1.00'), 'sdc', 32, self.stick_image, [])
        self.cd_drive(8, 'sr0', 0)

        # Each partition's file system is a tmpfs of its own (of the
        # partition's size), mounted where a desktop mounts it as an overlay
        # whose source is the partition, as the mount table shows a disk's.
        self.mount_at = {self.player_blocks[0]: '/media/root/KL570', self.stick_blocks[0]: '/media/root/STICK'}
        sizes = {self.player_blocks[0]: self.partition_table(self.data_image)[0][2] * 512,
                 self.stick_blocks[0]: os.path.getsize(self.stick_image)}
        for block, folder in self.mount_at.items():
            self.mount_partition(block, folder, sizes[block])

        self.kernel = os.path.join(self.state, 'kernel.ini')
        self.command_log = os.path.join(self.state, 'commands.log')
        self.kernel_sections = {
            'Kernel': {'Sysfs': '/sys', 'Dev': '/dev', 'Partitions': self.parts, 'RawIo': 'capability',
                       'CommandLog': self.command_log},
            'Faults': {},
            'Device sdb': {'Player': self.player_folder},
            'Device sdc': {'Image': self.stick_image, 'Vendor': 'Generic', 'Product': 'Flash Disk'},
            'Device sr0': {'CdDrive': self.cd_folder}}
        self.write_kernel()

    def write_kernel(self):
        '''The stand-in kernel's description: each program reads it as it
        starts, so a change reaches the next command.'''
        lines = []
        for section, values in self.kernel_sections.items():
            lines.append('[%s]' % section)
            lines += ['%s=%s' % item for item in values.items()]
        write(self.kernel, '\n'.join(lines))

    def faults(self, **faults):
        '''The stand-in kernel's refusals from the next command on (none: no
        refusal).'''
        self.kernel_sections['Faults'] = faults
        self.write_kernel()

    def mount_partition(self, block, folder, size):
        backing = os.path.join(self.parts, block)
        os.makedirs(backing)
        sh('mount', '-t', 'tmpfs', '-o', 'size=%d' % size, 'kl570-partition', backing)
        for layer in ('lower', 'upper', 'work'):
            os.makedirs(os.path.join(backing, layer))
        os.makedirs(folder)
        sh('mount', '-t', 'overlay', '-o', 'lowerdir={0}/lower,upperdir={0}/upper,workdir={0}/work'.format(backing),
           '/dev/' + block, folder)

    def start_udisks2(self):
        conf = os.path.join(self.state, 'bus.conf')
        socket = os.path.join(self.state, 'system_bus_socket')
        write(conf, '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>''' % socket)
        bus = subprocess.Popen(['dbus-daemon', '--config-file=' + conf, '--nofork', '--print-address=1'],
                               stdout=subprocess.PIPE, text=True)
        self.processes.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        self.start_udisks2_service()

    def start_udisks2_service(self):
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus_address, KL570_HOST_KERNEL=self.kernel)
        parameters = json.dumps({'helper': self.helper, 'mounts': self.mount_at})
        template = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'udisks2_stand_in.py')
        self.udisks2 = subprocess.Popen(['/usr/bin/python3', '-m', 'dbusmock', '--template', template,
                                         '--parameters', parameters], env=env, stdout=subprocess.DEVNULL)
        self.processes.append(self.udisks2)
        for _ in range(200):
            r = subprocess.run(['dbus-send', '--bus=' + self.bus_address, '--print-reply',
                                '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
                                'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.UDisks2'],
                               capture_output=True, text=True)
            if 'boolean true' in r.stdout:
                return
            time.sleep(0.05)
        raise Failure('the udisks2 stand-in did not come up')

    def stop_udisks2_service(self):
        self.udisks2.terminate()
        self.udisks2.wait()

    def kit_env(self):
        home = os.path.join(self.work, 'home')
        env = {k: v for k, v in os.environ.items() if k != 'KL570_MACHINE'}
        env.update(XDG_DATA_HOME=os.path.join(home, 'data'), XDG_CONFIG_HOME=os.path.join(home, 'config'),
                   XDG_RUNTIME_DIR=os.path.join(home, 'run'), KL570_HOST_KERNEL=self.kernel,
                   DBUS_SYSTEM_BUS_ADDRESS=self.bus_address)
        for d in ('data', 'config', 'run'):
            os.makedirs(os.path.join(home, d), exist_ok=True)
        return env

    # --- what a user does ------------------------------------------------

    def json_of(self, command, args, env):
        '''kl570 COMMAND ARGS --json, parsed and held to its schema: what
        this computer adds (a device behind a letter) is part of it.'''
        out = run([self.kl570] + command.split() + args + ['--json'], env).stdout
        value = json.loads(out)
        schema = dict(self.schemas['commands'][command], **{'$defs': self.schemas['$defs']})
        import jsonschema  # what_is_missing() looked for it
        errors = [e.message for e in jsonschema.Draft202012Validator(schema).iter_errors(value)]
        check(not errors, 'kl570 %s --json as its schema has it%s' % (command, ': ' + '; '.join(errors) if errors else ''))
        return value

    def kit_folders(self):
        '''Where the kit runs from: the folder of kit.ini, each program's
        and that of the read-only files the program folders link to.'''
        folders = {self.build, os.path.dirname(self.kl570)}
        with open(os.path.join(self.build, 'kit.ini')) as f:
            for line in f:
                key, _, value = line.strip().partition('=')
                if key == 'Binary' and value:
                    folders.add(os.path.dirname(value))
                elif key == 'Source' and value:
                    folders.add(value)
        return folders

    def check_nothing_beside_the_kit(self, env):
        '''What the programs write (the library, the player database, the
        registry, the drive letters they remember) is in the user's data
        folder; nothing of it beside the programs or their files.'''
        data = os.path.join(env['XDG_DATA_HOME'], 'kl570')
        virelo = os.path.join(data, 'drive_c/Program Files/Virelo')
        check(os.path.exists(os.path.join(virelo, 'DATA/VIRELO.LST')), 'the library lives in the user\'s data folder')
        check(os.path.isdir(os.path.join(data, 'registry')) and os.listdir(os.path.join(data, 'registry')),
              'so does the registry with the letters it remembers')
        written = ('DATA', 'VIRELO.LST', 'PLAYERINFO', 'registry', 'drive_c')
        strays = [os.path.join(folder, name) for folder in self.kit_folders() for name in written
                  if os.path.lexists(os.path.join(folder, name))]
        check(not strays, 'nothing is written beside the programs or their files%s' %
              (': ' + ', '.join(strays) if strays else ''))

    def player_partition_image(self):
        '''The player's data partition cut out of its image, for fsck.fat.'''
        number, start, size = self.partition_table(self.data_image)[0]
        out = os.path.join(self.work, 'partition.img')
        with open(self.data_image, 'rb') as f, open(out, 'wb') as o:
            f.seek(start * 512)
            o.write(f.read(size * 512))
        return out

    def player_mounted(self):
        return '/media/root/KL570' in mounts().get('/dev/' + self.player_blocks[0], [])

    def chain(self):
        env = self.kit_env()
        kl = self.kl570
        shown = run([kl, 'machine', 'show'], env).stdout
        print(shown)
        drives = {d['letter']: d for d in self.json_of('machine show', [], env)['drives']}
        check(drives['F'].get('device') == '/dev/sr0' and drives['F']['folder'] == '',
              'machine show --json names the device behind F:')
        check('D:  removable /media/root/KL570  /dev/sdb1' in shown, 'the player\'s partition has D:')
        check('E:  removable /media/root/STICK  /dev/sdc' in shown, 'the stick without a partition table has E:')
        check('F:  cdrom     /dev/sr0  (not mounted)' in shown, 'the CD drive has F: with nothing mounted')

        # The CD drive through Scalink's NT mode and the pass-through of F:.
        drives = run([kl, 'cd', 'drives'], env).stdout
        check('disc' in drives, 'cd drives finds the CD drive through Scalink with its disc')
        toc = self.json_of('cd toc', [], env)
        check(len(toc['tracks']) == 2, 'cd toc reads the disc\'s two tracks through F:\'s pass-through')

        records = self.json_of('usb list', [], env)
        check(len(records) == 2 and records[0]['driveNumber'] == 3 and records[0]['vendorId'] == 0x4E58,
              'usb.dll lists the player on D: and the stick')
        detect = self.json_of('player detect', [], env)
        check(detect.get('root') == 'D:\\', 'player detect finds the player')

        music = os.path.join(self.work, 'music')
        os.makedirs(music)
        for n, title in ((1, 'One'), (2, 'Two')):
            run([kl, 'make-mp3', os.path.join(music, '%d.mp3' % n), '--seconds', '1', '--title', title], env)
        run([kl, 'library', 'add', music], env)
        run([kl, 'player', 'download', '--all', '--yes'], env)
        songs = sorted(os.listdir('/media/root/KL570'))
        check(len([s for s in songs if s.lower().endswith('.mp3')]) == 2, 'player download --all fills the player')
        self.check_nothing_beside_the_kit(env)

        run([kl, 'fw', 'make-components', 'C:\\Program Files\\Pendrel', '--product', '1.1.0', '--component', '1.1.0'],
            env)
        probe = self.json_of('fw probe', [], env)
        check(probe['found'] and probe['driveLetter'] == 'D', 'fw probe reads the player through SG_IO')

        # A download without re-partitioning: the songs stay, SETTINGS.DAT goes.
        write('/media/root/KL570/SETTINGS.DAT', 'old settings')
        run([self.pendrel, '/unattended', '/log', 'C:\\update.log'], env)
        check(not os.path.exists('/media/root/KL570/SETTINGS.DAT'), 'the download removes SETTINGS.DAT')
        check(self.player_mounted() and os.path.exists('/media/root/KL570/' + songs[0]),
              'the player is mounted again with its songs')

        # Re-partition and format; the player's commands of a format are kept
        # to aim the faults below at each of its steps.
        open(self.command_log, 'w').close()
        run([self.pendrel, '/unattended', '/format', '/log', 'C:\\format.log'], env)
        with open(self.command_log) as f:
            self.format_commands = [line.split()[1:] for line in f if line.startswith('sdb ')]
        fsck = run(['fsck.fat', '-n', self.player_partition_image()], env, expect=None)
        check(fsck.returncode == 0, 'the new data partition passes fsck.fat -n')
        check(self.player_mounted(), 'the formatted player is mounted again')
        check('D:  removable /media/root/KL570  /dev/sdb1' in run([kl, 'machine', 'show'], env).stdout,
              'and keeps its letter')
        probe = json.loads(run([kl, 'fw', 'probe', '--json'], env).stdout)
        check(probe['currentVersion'] == '001.001.000', 'fw probe reads the new firmware')

        # Without the capability: the rights message, not "no player".
        no_rawio = ['setpriv', '--inh-caps=-sys_rawio,-sys_admin', '--bounding-set=-sys_rawio,-sys_admin']
        r = run(no_rawio + [self.pendrel, '/unattended'], env, expect=1)
        check('CAP_SYS_RAWIO' in r.stdout and 'No player was found' not in r.stdout,
              'Pendrel without the capability gives the rights message')
        r = run(no_rawio + [kl, 'fw', 'probe'], env, expect=1)
        check('CAP_SYS_RAWIO' in r.stderr, 'fw probe without the capability says why')

        # Without udisks2: mount(2) and umount(2).
        self.stop_udisks2_service()
        write('/media/root/KL570/SETTINGS.DAT', 'old settings')
        run([self.pendrel, '/unattended', '/log', 'C:\\update.log'], env)
        check(self.player_mounted() and not os.path.exists('/media/root/KL570/SETTINGS.DAT'),
              'without udisks2 the player is unmounted and mounted again by the kernel')
        self.start_udisks2_service()

    def fault_points(self):
        '''Where to pull the player out: at the first command of every kind
        after the search (each step of the update and the format starts with
        one: the lock's, the erase, the allocation, each drive's writes and
        reads, the partition table, the boot area, the FATs, the root
        folder), and in the middle of every long run of one kind.'''
        commands = self.format_commands
        # The search before the update ends with the media-information read
        # that finds the player; the update's own commands follow.
        first_write = next(i for i, c in enumerate(commands) if c[0] == 'c1')
        start = max(i for i in range(first_write) if commands[i] == ['c0', '02']) + 1
        points, seen = [], set()
        for i in range(start, len(commands)):
            if tuple(commands[i]) not in seen:
                seen.add(tuple(commands[i]))
                points.append(i)
        # The sector writes and reads of the format alternate: every 16th
        # command reaches each of its steps (boot record, FATs, root folder).
        points += range(start, len(commands), 16)
        return sorted(set(points))

    def pulled_out(self):
        '''The player goes away at each step of a format: Pendrel never
        reports success over a broken file system, and a format afterwards
        brings the player back.'''
        env = self.kit_env()
        sim = self.simulated_env()
        # A player that is gone is looked for 30 seconds of machine time
        # before the update ends: this computer's machine runs them faster.
        write(os.path.join(env['XDG_CONFIG_HOME'], 'kl570/machine.ini'), '[Machine]\r\nTimeScale=0.05\r')
        points = self.fault_points()
        if os.environ.get('KL570_REHEARSAL_FAULTS'):  # to aim at chosen commands: "165,200"
            points = [int(n) for n in os.environ['KL570_REHEARSAL_FAULTS'].split(',')]
        check(len(points) >= 1, 'the format\'s %d commands give %d places to pull the player out' %
              (len(self.format_commands), len(points)))
        for n in points:
            run([self.kl570, 'vplayer', 'set', 'vanish-after', str(n)], sim)
            r = run([self.pendrel, '/unattended', '/format'], env, expect=None)
            run([self.kl570, 'vplayer', 'set', 'vanish-after', 'off'], sim)
            run([self.kl570, 'vplayer', 'set', 'vanished', '0'], sim)
            what = 'pulled out at command %d (%s)' % (n, ' '.join(self.format_commands[n]))
            if r.returncode == 0:
                fsck = run(['fsck.fat', '-n', self.player_partition_image()], env, expect=None)
                check(fsck.returncode == 0 and self.player_mounted(),
                      what + ': a format that reports success left a sound, mounted FAT')
            else:
                check('succeeded' not in r.stdout.lower(), what + ': the format reports failure')
        run([self.pendrel, '/unattended', '/format'], env)
        fsck = run(['fsck.fat', '-n', self.player_partition_image()], env, expect=None)
        check(fsck.returncode == 0 and self.player_mounted(), 'a format afterwards brings the player back')

    def download_pulled_out_at(self, env, when):
        '''A download with the player's partition pulled out at WHEN (a
        pull_out_fs CALL:PART:N), then plugged in again: the download's
        result, and the call the pull came at (None: it never came).'''
        folder = '/media/root/KL570'
        under = os.path.join(self.state, 'sdb1-under')
        mark = os.path.join(self.state, 'pulled')
        os.makedirs(under, exist_ok=True)
        if os.path.exists(mark):
            os.remove(mark)
        sh('mount', '--bind', folder, under)
        fs = subprocess.Popen([self.pull_out_fs, under, folder, '/dev/' + self.player_blocks[0], mark, when])
        try:
            for _ in range(200):
                if mount_types(folder)[-1:] == ['fuse.vfat']:
                    break
                time.sleep(0.05)
            else:
                raise Failure('the player\'s partition that can be pulled out did not come up')
            # The songs already on the player are replaced (--yes to
            # "Replace it?"): until the new list file is in place the old
            # songs keep their files, and no new song takes their numbers.
            r = run([self.kl570, 'player', 'download', '--all', '--yes'], env, expect=None)
        finally:
            # Plugged in again: the partition's own file system, as the
            # kernel mounts it anew, with what reached it before the pull.
            if mount_types(folder)[-1:] == ['fuse.vfat']:
                sh('umount', folder)
            fs.wait(timeout=60)
            sh('umount', under)
        if not os.path.exists(mark):
            return r, None
        with open(mark) as f:
            return r, f.read().strip()

    def on_player(self, *parts):
        '''The host path of a path on the player, found without regard to
        case as Windows finds it.'''
        path = '/media/root/KL570'
        for part in parts:
            names = {n.upper(): n for n in os.listdir(path)} if os.path.isdir(path) else {}
            path = os.path.join(path, names.get(part.upper(), part))
        return path

    def listed_songs_missing(self, env):
        '''The songs the player's list file names that are not on the
        player whole, after the kit has loaded it once (the recovery on
        load).'''
        run([self.kl570, 'player', 'detect'], env)
        list_file = self.on_player('SYSTEM', 'VIRELO.LST')
        if not os.path.exists(list_file):
            return []
        dump = json.loads(run([self.kl570, 'lst', 'dump', list_file, '--json'], env).stdout)
        missing = []
        for record in dump['records']:
            song = self.on_player('SYSTEM', 'MP3', str(record['fileNumber']))
            if not os.path.isfile(song) or os.path.getsize(song) != record['fileSize']:
                missing.append('%s (%d)' % (record['path'], record['fileNumber']))
        return missing

    def player_database_says(self, env, kind):
        '''PLAYERINFO's word for the player's kind: a HARDDISK player keeps
        its songs in a folder of its own with a list file, a FLASH player
        loose in its root.'''
        path = os.path.join(env['XDG_DATA_HOME'], 'kl570/drive_c/Program Files/Virelo/DATA/PLAYERINFO')
        with open(path, 'rb') as f:
            text = f.read()
        with open(path, 'wb') as f:
            f.write(text.replace(b'DISK=FLASH', b'DISK=' + kind).replace(b'DISK=HARDDISK', b'DISK=' + kind))

    def download_pulled_out(self):
        '''The player pulled out during a download: at the first file it
        writes, in the middle of a song, while the list file is written and
        as it takes the old one's place. The download ends in failure, and
        plugged in again the player holds every song its list file names; a
        download then fills it.'''
        env = self.kit_env()
        self.player_database_says(env, b'HARDDISK')
        try:
            # A player with a list file, whose songs must stay named.
            run([self.kl570, 'player', 'download', '--all', '--yes'], env)
            check(os.path.exists(self.on_player('SYSTEM', 'VIRELO.LST')), 'the player has a list file')
            music = os.path.join(self.work, 'long')
            os.makedirs(music)
            # Songs longer than one write of the file system, to be cut in the middle.
            for n in range(1, 4):
                run([self.kl570, 'make-mp3', os.path.join(music, 'long%d.mp3' % n), '--seconds', '20', '--title',
                     'Long %d' % n], env)
            run([self.kl570, 'library', 'add', music], env)
            cases = (('at the first file', 'create::1'), ('in the middle of a song', 'write:/system/mp3/:2'),
                     ('while the list file is written', 'write:virelo.lst.tmp:1'),
                     ('as the new list file takes the old one\'s place', 'rename:virelo.lst.tmp:1'))
            for what, when in cases:
                r, pulled = self.download_pulled_out_at(env, when)
                print(r.stdout + r.stderr)
                check(pulled, 'the player was pulled out %s (%s)' % (what, pulled))
                check(r.returncode != 0 and 'nor read it again: the player may be gone' in r.stderr,
                      'pulled out %s, the download ends in failure and says the player may be gone' % what)
                missing = self.listed_songs_missing(env)
                check(not missing, 'plugged in again, the player holds every song its list file names%s' %
                      (': not ' + ', '.join(missing) if missing else ''))
            run([self.kl570, 'player', 'download', '--all', '--no'], env)
            dump = json.loads(run([self.kl570, 'lst', 'dump', self.on_player('SYSTEM', 'VIRELO.LST'), '--json'],
                                  env).stdout)
            titles = {record['title'] for record in dump['records']}
            check(not self.listed_songs_missing(env) and {'One', 'Two', 'Long 1', 'Long 2', 'Long 3'} <= titles,
                  'a download afterwards puts every song of the library on the player, each one named')
        finally:
            self.player_database_says(env, b'FLASH')

    def sound_or_failed(self, r, what):
        '''A format that reports success left a FAT that passes fsck.fat -n,
        mounted under its letter; any other ends in failure.'''
        if r.returncode == 0:
            fsck = run(['fsck.fat', '-n', self.player_partition_image()], None, expect=None)
            check(fsck.returncode == 0 and self.player_mounted(),
                  what + ': a format that reports success left a sound, mounted FAT')
        else:
            check('succeeded' not in r.stdout.lower(), what + ': Pendrel reports failure')

    def formats_clean(self, env, what):
        r = run([self.pendrel, '/unattended', '/format'], env, expect=None)
        fsck = run(['fsck.fat', '-n', self.player_partition_image()], env, expect=None)
        check(r.returncode == 0 and fsck.returncode == 0 and self.player_mounted() and
              'D:  removable /media/root/KL570  /dev/sdb1' in run([self.kl570, 'machine', 'show'], env).stdout,
              what + ': a format afterwards brings the player back clean, under D:')

    def writes_to_others(self):
        '''The disks other than the player that got a write (WRITE(10) or a
        vendor write), by the stand-in kernel's log of every command.'''
        with open(self.command_log) as f:
            return {line.split()[0] for line in f if line.split()[1] in ('2a', 'c1')} - {'sdb'}

    def format_faults(self):
        '''A refusal at each step of a format: the lock's unmount, the
        partition table's write, the kernel's re-read of it, the FAT written
        through the new partition, the mount after the unlock.'''
        env = self.kit_env()
        start = self.partition_table(self.data_image)[0][1]
        cases = (('the data drive will not unmount for the lock', {'Unmount': 'EBUSY'}),
                 ('the partition table cannot be written', {'WriteError': '0'}),
                 ('the kernel refuses to re-read the partition table', {'RereadPartitions': 'EBUSY'}),
                 ('the new FAT cannot be written through the new partition', {'WriteError': str(start)}),
                 ('the new file system will not mount after the unlock (EIO)', {'Mount': 'EIO'}),
                 ('the new file system will not mount after the unlock (EINVAL)', {'Mount': 'EINVAL'}))
        for what, faults in cases:
            open(self.command_log, 'w').close()
            self.faults(**faults)
            try:
                r = run([self.pendrel, '/unattended', '/format'], env, expect=None)
            finally:
                self.faults()
            print(r.stdout)
            self.sound_or_failed(r, what)
            check(not self.writes_to_others(), what + ': no other disk was written')
            self.formats_clean(env, what)

    def damaged_fat(self):
        '''A data partition whose FAT will not mount (its boot record
        damaged): detect and download say so, and a format repairs it.'''
        env = self.kit_env()
        number, start, size = self.partition_table(self.data_image)[0]
        sh('umount', '/media/root/KL570')
        with open(self.data_image, 'r+b') as f:
            f.seek(start * 512 + 510)
            f.write(b'\0\0')
        said = 'has no file system mounted; if it will not mount, its FAT is damaged: Pendrel /format makes a new one'
        r = run([self.kl570, 'player', 'detect'], env, expect=None)
        print(r.stdout + r.stderr)
        check('player D:' in r.stdout and said in r.stderr, 'player detect finds the player and says its FAT is unusable')
        r = run([self.kl570, 'player', 'download', '--all', '--yes'], env, expect=None)
        print(r.stdout + r.stderr)
        check(r.returncode != 0 and said in r.stderr and 'added' not in r.stdout,
              'a download to a player whose FAT will not mount fails at once and says why')
        self.formats_clean(env, 'a damaged FAT')

    def no_partition_table(self):
        '''A USB disk whose first sector is zeros: a letter of its own at
        most, nothing written to it, and the player found as before.'''
        image = os.path.join(self.work, 'blank.img')
        with open(image, 'wb') as f:
            f.truncate(8 << 20)
        self.usb_disk(10, '1-4', {'idVendor': '090c', 'idProduct': '1000', 'manufacturer': 'Generic',
                                  'product': 'Blank Disk', 'serial': 'BLANK0001'},
                      ('Generic', 'Blank Disk', '1.00'), 'sde', 64, image, [])
        self.kernel_sections['Device sde'] = {'Image': image, 'Vendor': 'Generic', 'Product': 'Blank Disk'}
        self.write_kernel()
        env = self.kit_env()
        open(self.command_log, 'w').close()
        shown = run([self.kl570, 'machine', 'show'], env).stdout
        print(shown)
        check('D:  removable /media/root/KL570  /dev/sdb1' in shown and 'E:  removable /media/root/STICK  /dev/sdc' in shown,
              'with a blank disk plugged in the player keeps D: and the stick E:')
        check(json.loads(run([self.kl570, 'player', 'detect', '--json'], env).stdout).get('root') == 'D:\\',
              'player detect still finds the player')
        records = self.json_of('usb list', [], env)
        check(any(r['vendorId'] == 0x4E58 and r['driveNumber'] == 3 for r in records),
              'usb.dll still lists the player on D:')
        blank = [line for line in shown.splitlines() if '/dev/sde' in line]
        check(len(blank) == 1 and blank[0][0] not in 'DEF' and '(not mounted)' in blank[0],
              'the blank disk has a letter of its own, with nothing mounted (as Windows gives a blank medium one)')
        check(json.loads(run([self.kl570, 'fw', 'probe', '--json'], env).stdout)['driveLetter'] == 'D',
              'fw probe still finds the player on D:')
        run([self.pendrel, '/unattended'], env)
        with open(image, 'rb') as f:
            check(f.read() == bytes(8 << 20) and 'sde' not in self.writes_to_others(),
                  'nothing was written to the blank disk')

    def write_protected(self):
        '''A write-protected player (the open for writing refused, BLKROGET
        read-only, writes refused): Pendrel fails with a clear message
        before anything changed.'''
        env = self.kit_env()
        before = self.images_of(self.player_folder)
        self.kernel_sections['Device sdb']['ReadOnly'] = '1'
        self.write_kernel()
        try:
            for args in (['/unattended'], ['/unattended', '/format']):
                r = run([self.pendrel] + args, env, expect=None)
                print(r.stdout)
                check(r.returncode != 0 and 'write protected' in r.stdout,
                      'Pendrel %s on a write-protected player fails and says why' % ' '.join(args))
        finally:
            del self.kernel_sections['Device sdb']['ReadOnly']
            self.write_kernel()
        check(self.images_of(self.player_folder) == before and self.player_mounted(),
              'and leaves the player as it was, mounted')

    def images_of(self, folder):
        '''Every byte of a virtual player: the hashes of its drives' images.'''
        out = {}
        for name in sorted(os.listdir(folder)):
            if name.endswith('.img'):
                with open(os.path.join(folder, name), 'rb') as f:
                    out[name] = hashlib.sha256(f.read()).hexdigest()
        return out

    def node_gone(self):
        '''The player's device node goes between the map of the disks and
        their open (udev slow to make it, or the player pulled out): the
        player is not found, said as such, and nothing is written.'''
        env = self.kit_env()
        before = self.images_of(self.player_folder)
        os.rename('/dev/sdb', '/dev/sdb.away')
        try:
            r = run([self.kl570, 'fw', 'probe', '--json'], env, expect=1)
            check(json.loads(r.stdout)['found'] is False and 'CAP_SYS_RAWIO' not in r.stderr,
                  'with the node gone fw probe finds no player and blames no rights')
            r = run([self.pendrel, '/unattended'], env, expect=None)
            check(r.returncode != 0 and 'No player was found' in r.stdout,
                  'with the node gone Pendrel ends with the not-found message')
        finally:
            os.rename('/dev/sdb.away', '/dev/sdb')
        check(self.images_of(self.player_folder) == before, 'and nothing of the player was written')

    def read_only(self):
        '''The player's file system mounted read-only (a write-protected
        medium, or one the kernel would mount no other way): a download
        fails and says so, and leaves what was there.'''
        env = self.kit_env()
        music = os.path.join(self.work, 'music')
        run([self.kl570, 'make-mp3', os.path.join(music, '3.mp3'), '--seconds', '1', '--title', 'Three'], env)
        run([self.kl570, 'library', 'add', music], env)
        before = sorted(os.listdir('/media/root/KL570'))
        sh('mount', '-o', 'remount,bind,ro', '/media/root/KL570')
        try:
            r = run([self.kl570, 'player', 'download', '--all', '--yes'], env, expect=None)
            print(r.stdout + r.stderr)
            check(r.returncode != 0, 'a download to a read-only player fails')
        finally:
            sh('mount', '-o', 'remount,bind,rw', '/media/root/KL570')
        check(sorted(os.listdir('/media/root/KL570')) == before, 'and leaves the player as it was')
        r = run([self.kl570, 'player', 'download', '--all', '--yes'], env)
        library = [n for folder in (music, os.path.join(self.work, 'long')) if os.path.isdir(folder)
                   for n in os.listdir(folder) if n.endswith('.mp3')]
        on_player = [n for n in os.listdir('/media/root/KL570') if n.lower().endswith('.mp3')]
        check('3.mp3' in on_player and len(on_player) == len(library), 'writable again, the download fills it')

    def same_model(self):
        '''A second player of the same model beside the first: its own
        letter, both listed, and an update writes the player it found and
        no other.'''
        sim = self.simulated_env()
        run([self.kl570, 'vplayer', 'add', '--size', '64M', '--firmware', '1.0.0'], sim)
        show = json.loads(run([self.kl570, 'vplayer', 'show', '--json', '--player', '1'], sim).stdout)
        folder = show['folder']
        image = [d for d in show['drives'] if d['type'] == 0][0]['file']
        table = self.partition_table(image)
        blocks = self.usb_disk(
            9, '1-3', {'idVendor': '4e58', 'idProduct': '0570', 'manufacturer': 'ORNEX',
                       'product': 'KL570 Multimedia Player', 'serial': 'KL570000002'},
            ('ORNEX', 'KL570', '1.00'), 'sdd', 48, image, table)
        # udisks2 names the second folder of one label with a number.
        self.mount_at[blocks[0]] = '/media/root/KL5701'
        self.mount_partition(blocks[0], '/media/root/KL5701', table[0][2] * 512)
        self.kernel_sections['Device sdd'] = {'Player': folder}
        self.write_kernel()
        self.stop_udisks2_service()
        self.start_udisks2_service()
        write('/media/root/KL5701/KEEP.TXT', 'the second player\'s own')

        env = self.kit_env()
        shown = run([self.kl570, 'machine', 'show'], env).stdout
        check('D:  removable /media/root/KL570  /dev/sdb1' in shown and
              'G:  removable /media/root/KL5701  /dev/sdd1' in shown,
              'a second player of the same model gets G:, the first keeps D:')
        players = [r for r in self.json_of('usb list', [], env) if r['vendorId'] == 0x4E58]
        check(len(players) == 2 and len({r['driveNumber'] for r in players}) == 2,
              'usb.dll lists both players, each with its own drive')

        # Which disk got the writes (WRITE(10) and the player's vendor
        # writes), by the stand-in kernel's log of every command.
        songs_before = sorted(os.listdir('/media/root/KL570'))
        open(self.command_log, 'w').close()
        run([self.pendrel, '/unattended', '/format'], env)
        with open(self.command_log) as f:
            written = {line.split()[0] for line in f if line.split()[1] in ('2a', 'c1')}
        check(len(written) == 1, 'Pendrel writes one of the two players and not the other (%s)' % ', '.join(sorted(written)))
        first_changed = written == {'sdb'}
        mounted = mounts()
        check('/media/root/KL570' in mounted.get('/dev/sdb1', []) and
              '/media/root/KL5701' in mounted.get('/dev/sdd1', []), 'both players are mounted afterwards')
        if first_changed:
            check(os.path.exists('/media/root/KL5701/KEEP.TXT'), 'the other player keeps its files')
        else:
            check(sorted(os.listdir('/media/root/KL570')) == songs_before, 'the other player keeps its songs')
        self.check_nothing_beside_the_kit(env)

    def diagnose(self):
        '''What a failure leaves, for whoever reads the test's output.'''
        env = self.kit_env()
        print('--- kl570 machine show\n' + run([self.kl570, 'machine', 'show'], env, expect=None).stdout)
        print('--- kl570 vplayer show\n' + run([self.kl570, 'vplayer', 'show'], self.simulated_env(), expect=None).stdout)
        print('--- block devices: ' + ' '.join(sorted(os.listdir('/sys/class/block'))))
        if os.path.exists(self.data_image):
            print('--- partition table of the player: %r' % (self.partition_table(self.data_image),))
        print('--- mounts: %r' % {k: v for k, v in mounts().items() if k.startswith('/dev/sd')})

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                p.wait()


# What the rehearsal goes through after the chain, in this order.
CASES = ('download_pulled_out', 'pulled_out', 'format_faults', 'damaged_fat', 'write_protected', 'node_gone', 'read_only', 'same_model',
         'no_partition_table')


def rehearse(build, source, cases=CASES):
    r = Rehearsal(build, source)
    try:
        r.make_devices()
        r.lay_out_kernel()
        r.start_udisks2()
        r.chain()
        for case in cases:
            getattr(r, case)()
    except Failure as e:
        print('FAILED: %s' % e)
        r.diagnose()
        return 1
    finally:
        r.close()
    print('host rehearsal: every step as a user would see it')
    return 0


def what_is_missing():
    '''Why the rehearsal cannot run here, or None: what it runs on must be
    there, or the test would fail for the machine's sake, not the kit's.'''
    if os.geteuid() != 0:
        return 'it needs root for a private mount namespace (CI runs as root)'
    if not os.path.exists('/dev/fuse'):
        return 'there is no /dev/fuse for the player\'s partition that can be pulled out'
    for tool in ('unshare', 'mount', 'setpriv', 'dbus-daemon', 'dbus-send', 'mkfs.fat', 'fsck.fat'):
        if not shutil.which(tool):
            return 'the program %s is missing' % tool
    for module in ('dbusmock', 'jsonschema', 'dbus'):
        r = subprocess.run(['/usr/bin/python3', '-c', 'import ' + module], capture_output=True, text=True)
        if r.returncode != 0:
            return 'the Python module %s is missing' % module
    probe = subprocess.run(['unshare', '-m', '--propagation', 'private', 'true'], capture_output=True, text=True)
    if probe.returncode != 0:
        return 'the kernel refuses a private mount namespace: ' + probe.stderr.strip()
    # The partitions' file systems are tmpfs under an overlay whose source
    # names the partition, as a disk's mount shows it.
    folder = tempfile.mkdtemp(prefix='kl570-rehearsal-probe-')
    try:
        script = ('set -e; mount -t tmpfs probe "$1"; mkdir "$1/l" "$1/u" "$1/w" "$1/m"; '
                  'mount -t overlay -o lowerdir="$1/l",upperdir="$1/u",workdir="$1/w" /dev/sdz1 "$1/m"')
        r = subprocess.run(['unshare', '-m', '--propagation', 'private', 'sh', '-c', script, 'probe', folder],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return 'the kernel will not mount tmpfs and overlayfs in a private namespace: ' + r.stderr.strip()
    finally:
        os.rmdir(folder)
    return None


def enter_private_namespace(script):
    '''Runs the script again, with the same arguments, in a private mount
    namespace, unless this is that run; skips, saying why, where something
    the rehearsal needs is missing.'''
    if os.environ.get('KL570_REHEARSAL_INSIDE') == '1':
        return
    missing = what_is_missing()
    if missing:
        skip(missing)
    env = dict(os.environ, KL570_REHEARSAL_INSIDE='1')
    os.execvpe('unshare', ['unshare', '-m', '--propagation', 'private', '/usr/bin/python3',
                           os.path.abspath(script)] + sys.argv[1:], env)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--source', required=True)
    parser.add_argument('--only', help='after the chain, only these cases (comma-separated): ' + ', '.join(CASES))
    args = parser.parse_args()
    cases = args.only.split(',') if args.only else CASES
    unknown = [c for c in cases if c not in CASES]
    if unknown:
        parser.error('no such case: ' + ', '.join(unknown))
    enter_private_namespace(__file__)
    sys.exit(rehearse(os.path.abspath(args.build), os.path.abspath(args.source), cases))


if __name__ == '__main__':
    main()
