#!/usr/bin/env python3
"""The asset checker finds faults: each case breaks one rule in a copy of the committed assets and
expects scripts/check-assets to fail naming it. A checker that passed everything would pass the real
assets too, so this is what makes its verdict on them worth something.

Usage: check_assets_faults.py <source folder>"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile


def first(pattern, replacement):
    """Replace the first match of a regular expression."""
    return lambda text: re.sub(pattern, replacement, text, count=1, flags=re.M)


def count_plus_one(key):
    def change(text):
        m = re.search(rf"{key}: \*(\d+) {{", text)
        return text[:m.start(1)] + str(int(m.group(1)) + 1) + text[m.end(1):]
    return change


def set_png_colour_type(data):
    # IHDR's colour type byte; a palette picture is none the engine reads.
    return data[:25] + bytes([3]) + data[26:]


# (file, edit, words the checker's report must hold)
CASES = [
    ("brute_jab.fbx", count_plus_one("KeyTime"), "values"),
    ("brute_idle.fbx", first(r"^\tModel: ", "    Model: "), "indented with blanks"),
    ("brute_body.fbx", first(r"(PolygonVertexIndex: \*\d+ \{\n\t+a: \d+),", r"\1, "), "cannot read as written"),
    ("bg.fbx", first(r"(PolygonVertexIndex: \*\d+ \{\n\t+a: \d+,\d+,)-\d+", r"\g<1>2"), "is not a triangle"),
    ("girl_hop.fbx", first(r'"TimeMode", "enum", "", "",6', '"TimeMode", "enum", "", "",11'), "time modes"),
    ("bg.fbx", first(r'^(\t+)(P: "Lcl Scaling".*)$', r'\1\2\n\1P: "UserValue", "KString", "", "", "x"'),
     "text locator"),
    ("girl_body.fbx", first(r'"Pose::GirlBindPose", "BindPose"', '"Pose::GirlBindPose", "RestPose"'),
     "bind poses; one needed"),
    ("brute_body.fbx", first(r"(Transform: \*16 \{\n\t+a: (?:[^,]+,){12})[^,]+", r"\g<1>7"),
     "Transform is not inverse"),
    ("brute_body.fbx", first(r"(Weights: \*\d+ \{\n\t+a: )1(,|\n)", r"\g<1>0.5\2"), "sum to"),
    ("brute_hithead.fbx", first(r"^Objects:  \{\n", 'Objects:  {\n\tMaterial: 999999, "Material::Stray", "" {\n\t}\n'),
     "in an animation layer"),
    ("brute_kick.fbx", first(r'"LocalStop", "KTime", "Time", "",\d+', '"LocalStop", "KTime", "Time", "",0'),
     "LocalStop is not the last key"),
    ("girl_jab.fbx", first(r"(KeyAttrFlags: \*1 \{\n\t+a: )24836", r"\g<1>8"), "keys not linear"),
    ("girl_cross.fbx", first(r'^\tModel: (\d+), "Model::Neck", "Null"', r'\tModel: \1, "Model::Collar", "Null"'),
     "is no bone of the body"),
    ("bg.fbx", first(r'"Material::ArenaWall"', '"Material::BruteSkin"'), "the library shares it"),
    ("bg.fbx", first(r'(Model: \d+, "Model::ArenaCamera", "Camera" \{\n(?:.*\n){2}\t+P: "Lcl Translation", '
                     r'"Lcl Translation", "", "A",0,500,)[\d.]+', r"\g<1>1800"), "out of view"),
    ("bg.fbx", first(r'("Intensity", "Number", "", "A",)[\d.]+', r"\g<1>100"), "reaches the fight at"),
    ("brute_skin.png", set_png_colour_type, "colour type 3"),
    ("brute.xml", first(r'type="notify"', 'type="Notify"'), "active notify"),
    ("girl.xml", first(r'type="play"', 'type="playlist"'), "only plain play listeners"),
    ("brute.xml", first(r'<d name="L_ATTACK1" value="8"/>', '<d name="L_ATTACK1" value="108"/>'),
     "must carry its state id"),
    ("girl.xml", first(r'(<walkforward id="ST_WALKTOWARDS">\n.*\n\s*<transitions>\n)\s*<transition id="ST_IDLE"/>\n',
                       r"\1"), "never stops"),
    ("brute.xml", first(r'(<a id="L_KO1" loops="1") onEnd="pause"', r"\1"), "pause at their end"),
    ("brute.xml", first(r'(<jab id="ST_ATTACK1">\n(?:.*\n){2})(?:.*\n){8}', r"\1"), "cannot be hit into"),
    ("girl.xml", first(r'name="M_HIT3" type="notify" start="7" end="9"', 'name="M_HIT3" type="notify" start="3" end="5"'),
     "furthest out at frame"),
    ("girl.xml", first(r'name="M_HIT1" type="notify" start="4" end="6"', 'name="M_HIT1" type="notify" start="4" end="5"'),
     "at least 2 frames wide"),
    ("brute.xml", first(r'<sounds mastervolume="100%">\n(\s*)<layer id="L_HIT1">',
                        r'<sounds mastervolume="100%">\n\1<layer id="L_ATTACK1">'), "count as a blow"),
    ("brute.xml", first(r'<states default="ST_IDLE">', '<states default="ST_REST">'), "not defined before use"),
    ("girl.xml", first(r"<head>", "<head>\n  <!-- the girl's head -->"), "comment holds a quote"),
    ("interface.html", first(r"width: 40%; height: 20px; background-color: #f4c430;",
                             "height: 20px; background-color: #f4c430;"), "declares no width"),
    ("interface.html", first(r'<div id="hud">', "<div id='hud'>"), "double quotes"),
    ("interface.html", first(r"#leftlife \{ width: 1px; height: 20px; background-color: #b3161c; \}",
                             "#leftlife { width: 1px; height: 20px; background-color: #f4c430; }"), "distinct background"),
    ("interface.html", first(r"<div id=\"badge\"></div>", '<div id="badge">VS</div>'), "the page is to hold none"),
]


def run_case(source, case):
    file_name, edit, expected = case
    with tempfile.TemporaryDirectory() as folder:
        graphics = os.path.join(folder, "graphics")
        shutil.copytree(source, graphics)
        path = os.path.join(graphics, file_name)
        if file_name.endswith(".png"):
            data = open(path, "rb").read()
            changed = edit(data)
            open(path, "wb").write(changed)
        else:
            text = open(path, encoding="utf-8").read()
            changed = edit(text)
            open(path, "w", encoding="utf-8", newline="\n").write(changed)
        if changed == (data if file_name.endswith(".png") else text):
            return f"{file_name} / {expected!r}: the edit changed nothing"
        checker = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                               "scripts", "check-assets")
        result = subprocess.run([sys.executable, checker, "--graphics", graphics, "--sounds",
                                 os.path.join(folder, "no-sounds"), "--skip-assimp"],
                                capture_output=True, text=True)
        if result.returncode != 1 or expected not in result.stdout:
            return f"{file_name} / {expected!r}: exit {result.returncode}, report:\n{result.stdout[-2000:]}"
    return None


def main():
    source = sys.argv[1]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        failures = [f for f in pool.map(lambda case: run_case(source, case), CASES) if f]
    for failure in failures:
        print("NOT FOUND:", failure)
    print(f"check_assets_faults: {len(CASES)} faults, {len(CASES) - len(failures)} found")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
