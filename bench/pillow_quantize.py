#!/usr/bin/env python3
"""Pillow's fast-octree reduction to 255 colours of one picture.

Usage: pillow_quantize.py PICTURE [RUNS]
Prints the best time in seconds of quantize(colors=255, method=2) followed by
convert("RGBA") (the same work as the C++ reduction, which gives RGBA back),
the mean squared error over all four channels of that result against the
input, and the number of colours of the result.
"""
import sys
import time

from PIL import Image, ImageChops


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with Image.open(path) as f:
        src = f.convert("RGBA")
    best = None
    out = None
    for _ in range(runs):
        copy = src.copy()
        start = time.perf_counter()
        out = copy.quantize(colors=255, method=2).convert("RGBA")
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    # 256 bins of absolute differences per band, red first.
    hist = ImageChops.difference(out, src).histogram()
    total = sum(n * (i % 256) ** 2 for i, n in enumerate(hist))
    mse = total / (src.width * src.height * 4)
    colours = len(out.getcolors(src.width * src.height))
    print(f"{best:.6f} {mse:.4f} {colours}")


if __name__ == "__main__":
    main()
