#!/usr/bin/python3
"""Checks the folder layering of the whole tree.

The top folders form layers, lowest first (TREE): a file may include files of
its own top folder and of every top folder in a layer below; the folders of
one layer are peers and never include each other. Inside engine/, framework/
and spatialiser/ the sub-folders are layered the same way (SUB_LAYERS names
the folders directly below each; what they may include follows).

Every other include is an arrow up or sideways and fails, naming the file and
the include. So does, in the product's folders (all but PROGRAMS), a file
included without its full path from the include root; and everywhere an
include of a file that does not exist, a sub-folder that has no place in
SUB_LAYERS and a top folder with C++ sources that has no place in TREE.

    include_layers.py [ROOT]         checks the tree at ROOT (default: this repository)
    include_layers.py --self-test    checks the checker on small trees of its own
"""
import os
import re
import sys
import tempfile

# The top folders' layers, lowest first.
TREE = [
    ['engine'],
    ['shell'],
    ['framework', 'staple_tracker'],
    ['spatialiser', 'mix-loudness', 'stereo-loudness', 'converter', 'control'],
    ['standins'],
    ['fuzz'],
    ['tests'],
    # The benchmarks run on the tests' rigs (virtual display, UI peers).
    ['bench'],
]
# Programs beside the product: their files include files of their own folder
# by name, and tests/ is an include root of theirs.
PROGRAMS = ['standins', 'fuzz', 'tests', 'bench']
EXTRA_ROOTS = ['tests']

# Top folder -> its sub-folder -> the sub-folders directly below it. '' is
# the top folder itself (a plug-in's entry file), which may include everything
# below. Top folders not listed have no inner layering.
SUB_LAYERS = {
    'engine': {
        'core': [],
        'spatial': ['core'],
    },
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

SOURCES = ('.h', '.hpp', '.c', '.cc', '.cpp', '.inl', '.ipp')
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]', re.M)
LAYER_OF = {top: n for n, layer in enumerate(TREE) for top in layer}


def below(layers, folder):
    """The sub-folders `folder` may include besides itself, transitively."""
    seen = set()
    todo = list(layers[folder])
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(layers.get(f, []))
    return seen


def place(path):
    """(top, sub-folder) of a path relative to the root; '' for files of the top itself."""
    parts = path.split('/')
    return parts[0], (parts[1] if len(parts) > 2 and parts[0] in SUB_LAYERS else '')


def may_include(source, target):
    """Whether a file at `source` may include one at `target` ((top, sub-folder) pairs)."""
    (top, folder), (other, other_folder) = source, target
    if top != other:
        return LAYER_OF.get(other, len(TREE)) < LAYER_OF[top]
    if top not in SUB_LAYERS:
        return True
    allowed = {folder} | below(SUB_LAYERS[top], folder)
    if top == 'framework' and folder not in FRAMEWORK_LIBRARIES:
        allowed |= set(FRAMEWORK_LIBRARIES)
    return other_folder in allowed


def resolve(root, dirpath, bracket, included):
    """(path from the root, whether found beside the including file) of an include;
    None for files outside the tree (JUCE, the system, generated headers)."""
    if included.split('/')[0] in LAYER_OF:
        return included, False
    if bracket == '<':
        return None
    if os.path.isfile(os.path.join(dirpath, included)):
        path = os.path.relpath(os.path.normpath(os.path.join(dirpath, included)), root)
        return path.replace(os.sep, '/'), True
    for extra in EXTRA_ROOTS:
        if os.path.isfile(os.path.join(root, extra, included)):
            return f'{extra}/{included}', False
    return None


def check_file(root, rel, faults):
    top, folder = place(rel)
    dirpath = os.path.dirname(os.path.join(root, rel))
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        text = f.read()
    for bracket, included in INCLUDE.findall(text):
        resolved = resolve(root, dirpath, bracket, included)
        if resolved is None:
            continue
        path, beside = resolved
        if beside and top not in PROGRAMS:
            faults.append(f'{rel}: #include "{included}" names a file without its path from the include root')
        elif not os.path.isfile(os.path.join(root, path)):
            faults.append(f'{rel}: #include "{included}" names no file')
        elif not may_include((top, folder), place(path)):
            other, other_folder = place(path)
            faults.append(f'{rel}: #include "{included}" runs from {"/".join(filter(None, (top, folder)))}/ '
                          f'to {"/".join(filter(None, (other, other_folder)))}/, which the layering does not allow')


def sources_under(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCES):
                yield os.path.join(dirpath, name)


