#!/usr/bin/env python3
"""Makes assets/textures/gesundheitshinweis.png, the districts' health notice (900 x 60 RGB):
its words in the game's own UI font on the notice's yellow, so that the notice is one image that
`Gesundheitshinweise` shows for its first 5 s and hides again.

The game draws it: a one-object scene is played in the desktop window under Xvfb and the banner
is cut out of the screenshot (needs xvfb-run and a built citywalk).

    tools/make-notice.py [--build DIR]     (default build/release)
"""
import argparse
import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
OUT = os.path.join(ROOT, "assets", "textures", "gesundheitshinweis.png")

WIDTH, HEIGHT = 900, 60
TITLE = "Gesundheitshinweis"
BODY = "Wird dir schwindlig oder unwohl, nimm die Brille ab und mach eine Pause."


def load_look():
    sys.dont_write_bytecode = True  # no __pycache__ in tools/
    loader = importlib.machinery.SourceFileLoader("look", os.path.join(TOOLS, "look"))
    spec = importlib.util.spec_from_loader("look", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def notice_scene():
    ink = [0.16, 0.11, 0.02, 1]
    text = lambda name, y, words, style, size: {
        "name": name, "position": [640, y, 0],
        "components": [{"type": "Text", "text": words, "fontStyle": style, "fontSize": size, "color": ink,
                        "size": [WIDTH - 20, 26], "alignment": "MiddleCenter"}]}
    return {"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Hinweis", "position": [640, 360, 0],
         "components": [{"type": "Image", "color": [0.95, 0.75, 0.2, 1], "size": [WIDTH, HEIGHT]}]},
        text("Titel", 373, TITLE, "Bold", 18),
        text("Text", 349, BODY, "Normal", 17)]}]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    runner = os.path.join(ROOT, args.build, "src", "citywalk")
    if not os.access(runner, os.X_OK):
        sys.exit("make-notice: no runner at %s (build first, or pass --build)" % runner)
    look = load_look()
    with tempfile.TemporaryDirectory(prefix="citywalk-notice-") as work:
        os.makedirs(os.path.join(work, "scenes"))
        with open(os.path.join(work, "scenes", "Hinweis.json"), "w", encoding="utf-8") as f:
            json.dump(notice_scene(), f, ensure_ascii=False)
        with open(os.path.join(work, "scenes", "build.json"), "w") as f:
            json.dump({"scenes": ["Hinweis"]}, f)
        shot = os.path.join(work, "shot.png")
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", runner, "--scene", "Hinweis",
                        "--scenes", os.path.join(work, "scenes"), "--assets", os.path.join(ROOT, "assets"),
                        "--frames", "2", "--screenshot", shot], check=True,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        width, height, rows = look.read_png(shot)
        if (width, height) != (1280, 720):
            sys.exit("make-notice: the window was %d x %d, not 1280 x 720" % (width, height))
        x0, y0 = 640 - WIDTH // 2, 360 - HEIGHT // 2  # the banner's top left (rows run top first)
        crop = [row[x0 * 3:(x0 + WIDTH) * 3] for row in rows[y0:y0 + HEIGHT]]
    look.write_png(OUT, WIDTH, HEIGHT, crop)
    print("make-notice: wrote " + os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main()
