#!/usr/bin/python3
"""Checks the folder layering of framework/ and spatialiser/.

Each folder may include its own files and those of the folders below it
(LAYERS names the folders directly below; what they may include follows).
Every other include of "framework/..." or "spatialiser/..." is an arrow up or
sideways and fails, naming the file and the include; so does a file
included without its full path from the include root, an include of a file
that does not exist, and a folder that has no place in LAYERS.

    include_layers.py [ROOT]         checks the tree at ROOT (default: this repository)
    include_layers.py --self-test    checks the checker on small trees of its own
"""
import os
import re
import sys
import tempfile

# Folder -> the folders directly below it. '' is the top folder itself (the
# plug-in's entry file), which may include everything below.
LAYERS = {
    'framework': {
        'base': [],
        'transfer': ['base'],
        'parameters': ['base'],
        'widgets': ['parameters'],
        'gl': ['base'],
        'crash': ['transfer', 'widgets'],
        'ffmpeg': ['transfer'],
        'web': ['parameters'],
        'companion': ['crash'],
        'zeroconf': [],
        'resources': [],
        '': ['companion', 'ffmpeg', 'gl', 'web'],
    },
    'spatialiser': {
        'video': [],
        'tracker': ['video'],
        'processor': ['video'],
        'editor': ['processor', 'tracker'],
        'breakout': ['editor'],
        '': ['breakout'],
    },
}
# Every framework folder may include these (they are libraries of their own).
FRAMEWORK_LIBRARIES = ['zeroconf', 'resources']
# Tops that may include another top: the plug-in is built on the framework.
TOP_BELOW = {'framework': [], 'spatialiser': ['framework']}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def below(layers, folder):
    """The folders `folder` may include besides itself, transitively."""
    seen = set()
    todo = list(layers[folder])
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(layers.get(f, []))
    return seen


def allowed_folders(top, folder):
    """(top, folder) pairs a file in top/folder may include."""
    layers = LAYERS[top]
    allowed = {(top, folder)} | {(top, f) for f in below(layers, folder)}
    if top == 'framework' and folder not in FRAMEWORK_LIBRARIES:
        allowed |= {(top, f) for f in FRAMEWORK_LIBRARIES}
    for other in TOP_BELOW[top]:
        allowed |= {(other, f) for f in LAYERS[other]}
    return allowed


def place(path):
    """(top, folder) of a path relative to the root, or None outside the tops."""
    parts = path.split('/')
    if parts[0] not in LAYERS:
        return None
    return parts[0], (parts[1] if len(parts) > 2 else '')


def check(root):
    """The faults found under root, one line each."""
    faults = []
    for top in LAYERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(('.h', '.cpp')):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, '/')
                top_, folder = place(rel)
                if folder not in LAYERS[top_]:
                    faults.append(f'{rel}: folder {top_}/{folder}/ has no place in the layers of '
                                  'tests/support/include_layers.py')
                    continue
                allowed = allowed_folders(top_, folder)
                with open(full, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    target = place(included)
                    if target is None:
                        if os.path.exists(os.path.join(dirpath, included)):
                            faults.append(f'{rel}: #include "{included}" names a file of its own folder '
                                          'without the path from the include root')
                        continue  # Corehall, JUCE, generated headers
                    if not os.path.isfile(os.path.join(root, included)):
                        faults.append(f'{rel}: #include "{included}" names no file')
                    elif target not in allowed:
                        faults.append(f'{rel}: #include "{included}" runs from {top_}/{folder or "."}/ '
                                      f'to {target[0]}/{target[1] or "."}/, which the layering does not allow')
    return faults


def self_test():
    """Each case: files of a small tree, the number of faults expected."""
    cases = [
        ('down is allowed', {'spatialiser/editor/A.h': '#include "spatialiser/video/B.h"',
                             'spatialiser/video/B.h': ''}, 0),
        ('two folders down is allowed', {'spatialiser/breakout/A.cpp': '#include "spatialiser/video/B.h"',
                                         'spatialiser/video/B.h': ''}, 0),
        ('up fails', {'spatialiser/video/A.h': '#include "spatialiser/editor/B.h"',
                      'spatialiser/editor/B.h': ''}, 1),
        ('sideways fails', {'spatialiser/tracker/A.cpp': '#include "spatialiser/processor/B.h"',
                            'spatialiser/processor/B.h': ''}, 1),
        ('framework to the plug-in fails', {'framework/widgets/A.h': '#include "spatialiser/video/B.h"',
                                            'spatialiser/video/B.h': ''}, 1),
        ('plug-in to the framework is allowed', {'spatialiser/video/A.h': '#include "framework/widgets/B.h"',
                                                 'framework/widgets/B.h': ''}, 0),
        ('zeroconf from any framework folder', {'framework/gl/A.h': '#include "framework/zeroconf/B.h"',
                                                'framework/zeroconf/B.h': ''}, 0),
        ('bare same-folder include fails', {'framework/gl/A.h': '#include "B.h"', 'framework/gl/B.h': ''}, 1),
        ('generated header is left alone', {'framework/gl/A.h': '#include "BinaryData.h"'}, 0),
        ('missing file fails', {'framework/gl/A.h': '#include "framework/gl/Gone.h"'}, 1),
        ('unknown folder fails', {'framework/misc/A.h': ''}, 1),
        ('entry file includes any folder', {'spatialiser/Entry.cpp': '#include "spatialiser/editor/B.h"',
                                            'spatialiser/editor/B.h': ''}, 0),
    ]
    failed = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                    f.write(text + '\n')
            faults = check(root)
        if len(faults) != expected:
            failed += 1
            print(f'FAIL {name}: expected {expected} faults, found {len(faults)}: {faults}')
    print(f'{len(cases) - failed} passed, {failed} failed')
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} includes break the folder layering (see tests/support/include_layers.py)')
        return 1
    print('the includes of framework/ and spatialiser/ follow the folder layering')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
