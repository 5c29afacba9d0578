#!/usr/bin/env python3
"""Triangulates the polygons of an ASCII FBX file: each polygon of n corners becomes the fan of n - 2
triangles (0, k, k + 1), and every array given per polygon corner (normals, binormals, tangents with
their W arrays, texture coordinate indices) is rewritten to the new corners. Arrays must be on one line,
as the authoring tools write them. Usage: triangulate_fbx.py INPUT OUTPUT
"""

import re
import sys

PER_CORNER = {"Normals": 3, "NormalsW": 1, "Binormals": 3, "BinormalsW": 1, "Tangents": 3, "TangentsW": 1,
              "UVIndex": 1}
ARRAY = re.compile(r"^(\t*)(\w+): \*(\d+) \{\n(\t*)a: ([^\n]*)\n", re.M)


def fan(polygons):
    """The new index list and, for each new corner, the old corner it copies."""
    indices, corners, start = [], [], 0
    for position, value in enumerate(polygons):
        if value >= 0:
            continue
        polygon = list(range(start, position + 1))
        for k in range(1, len(polygon) - 1):
            chosen = [polygon[0], polygon[k], polygon[k + 1]]
            for n, corner in enumerate(chosen):
                point = polygons[corner] if polygons[corner] >= 0 else ~polygons[corner]
                indices.append(~point if n == 2 else point)
                corners.append(corner)
        start = position + 1
    return indices, corners


def triangulate(text):
    out, position, corners = [], 0, None
    for match in ARRAY.finditer(text):
        indent, name, count, inner, values = match.groups()
        items = values.split(",")
        if name == "PolygonVertexIndex":
            items, corners = fan([int(v) for v in items])
            items = [str(v) for v in items]
        elif name in PER_CORNER and corners is not None:
            width = PER_CORNER[name]
            items = [items[corner * width + c] for corner in corners for c in range(width)]
        else:
            continue
        out.append(text[position:match.start()])
        out.append(f"{indent}{name}: *{len(items)} {{\n{inner}a: {','.join(items)}\n")
        position = match.end()
    out.append(text[position:])
    return "".join(out)


def main():
    with open(sys.argv[1], newline="") as source:
        text = source.read()
    with open(sys.argv[2], "w", newline="") as target:
        target.write(triangulate(text))


if __name__ == "__main__":
    main()
