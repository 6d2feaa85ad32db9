"""OpenCV's matchTemplate on the inputs kova_image_bench wrote.

    python3 opencv_peer.py DIR [--reps N]

For every NAME.txt in DIR (screen width, height, template width, height)
it loads NAME.screen.bgr and NAME.template.bgr (raw 24-bit B,G,R), times
cv2.matchTemplate with TM_SQDIFF plus the step that reads the hits off the
result (minMaxLoc for one hit, every exact zero for "all" cases), and
prints "case NAME MS HITS", the median milliseconds of N runs.
"""

import glob
import os
import statistics
import sys
import time

import cv2
import numpy as np


def main():
    args = sys.argv[1:]
    reps = 21
    if "--reps" in args:
        i = args.index("--reps")
        reps = int(args[i + 1])
        del args[i : i + 2]
    folder = args[0]
    cv2.setNumThreads(1)  # the search under test is single-threaded too
    for info in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        name = os.path.basename(info)[:-4]
        sw, sh, tw, th = (int(v) for v in open(info).read().split())
        screen = np.fromfile(os.path.join(folder, name + ".screen.bgr"), np.uint8).reshape(sh, sw, 3)
        pattern = np.fromfile(os.path.join(folder, name + ".template.bgr"), np.uint8).reshape(th, tw, 3)
        want_all = name.startswith("all-")
        times = []
        hits = 0
        for _ in range(reps):
            t0 = time.perf_counter()
            result = cv2.matchTemplate(screen, pattern, cv2.TM_SQDIFF)
            if want_all:
                hits = len(np.argwhere(result < 0.5))
            else:
                low, _, _, _ = cv2.minMaxLoc(result)
                hits = 1 if low < 0.5 else 0
            times.append((time.perf_counter() - t0) * 1000)
        print(f"case {name} {statistics.median(times):.3f} {hits}", flush=True)


if __name__ == "__main__":
    main()
