#!/usr/bin/python3
'''README's "Real hardware", followed step by step as a new user would, on
the kit installed from this build.

The kit is installed into a temporary prefix with `cmake --install BUILD
--prefix DIR` (the rules scripts/install runs) and its layout checked as
the README describes it. Then, inside the host rehearsal's stand-in kernel
(a player, a USB stick and a CD drive; host_rehearsal.py lays them out),
every command of the section's code blocks, taken from README.md itself,
runs with the installed programs first on the PATH: a user's command with
the user's home, a `sudo` command as root with root's own home (as sudo
resets the environment). Each step must succeed and do what the README
says: the letters, the player found, the songs on it, the firmware probed
and written, the CD drives listed and a rip written.

Run by CTest as root; where the kernel refuses a private mount namespace
it says so and exits 77 (CTest counts the test as skipped).
'''

import argparse
import importlib.util
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('host_rehearsal', os.path.join(HERE, 'host_rehearsal.py'))
rehearsal = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(rehearsal)
check, run, Failure = rehearsal.check, rehearsal.run, rehearsal.Failure

SECTION = '## Real hardware'


def readme_steps(readme):
    '''The section's numbered steps, each with the command lines of its code
    blocks (indented under the step), in order.'''
    with open(readme, encoding='utf-8') as f:
        text = f.read()
    start = text.index(SECTION)
    end = text.find('\n## ', start + len(SECTION))
    steps, number = {}, None
    for line in text[start:end if end >= 0 else len(text)].splitlines():
        item = re.match(r'^(\d+)\. ', line)
        if item:
            number = int(item.group(1))
            steps[number] = []
        elif number is not None and line.startswith(' ' * 7) and line.strip():
            steps[number].append(line.strip())
    return steps


def command_of(line):
    '''The command without its trailing comment, and the comment.'''
    words = shlex.split(line, comments=False)
    if '#' in words:
        cut = words.index('#')
        return words[:cut], ' '.join(words[cut + 1:])
    return words, ''


