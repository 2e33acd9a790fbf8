#!/usr/bin/env python3
"""Writes the level templates made from layouts (tools/levels/layouts.py), in the format of the
hand-made ones.

Each layout names its room, walls, doors, guards, objects and places in metres (x right, z
forward, the room centred on the origin). The navmesh is not baked here: run tiptoe-bake on the
written files afterwards (tools/levels/remake.sh does both).

    tools/levels/make_levels.py [--assets DIR] [LEVEL ...]
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layouts import CHAPTERS, LEVELS  # noqa: E402

WALL_LAYER = 10
WALL_HEIGHT = 0.8
WALL_THICK = 0.4
DOOR_GAP = 1.3  # the door frame's posts stand 1.2 m apart


def box(name, pos, size, material, layer=None, shadows=False):
    look = {"type": "MeshRenderer", "sharedMaterials": ["@Materials/" + material]}
    if not shadows:
        look["castShadows"] = False
    node = {
        "name": name,
        "transform": {"position": [round(v, 3) for v in pos]},
        "components": [{"type": "BoxCollider", "size": [round(v, 3) for v in size]}],
        "children": [{
            "name": "Look",
            "transform": {"scale": [round(v, 3) for v in size]},
            "components": [{"type": "MeshFilter", "mesh": "@Primitives/Box"}, look],
        }],
    }
    if layer is not None:
        node["layer"] = layer
    return node


def floor(w, d, material):
    return {
        "name": "Floor",
        "transform": {"position": [0, -0.5, 0]},
        "components": [{"type": "BoxCollider", "size": [w, 1, d]}],
        "children": [{
            "name": "Look",
            "transform": {"position": [0, 0.5, 0], "scale": [w / 10, 1, d / 10]},
            "components": [{"type": "MeshFilter", "mesh": "@Primitives/Plane"},
                           {"type": "MeshRenderer", "sharedMaterials": ["@Materials/" + material]}],
        }],
    }


def wall_run(name, axis, at, start, end, doors, material):
    """A straight wall from start to end along `axis` ('x' or 'z') at the other coordinate `at`,
    with a gap for a door at each position in `doors`. A door given as (position, plate) is a
    gate, held shut until that activator plate (numbered from 1) lights up."""
    gates = {d[0]: d[1] for d in doors if isinstance(d, (tuple, list))}
    cuts = sorted(d[0] if isinstance(d, (tuple, list)) else d for d in doors)
    pieces, lo = [], start
    for c in cuts:
        pieces.append((lo, c - DOOR_GAP / 2))
        lo = c + DOOR_GAP / 2
    pieces.append((lo, end))
    nodes = []
    for i, (a, b) in enumerate(pieces):
        if b - a < 0.05:
            continue
        mid, length = (a + b) / 2, b - a
        label = name if len(pieces) == 1 else f"{name}{i + 1}"
        if axis == "x":
            nodes.append(box(label, (mid, WALL_HEIGHT / 2, at), (length, WALL_HEIGHT, WALL_THICK), material, WALL_LAYER))
        else:
            nodes.append(box(label, (at, WALL_HEIGHT / 2, mid), (WALL_THICK, WALL_HEIGHT, length), material, WALL_LAYER))
    for j, c in enumerate(cuts):
        pos = [c, 0, at] if axis == "x" else [at, 0, c]
        node = {"template": "Interactables/Door", "name": f"{name}Door{j + 1}",
                "transform": {"position": pos, "rotation": [0, 0 if axis == "x" else 90, 0]}}
        if c in gates:
            node.update(template="Interactables/Gate", name=f"{name}Gate{j + 1}",
                        overrides={"door.activator": f"#plate{gates[c]}"})
        nodes.append(node)
    return nodes


def outer_walls(w, d, material):
    hw, hd = w / 2 + WALL_THICK / 2, d / 2 + WALL_THICK / 2
    return [
        box("WallNorth", (0, WALL_HEIGHT / 2, hd), (w + 2 * WALL_THICK, WALL_HEIGHT, WALL_THICK), material, WALL_LAYER),
        box("WallSouth", (0, WALL_HEIGHT / 2, -hd), (w + 2 * WALL_THICK, WALL_HEIGHT, WALL_THICK), material, WALL_LAYER),
        box("WallEast", (hw, WALL_HEIGHT / 2, 0), (WALL_THICK, WALL_HEIGHT, d), material, WALL_LAYER),
        box("WallWest", (-hw, WALL_HEIGHT / 2, 0), (WALL_THICK, WALL_HEIGHT, d), material, WALL_LAYER),
    ]


def placed(template, name, x, z, rot=0, **extra):
    node = {"template": template, "name": name,
            "transform": {"position": [x, 0, z], "rotation": [0, rot, 0]}}
    node.update(extra)
    return node


def patrol(points, options):
    """The overrides of a patrol of two or more points: back and forth (turning at both ends)
    or, with `loop`, round and round; `waits` names the points (from 0) where it stands a while."""
    if len(points) == 2 and not options:
        return {}  # the templates' own: back and forth, a turn at each end
    loop = options.get("loop", False)
    events = {} if loop else {0: "TurnAtEnd", len(points) - 1: "TurnAtEnd"}
    for k in options.get("waits", []):
        events[k] = "WaitHere"
    out = {"patrol.splineEvents": [{"nodeIndex": k, "nodeSettings": "@Patrols/" + v}
                                   for k, v in sorted(events.items())]}
    if loop:
        out["move.loopType"] = "loop"
    if len(points) > 2:
        out["move.pathType"] = "linear"  # a curve through the corners could cut a wall's
    return out


def build(number, layout):
    chapter = CHAPTERS[layout["chapter"]]
    w, d = layout["size"]
    children = [floor(w, d, chapter["floor"])] + outer_walls(w, d, chapter["wall"])
    for i, wall in enumerate(layout.get("walls", [])):
        axis, at, start, end = wall[:4]
        doors = wall[4] if len(wall) > 4 else []
        children += wall_run(f"Inner{i + 1}", axis, at, start, end, doors, chapter["wall"])
    for i, (x, z, sx, sz) in enumerate(layout.get("blocks", [])):
        children.append(box(f"Block{i + 1}", (x, WALL_HEIGHT / 2, z), (sx, WALL_HEIGHT, sz), chapter["wall"], WALL_LAYER))
    for i, (x, z) in enumerate(layout.get("traps", [])):
        children.append(placed("Interactables/Trap", f"Trap{i + 1}", x, z))
    for i, (x, z) in enumerate(layout.get("water", [])):
        children.append(placed("Interactables/Water", f"Water{i + 1}", x, z))
    radius, angle = layout.get("view", chapter["view"])
    sight = {"fov.viewRadius": radius, "fov.viewAngle": angle}
    for i, guard in enumerate(layout.get("guards", [])):
        kind, points = guard[0], guard[1]
        rot = guard[2] if len(guard) > 2 else 0
        options = guard[3] if len(guard) > 3 else {}
        name = f"{kind}{i + 1}"
        # A guard of its own sight sees nearer or farther than the rest of the level's.
        own = options.get("view")
        seen = {"fov.viewRadius": own[0], "fov.viewAngle": own[1]} if own else sight
        options = {k: v for k, v in options.items() if k != "view"}
        if kind in ("Watcher", "Camera"):
            x, z = points
            overrides = dict(seen)
            if "turns" in options:
                overrides["patrol.splineEvents"] = [{"nodeIndex": 0, "nodeSettings": "@Patrols/" + options["turns"]}]
            children.append(placed("Guards/" + kind, name, x, z, rot, overrides=overrides))
            continue
        path_id = f"path{i + 1}"
        children.append({"name": path_id, "id": path_id, "components": [{"type": "PathManager"}],
                         "children": [{"name": f"P{k}", "transform": {"position": [px, 0, pz]}}
                                      for k, (px, pz) in enumerate(points)]})
        x, z = points[0]
        children.append(placed("Guards/" + kind, name, x, z, rot,
                               overrides={"move.pathContainer": "#" + path_id, **seen, **patrol(points, options)}))
    px, pz = layout["player"]
    children.append(placed("Characters/Player", "Player", px, pz))
    counts = {}
    for kind, x, z in layout["objects"]:
        counts[kind] = counts.get(kind, 0) + 1
        children.append(placed("Objects/" + kind, f"{kind}{counts[kind]}", x, z))
    place_ids = []
    for kind, x, z in layout["places"]:
        counts[kind + "Place"] = counts.get(kind + "Place", 0) + 1
        pid = f"place{len(place_ids) + 1}"
        place_ids.append(pid)
        children.append(placed(f"Objects/{kind}Place", f"{kind}Place{counts[kind + 'Place']}", x, z, id=pid))
    # A plate follows every place, or only the places it names (numbered from 1).
    gated = {d[1] for wall in layout.get("walls", []) if len(wall) > 4
             for d in wall[4] if isinstance(d, (tuple, list))}
    for i, plate in enumerate(layout.get("plates", [])):
        x, z = plate[:2]
        follows = [place_ids[k - 1] for k in plate[2]] if len(plate) > 2 else place_ids
        node = {"template": "Interactables/ActivatorPlate", "name": f"Plate{i + 1}",
                "transform": {"position": [x, 0, z]},
                "overrides": {"activator.activationObjects": ["#" + p for p in follows]}}
        if i + 1 in gated:
            node["id"] = f"plate{i + 1}"
        children.append(node)
    return {
        "name": f"Level{number}",
        "components": [{"type": "Level", "steps": ["@Types/" + s for s in layout["steps"]], "bytes": ""}],
        "children": children,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", default=os.path.join(here, "..", "..", "assets"))
    ap.add_argument("levels", nargs="*", type=int)
    args = ap.parse_args()
    numbers = args.levels or sorted(n for n in LEVELS if "size" in LEVELS[n])
    for n in numbers:
        layout = LEVELS[n]
        if "size" not in layout:
            sys.exit(f"make_levels: level {n} is made by hand, not from a layout")
        path = os.path.normpath(os.path.join(args.assets, "Levels", f"Level{n} Variant.json"))
        with open(path, "w") as f:
            json.dump(build(n, layout), f, indent=1)
            f.write("\n")
        print(path)


if __name__ == "__main__":
    main()
