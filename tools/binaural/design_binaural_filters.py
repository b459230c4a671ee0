#!/usr/bin/python3
"""Designs the binaural filter sets of the ambisonic renderer and writes them as C++.

Run from anywhere with Debian's interpreter (needs python3-numpy, python3-scipy,
python3-h5py and the measurements of libmysofa1):

    /usr/bin/python3 tools/binaural/design_binaural_filters.py

The output, engine/core/Zv_BinauralFilters.h and one Zv_BinauralFilters_<tag>_<rate>.cpp
per set, is committed; the build does not run this script. The design is
deterministic: the same measurements give the same tables.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import design  # noqa: E402
import emit_cpp  # noqa: E402
import evaluate  # noqa: E402
import kemar  # noqa: E402

# Tap counts per ACN channel; the renderer's tables have exactly these lengths.
TAP_COUNTS = {
    (2, 44100): [161, 165, 163, 69, 65, 160, 164, 64, 166],
    (2, 48000): [180, 184, 181, 77, 80, 179, 183, 84, 185],
    (2, 96000): [381, 388, 383, 174, 180, 378, 386, 188, 390],
    (2, 192000): [742, 755, 747, 329, 340, 736, 752, 356, 759],
    (3, 44100): [161, 165, 164, 69, 68, 160, 164, 64, 166, 156, 66, 158, 161, 79, 69, 74],
    (3, 48000): [180, 183, 182, 77, 73, 179, 183, 84, 185, 175, 104, 175, 179, 142, 91, 73],
    (3, 96000): [381, 387, 385, 174, 175, 378, 386, 188, 390, 370, 228, 370, 379, 304, 202, 175],
    (3, 192000): [742, 755, 750, 329, 331, 735, 752, 356, 760, 721, 436, 721, 738, 588, 385, 331],
}


def main():
    repo = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sofa", default=kemar.DEFAULT_SOFA, help="KEMAR measurements (SOFA)")
    parser.add_argument("--out", default=os.path.join(repo, "engine", "core"), help="output folder")
    parser.add_argument("--quiet", action="store_true", help="do not print the design report")
    args = parser.parse_args()

    measurements = kemar.load(args.sofa)
    emit_cpp.write_header(os.path.join(args.out, "Zv_BinauralFilters.h"), TAP_COUNTS)
    for (order, rate), taps in TAP_COUNTS.items():
        filters = design.design_set(measurements, order, rate, taps)
        name = "Zv_BinauralFilters_%s.cpp" % emit_cpp.set_name(order, rate)
        emit_cpp.write_set(os.path.join(args.out, name), order, rate, filters.filters)
        if not args.quiet:
            print(evaluate.report(filters, measurements), flush=True)


if __name__ == "__main__":
    main()