class Walkthrough:
    def __init__(self, build, source, prefix_root):
        self.build = build
        self.source = source
        self.prefix = os.path.join(prefix_root, 'kit')
        self.commands = {}

    # --- step 1: the installed kit -------------------------------------

    def install(self, steps):
        lines = steps.get(1, [])
        check(any(command_of(l)[0] == ['scripts/install'] for l in lines) and
              any(command_of(l)[0][:1] == ['scripts/install'] and len(command_of(l)[0]) == 2 for l in lines),
              'step 1 installs with scripts/install, under ~/.local or a prefix of one\'s own')
        install = os.path.join(self.source, 'scripts/install')
        r = run([install, '--help'])
        check(r.stdout.startswith('usage: scripts/install [PREFIX]'), 'scripts/install --help says how to call it')
        r = run([install, 'one', 'two'], expect=2)
        check('one PREFIX at most' in r.stderr, 'scripts/install refuses a second prefix before it builds anything')
        run(['cmake', '--install', self.build, '--prefix', self.prefix])
        p = self.prefix
        for program in ('kl570', 'Pendrel', 'Virelo'):
            check(os.access(os.path.join(p, 'bin', program), os.X_OK), 'the program %s is in PREFIX/bin' % program)
        check(os.path.isfile(os.path.join(p, 'lib/kl570/kit.ini')), 'kit.ini is in PREFIX/lib/kl570')
        with open(os.path.join(p, 'lib/kl570/kit.ini')) as f:
            kit = f.read()
        for module in ('usb.dll', 'SCALINK.DLL', 'mp3enc.dll'):
            named = re.search(r'%s=([^;\r\n]+)' % re.escape(module), kit)
            check(named and os.path.isfile(os.path.join(p, 'lib/kl570', named.group(1))),
                  'the module %s is in PREFIX/lib/kl570' % module)
        check(os.path.isfile(os.path.join(p, 'share/kl570/Virelo/config.ini')) and
              os.path.isdir(os.path.join(p, 'share/kl570/Virelo/Language')) and
              os.path.isdir(os.path.join(p, 'share/kl570/Virelo/Help')),
              'config.ini, the language and the help files are in PREFIX/share/kl570/Virelo')
        for program in ('Virelo', 'Pendrel'):
            check(os.path.isfile(os.path.join(p, 'share/applications/kl570-%s.desktop' % program)) and
                  os.path.isfile(os.path.join(p, 'share/icons/hicolor/scalable/apps/kl570-%s.svg' % program)),
                  '%s has its desktop entry and icon' % program)
        with open(os.path.join(p, 'share/polkit-1/actions/org.kl570.pendrel.policy')) as f:
            policy = f.read()
        check('<annotate key="org.freedesktop.policykit.exec.path">%s</annotate>' % os.path.join(p, 'bin/Pendrel')
              in policy, 'the polkit action names the Pendrel of the prefix it was installed under')
        self.installed = self.files_of(p)

    # --- the user and root ------------------------------------------------

    def environments(self, kernel_env):
        '''The user's environment and root's under sudo, each with its own
        home and nothing of the other's; the stand-in kernel's and the
        private system bus's variables stand for the real computer.'''
        base = {k: v for k, v in os.environ.items()
                if not k.startswith('XDG_') and k not in ('KL570_MACHINE', 'HOME')}
        base['PATH'] = os.path.join(self.prefix, 'bin') + os.pathsep + os.environ.get('PATH', '/usr/bin:/bin')
        for name in ('KL570_HOST_KERNEL', 'DBUS_SYSTEM_BUS_ADDRESS'):
            base[name] = kernel_env[name]
        work = os.path.dirname(kernel_env['XDG_DATA_HOME'].rstrip('/'))
        self.user_home = os.path.join(work, 'me')
        # Root's home is /root, as the README names it: a private one here.
        self.root_home = '/root'
        rehearsal.sh('mount', '-t', 'tmpfs', '-o', 'mode=700', 'root-home', self.root_home)
        user = dict(base, HOME=self.user_home, XDG_RUNTIME_DIR=os.path.join(work, 'me-run'))
        root = dict(base, HOME=self.root_home, XDG_RUNTIME_DIR=os.path.join(work, 'root-run'))
        for folder in (self.user_home, self.root_home, user['XDG_RUNTIME_DIR'], root['XDG_RUNTIME_DIR']):
            os.makedirs(folder, exist_ok=True)
        return user, root

    def run_step(self, number, lines, user, root, folder, input_text=None):
        '''Each line as its own command in bash, as pasted in a shell in
        this folder; a line under sudo runs as root with root's
        environment.'''
        for line in lines:
            words, comment = command_of(line)
            as_root = words[:1] == ['sudo']
            command = line[len('sudo '):] if as_root else line
            r = subprocess.run(['bash', '-c', command], env=root if as_root else user, cwd=folder, capture_output=True,
                               text=True, input=input_text, timeout=600)
            if r.returncode != 0:
                raise Failure('`%s` exited %d\n--- stdout\n%s\n--- stderr\n%s' % (line, r.returncode, r.stdout, r.stderr))
            print('$ ' + line + '\n' + r.stdout + r.stderr)
            self.commands[(number, ' '.join(words[1:] if as_root else words))] = (r.stdout + r.stderr, comment)

    def output(self, number, command):
        '''What the step's command starting with these words printed, and
        the README's comment on it.'''
        found = [out for (n, line), out in self.commands.items() if n == number and line.startswith(command)]
        check(len(found) == 1, 'step %d has `%s`' % (number, command))
        return found[0]

    def check_users_place(self):
        '''Step 2: the user's C: holds the programs' folders, linking to the
        installed files, with what the programs write; nothing is written
        in the prefix.'''
        data = os.path.join(self.user_home, '.local/share/kl570')
        virelo = os.path.join(data, 'drive_c/Program Files/Virelo')
        check(os.path.realpath(os.path.join(virelo, 'config.ini')) ==
              os.path.join(self.prefix, 'share/kl570/Virelo/config.ini'),
              'C:\\Program Files\\Virelo\\config.ini links to the installed file')
        check(os.path.isfile(os.path.join(virelo, 'DATA/VIRELO.LST')) and
              os.path.isfile(os.path.join(virelo, 'DATA/PLAYERINFO')),
              'the library and the player database are in C:\\Program Files\\Virelo\\DATA')
        check(os.listdir(os.path.join(data, 'registry')), 'the registry is in ~/.local/share/kl570/registry')
        check(self.files_of(self.prefix) == self.installed, 'nothing is written in the prefix')

    def files_of(self, folder):
        return sorted(os.path.relpath(os.path.join(f, n), folder) for f, ds, ns in os.walk(folder) for n in ns + ds)

    # --- steps 3, 4 and 6 ------------------------------------------------

    def walk(self, r, steps, user, root):
        music = os.path.join(self.user_home, 'Music')
        os.makedirs(music)
        for n, title in ((1, 'One'), (2, 'Two')):
            run([r.kl570, 'make-mp3', os.path.join(music, '%02d %s.mp3' % (n, title)), '--seconds', '1',
                 '--title', title], user)

        self.run_step(3, steps.get(3, []), user, root, self.user_home)
        shown, promised = self.output(3, 'kl570 machine show')
        pattern = re.escape(promised).replace('/media/me/', r'/media/[^/]+/').replace(r'/dev/sdb1', r'/dev/sd[a-z]1')
        pattern = re.sub(r'(\\ )+', r'\\s+', pattern)
        check(re.search(pattern, shown), 'machine show gives the player\'s partition as README shows it (%s)' % promised)
        listed, _ = self.output(3, 'kl570 usb list')
        check('4E58' in listed.upper() and 'D:' in listed, 'usb list names the player on D:')
        detected, _ = self.output(3, 'kl570 player detect')
        check('D:\\' in detected, 'player detect finds the player on D:')
        songs = [n for n in os.listdir('/media/root/KL570') if n.lower().endswith('.mp3')]
        check(len(songs) == 2, 'player download --all puts the two songs of ~/Music on the player')
        self.check_users_place()

        # The maker's four component files, in a folder of the user's; at
        # Pendrel's menu the user starts the update.
        firmware = os.path.join(self.user_home, 'firmware')
        run([r.kl570, 'fw', 'make-components', firmware, '--product', '1.1.0', '--component', '1.1.0'], user)
        rehearsal.write('/media/root/KL570/SETTINGS.DAT', 'the player\'s old settings')
        self.run_step(4, steps.get(4, []), user, root, firmware, input_text='s\n')
        probed, _ = self.output(4, 'kl570 fw probe')
        check('current 001.000.000' in probed, 'fw probe reads the player\'s firmware as root')
        check(os.path.isfile('/root/.local/share/kl570/drive_c/update.log'),
              'Pendrel writes its log to C:\\update.log, in root\'s own C:')
        after = run(['kl570', 'fw', 'probe'], root).stdout
        check('current 001.001.000' in after, 'the update wrote the new firmware')
        check(r.player_mounted() and len([n for n in os.listdir('/media/root/KL570') if n.lower().endswith('.mp3')]) == 2,
              'the player is mounted again with its songs')
        check(not os.path.exists('/media/root/KL570/SETTINGS.DAT'), 'and without its SETTINGS.DAT (step 5)')

        check(os.path.isfile(os.path.join(self.user_home, '.local/share/kl570/drive_c/WINDOWS/system32/Scalink.dll')),
              'the kit puts Scalink.dll in C:\\WINDOWS\\system32')
        self.run_step(6, steps.get(6, []), user, root, self.user_home)
        drives, _ = self.output(6, 'kl570 cd drives')
        check('disc' in drives, 'cd drives lists the CD drive with its disc')
        ripped = []
        for folder, _, files in os.walk(os.path.join(music, 'CD')):
            ripped += [os.path.join(folder, f) for f in files if f.lower().endswith('.wav')]
        check(len(ripped) == 2, 'cd rip writes the disc\'s two tracks under ~/Music/CD')
        seconds = sorted(round(float(run(['soxi', '-D', w]).stdout)) for w in ripped)
        check(seconds == [2, 3], 'and soxi reads them as the disc\'s tracks of 2 and 3 seconds')

    def pin_letters(self, readme, user):
        '''Step 3's machine.ini, pinning the player's folder and the CD
        drive to the letters it names.'''
        with open(readme, encoding='utf-8') as f:
            text = ' '.join(f.read().split())
        told = re.search(r'`\[Drive (\w)\]` with `Folder=(/media/me/\S+)` .*? or `Folder=(/dev/sr\d)`', text)
        check(told, 'step 3 tells how machine.ini pins a letter')
        letter, folder, cd = told.group(1), told.group(2).replace('/media/me/', '/media/root/'), told.group(3)
        cd_letter = chr(ord(letter) + 1)
        rehearsal.write(os.path.join(self.user_home, '.config/kl570/machine.ini'),
                        '[Drive %s]\r\nFolder=%s\r\n[Drive %s]\r\nFolder=%s\r' % (letter, folder, cd_letter, cd))
        shown = run(['kl570', 'machine', 'show'], user).stdout
        check(re.search(r'^%s:\s+removable\s+%s\s+/dev/sdb1$' % (letter, re.escape(folder)), shown, re.M) and
              re.search(r'^%s:\s+cdrom\s+/dev/sr0' % cd_letter, shown, re.M),
              'machine.ini pins the player to %s: and the CD drive to %s:' % (letter, cd_letter))
        detected = run(['kl570', 'player', 'detect'], user).stdout
        check('%s:\\' % letter in detected, 'and player detect finds the player there')


def walk_through(build, source, readme):
    steps = readme_steps(readme)
    r = rehearsal.Rehearsal(build, source)
    w = Walkthrough(build, source, r.work)
    try:
        w.install(steps)
        r.make_devices()
        r.lay_out_kernel()
        r.start_udisks2()
        user, root = w.environments(r.kit_env())
        w.walk(r, steps, user, root)
        w.pin_letters(readme, user)
    except Failure as e:
        print('FAILED: %s' % e)
        if hasattr(r, 'kernel'):
            r.diagnose()
        return 1
    finally:
        r.close()
    print('README\'s Real hardware works as written')
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--source', required=True)
    args = parser.parse_args()
    rehearsal.enter_private_namespace(__file__)
    sys.exit(walk_through(os.path.abspath(args.build), os.path.abspath(args.source),
                          os.path.join(os.path.abspath(args.source), 'README.md')))


if __name__ == '__main__':
    main()