def check(root):
    """The faults found under root, one line each."""
    faults = []
    for entry in sorted(os.listdir(root)):
        folder = os.path.join(root, entry)
        if entry.startswith('.') or not os.path.isdir(folder) or os.path.exists(os.path.join(folder, 'CMakeCache.txt')):
            continue  # hidden folders and build trees
        if entry not in LAYER_OF:
            if next(sources_under(folder), None):
                faults.append(f'{entry}/: a folder with C++ sources has no place in the layers of '
                              'tests/support/include_layers.py')
            continue
        for full in sources_under(folder):
            rel = os.path.relpath(full, root).replace(os.sep, '/')
            top, sub = place(rel)
            if top in SUB_LAYERS and sub not in SUB_LAYERS[top]:
                faults.append(f'{rel}: folder {top}/{sub}/ has no place in the layers of '
                              'tests/support/include_layers.py')
                continue
            check_file(root, rel, faults)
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
        ('engine core to spatial fails', {'engine/core/A.h': '#include "engine/spatial/B.h"',
                                          'engine/spatial/B.h': ''}, 1),
        ('engine spatial to core is allowed', {'engine/spatial/A.h': '#include "engine/core/B.h"',
                                               'engine/core/B.h': ''}, 0),
        ('framework to the plug-in fails', {'framework/widgets/A.h': '#include "spatialiser/video/B.h"',
                                            'spatialiser/video/B.h': ''}, 1),
        ('plug-in to the framework is allowed', {'spatialiser/video/A.h': '#include "framework/widgets/B.h"',
                                                 'framework/widgets/B.h': ''}, 0),
        ('companion plug-in to the framework is allowed', {'control/A.h': '#include "framework/base/B.h"',
                                                           'framework/base/B.h': ''}, 0),
        ('framework to a companion plug-in fails', {'framework/companion/A.h': '#include "control/B.h"',
                                                    'control/B.h': ''}, 1),
        ('one plug-in to another fails', {'converter/A.cpp': '#include "mix-loudness/B.h"',
                                          'mix-loudness/B.h': ''}, 1),
        ('framework to the tracker fails', {'framework/gl/A.h': '#include "staple_tracker/B.h"',
                                            'staple_tracker/B.h': ''}, 1),
        ('tracker to the shell is allowed', {'staple_tracker/A.h': '#include "shell/B.h"', 'shell/B.h': ''}, 0),
        ('engine to the shell fails', {'engine/core/A.h': '#include "shell/B.h"', 'shell/B.h': ''}, 1),
        ('shell to the framework fails', {'shell/A.h': '#include "framework/base/B.h"',
                                          'framework/base/B.h': ''}, 1),
        ('plug-in to a stand-in fails', {'spatialiser/video/A.h': '#include "standins/m/B.h"',
                                         'standins/m/B.h': ''}, 1),
        ('tests to anything below is allowed', {'tests/area/A.cpp': '#include "control/B.h"\n'
                                                                    '#include "engine/core/C.h"',
                                                'control/B.h': '', 'engine/core/C.h': ''}, 0),
        ('bench to the tests\' rigs is allowed', {'bench/A.cpp': '#include "area/Rig.h"',
                                                   'tests/area/Rig.h': ''}, 0),
        ('stand-in to the tests fails', {'standins/m/A.cpp': '#include "support/Rig.h"',
                                         'tests/support/Rig.h': ''}, 1),
        ('fuzz to the bench fails', {'fuzz/A.cpp': '#include "bench/B.h"', 'bench/B.h': ''}, 1),
        ('zeroconf from any framework folder', {'framework/gl/A.h': '#include "framework/zeroconf/B.h"',
                                                'framework/zeroconf/B.h': ''}, 0),
        ('bare same-folder include fails', {'framework/gl/A.h': '#include "B.h"', 'framework/gl/B.h': ''}, 1),
        ('bare include in a companion plug-in fails', {'control/A.cpp': '#include "B.h"', 'control/B.h': ''}, 1),
        ('relative include fails', {'converter/A.cpp': '#include "../engine/core/B.h"',
                                    'engine/core/B.h': ''}, 1),
        ('a test includes its own folder by name', {'tests/area/A.cpp': '#include "Rig.h"',
                                                    'tests/area/Rig.h': ''}, 0),
        ('angle brackets are checked too', {'framework/gl/A.h': '#include <spatialiser/video/B.h>',
                                            'spatialiser/video/B.h': ''}, 1),
        ('generated header is left alone', {'framework/gl/A.h': '#include "BinaryData.h"'}, 0),
        ('missing file fails', {'framework/gl/A.h': '#include "framework/gl/Gone.h"'}, 1),
        ('unknown folder fails', {'framework/misc/A.h': ''}, 1),
        ('unknown top folder with sources fails', {'extras/A.cpp': ''}, 1),
        ('top folder without sources is left alone', {'ui/index.html': ''}, 0),
        ('build tree is left alone', {'build/CMakeCache.txt': '', 'build/gen/A.cpp': '#include "B.h"',
                                      'build/gen/B.h': ''}, 0),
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
    print('the includes of the whole tree follow the folder layering')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
