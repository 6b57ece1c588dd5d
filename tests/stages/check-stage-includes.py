#!/usr/bin/env python3
"""Checks that each product file includes only the folders its stage may
include, as stage-rules.txt says, apart from the includes listed in
exceptions.txt. Fails on a crossing include that is not listed, on a listed
one that no longer occurs (the list says what is left), and on a folder of
product files that no rule covers.

Usage: check-stage-includes.py SOURCE_DIR [--list] [--rules FILE]
[--exceptions FILE]. --list prints every crossing include in the
exceptions file's form; the files default to the ones beside this script."""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
# Tests, fuzz targets and test support beside the code include what their
# unit needs; the rules are about the product.
NOT_PRODUCT = re.compile(r'(_test\.cpp|_fuzz\.cpp|TestSupport\.h)$')
SOURCE = re.compile(r'\.(cpp|h)$')


def read_lines(path):
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.split('#', 1)[0].strip()
            if text:
                yield number, text


def read_rules(path):
    rules = {}
    for number, text in read_lines(path):
        folder, colon, allowed = text.partition(':')
        if not colon or not folder.strip():
            sys.exit(f'{path}:{number}: a rule is "folder: folders it may include"')
        rules[folder.strip()] = allowed.split()
    return rules


def under(path, folder):
    return path == folder or path.startswith(folder + '/')


def rule_of(folder, rules):
    """The rule of the longest listed folder that holds `folder`."""
    best = None
    for listed in rules:
        if under(folder, listed) and (best is None or len(listed) > len(best)):
            best = listed
    return best


def crossings(source_dir, rules):
    found, uncovered = [], set()
    for top in sorted({rule.split('/')[0] for rule in rules}):
        for folder, dirs, files in os.walk(os.path.join(source_dir, top)):
            dirs.sort()
            relative = os.path.relpath(folder, source_dir)
            for name in sorted(files):
                if not SOURCE.search(name) or NOT_PRODUCT.search(name):
                    continue
                rule = rule_of(relative, rules)
                if rule is None:
                    uncovered.add(relative)
                    continue
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    target = os.path.dirname(header)
                    if '/' not in header or target == relative:
                        continue
                    if any(under(target, allowed) for allowed in [rule] + rules[rule]):
                        continue
                    found.append(f'{relative}/{name} {header}')
    return found, uncovered


def option(name, default):
    args = sys.argv[2:]
    return args[args.index(name) + 1] if name in args[:-1] else default


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    source_dir = sys.argv[1]
    rules = read_rules(option('--rules', os.path.join(HERE, 'stage-rules.txt')))
    found, uncovered = crossings(source_dir, rules)
    if '--list' in sys.argv[2:]:
        print('\n'.join(found))
        return 0
    listed = {text for _, text in read_lines(option('--exceptions', os.path.join(HERE, 'exceptions.txt')))}
    failed = False
    for folder in sorted(uncovered):
        print(f'{folder}: no rule of stage-rules.txt covers this folder')
        failed = True
    for line in found:
        if line not in listed:
            source, header = line.split(' ')
            print(f'{source}: includes {header}, which its stage may not include '
                  f'(stage-rules.txt); move the code to the stage it serves')
            failed = True
    for line in sorted(listed - set(found)):
        print(f'exceptions.txt: "{line}" no longer occurs; take it off the list')
        failed = True
    if not failed:
        print(f'{len(found)} crossing includes, each listed in exceptions.txt')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
