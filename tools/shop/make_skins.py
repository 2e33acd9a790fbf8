#!/usr/bin/env python3
"""Writes the shop's catalogue (assets/Shop), the skin materials (assets/Materials/Shop) and the
player's rig (assets/Characters/PlayerRig.json: the plain rig of Characters/Rig.json with the
skin looks added): every look is built from primitives under the bone it follows, hidden until
the shop selects its entry.

Run from the repository root after changing the table below: tools/shop/make_skins.py
[--out FOLDER] (--out writes the assets under another folder; the tests compare that with the
shipped ones).
"""
import argparse
import json
import os
import re

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
ASSETS = os.path.join(ROOT, "assets")

COLORS = {
    "Tomato": [0.88, 0.24, 0.2], "Lime": [0.56, 0.82, 0.26], "Grape": [0.55, 0.33, 0.8],
    "Ninja": [0.13, 0.13, 0.16], "NinjaBand": [0.85, 0.12, 0.16], "Steel": [0.74, 0.77, 0.82],
    "SteelDark": [0.45, 0.48, 0.54], "Gold": [1.0, 0.77, 0.2], "GoldDeep": [0.86, 0.56, 0.1],
    "CapRed": [0.9, 0.2, 0.22], "CapWhite": [0.96, 0.96, 0.94], "Beanie": [0.22, 0.66, 0.4],
    "Party": [0.98, 0.42, 0.7], "PartyDot": [0.3, 0.8, 0.98], "TopBlack": [0.12, 0.12, 0.14],
    "Ruby": [0.86, 0.1, 0.25], "Lens": [0.18, 0.3, 0.55], "Frame": [0.1, 0.1, 0.12],
    "Pack": [0.98, 0.55, 0.16], "PackStrap": [0.45, 0.26, 0.12], "Wing": [0.97, 0.97, 1.0],
}

# Pieces: (bone, primitive, material, position, scale, rotation)
def shell(material):
    """A shirt of the colour over chest, belly and both upper arms."""
    return [
        ("chest", "Capsule", material, [0, 0.05, 0], [0.43, 0.215, 0.265]),
        ("spine", "Capsule", material, [0, 0.06, 0], [0.345, 0.145, 0.22]),
        ("leftUpperArm", "Capsule", material, [0, -0.13, 0], [0.135, 0.175, 0.135]),
        ("rightUpperArm", "Capsule", material, [0, -0.13, 0], [0.135, 0.175, 0.135]),
    ]

OUTFITS = [
    ("OutfitClassic", True, "common", 0, False, []),
    ("OutfitTomato", False, "common", 150, False, shell("Tomato")),
    ("OutfitLime", False, "common", 200, False, shell("Lime")),
    ("OutfitGrape", False, "rare", 450, False, shell("Grape") + [
        ("chest", "Sphere", "Grape", [0, 0.25, -0.12], [0.3, 0.26, 0.18])]),
    ("OutfitNinja", False, "rare", 600, True, shell("Ninja") + [
        ("head", "Cylinder", "NinjaBand", [0, 0.2, 0], [0.27, 0.025, 0.27]),
        ("head", "Box", "NinjaBand", [0, 0.19, -0.16], [0.04, 0.12, 0.02], [20, 0, 0])]),
    ("OutfitKnight", False, "epic", 1200, False, shell("Steel") + [
        ("leftUpperArm", "Sphere", "SteelDark", [0, -0.02, 0], [0.2, 0.14, 0.2]),
        ("rightUpperArm", "Sphere", "SteelDark", [0, -0.02, 0], [0.2, 0.14, 0.2]),
        ("chest", "Box", "SteelDark", [0, 0.06, 0.13], [0.06, 0.2, 0.02])]),
    ("OutfitGold", False, "epic", 1500, False, shell("Gold") + [
        ("chest", "Box", "GoldDeep", [0, 0.02, 0.128], [0.32, 0.035, 0.02]),
        ("spine", "Cylinder", "GoldDeep", [0, 0.0, 0], [0.36, 0.025, 0.23])]),
]

HATS = [
    ("HatNone", True, "common", 0, False, []),
    ("HatCap", False, "common", 120, False, [
        ("head", "Sphere", "CapRed", [0, 0.25, -0.005], [0.285, 0.16, 0.285]),
        ("head", "Box", "CapRed", [0, 0.245, 0.15], [0.22, 0.02, 0.13]),
        ("head", "Sphere", "CapWhite", [0, 0.33, -0.005], [0.04, 0.03, 0.04])]),
    ("HatBeanie", False, "common", 180, False, [
        ("head", "Sphere", "Beanie", [0, 0.255, -0.01], [0.29, 0.23, 0.29]),
        ("head", "Cylinder", "CapWhite", [0, 0.215, -0.01], [0.3, 0.035, 0.3]),
        ("head", "Sphere", "CapWhite", [0, 0.38, -0.01], [0.09, 0.09, 0.09])]),
    ("HatParty", False, "rare", 350, True, [
        ("head", "Cone", "Party", [0, 0.27, 0], [0.2, 0.3, 0.2], [-8, 0, 0]),
        ("head", "Sphere", "PartyDot", [0, 0.575, -0.04], [0.07, 0.07, 0.07])]),
    ("HatTop", False, "rare", 450, False, [
        ("head", "Cylinder", "TopBlack", [0, 0.27, 0], [0.38, 0.012, 0.38]),
        ("head", "Cylinder", "TopBlack", [0, 0.39, 0], [0.22, 0.12, 0.22]),
        ("head", "Cylinder", "Ruby", [0, 0.3, 0], [0.225, 0.025, 0.225])]),
    ("HatCrown", False, "epic", 1000, False, [
        ("head", "Cylinder", "Gold", [0, 0.3, 0], [0.25, 0.05, 0.25])] + [
        ("head", "Cone", "Gold", [0.11 * s, 0.34, 0.11 * c], [0.06, 0.09, 0.06])
        for s, c in [(0, 1), (0.95, 0.31), (0.59, -0.81), (-0.59, -0.81), (-0.95, 0.31)]] + [
        ("head", "Sphere", "Ruby", [0, 0.3, 0.125], [0.05, 0.05, 0.03])]),
]

EXTRAS = [
    ("ExtraNone", True, "common", 0, False, []),
    ("ExtraGlasses", False, "common", 100, False, [
        ("head", "Cylinder", "Lens", [-0.055, 0.15, 0.125], [0.075, 0.008, 0.075], [90, 0, 0]),
        ("head", "Cylinder", "Lens", [0.055, 0.15, 0.125], [0.075, 0.008, 0.075], [90, 0, 0]),
        ("head", "Box", "Frame", [0, 0.155, 0.128], [0.05, 0.012, 0.012]),
        ("head", "Box", "Frame", [-0.12, 0.155, 0.06], [0.012, 0.012, 0.13]),
        ("head", "Box", "Frame", [0.12, 0.155, 0.06], [0.012, 0.012, 0.13])]),
    ("ExtraBackpack", False, "common", 250, False, [
        ("chest", "Box", "Pack", [0, 0.0, -0.2], [0.3, 0.34, 0.15]),
        ("chest", "Box", "PackStrap", [0, -0.07, -0.285], [0.22, 0.12, 0.03]),
        ("chest", "Box", "PackStrap", [-0.1, 0.05, 0.0], [0.04, 0.02, 0.27]),
        ("chest", "Box", "PackStrap", [0.1, 0.05, 0.0], [0.04, 0.02, 0.27])]),
    ("ExtraShades", False, "rare", 300, True, [
        ("head", "Box", "Frame", [0, 0.155, 0.125], [0.25, 0.065, 0.03]),
        ("head", "Box", "Frame", [-0.125, 0.155, 0.06], [0.012, 0.02, 0.13]),
        ("head", "Box", "Frame", [0.125, 0.155, 0.06], [0.012, 0.02, 0.13])]),
    ("ExtraWings", False, "epic", 900, False, [
        ("chest", "Sphere", "Wing", [-0.2, 0.12, -0.2], [0.34, 0.16, 0.04], [0, 20, 30]),
        ("chest", "Sphere", "Wing", [0.2, 0.12, -0.2], [0.34, 0.16, 0.04], [0, -20, -30]),
        ("chest", "Sphere", "Wing", [-0.17, -0.02, -0.19], [0.24, 0.11, 0.035], [0, 20, -20]),
        ("chest", "Sphere", "Wing", [0.17, -0.02, -0.19], [0.24, 0.11, 0.035], [0, -20, 20])]),
]

CAMERAS = {  # (cameraOffset, cameraLookOffset) of an icon, by page, then by entry
    "outfit": ([0.55, 1.5, 1.75], [0, 1.27, 0]),
    "hat": ([0.45, 1.95, 1.25], [0, 1.72, 0]),
    "extra": ([0.45, 1.8, 1.25], [0, 1.62, 0]),
    "ExtraBackpack": ([1.5, 1.7, -2.1], [0, 1.2, 0]),
    "ExtraWings": ([1.5, 1.7, -2.1], [0, 1.2, 0]),
}

PAGES = [("outfit", "outfitScins", OUTFITS), ("hat", "hatScins", HATS), ("extra", "extraScins", EXTRAS)]


def name_key(name):
    """The entry's name in the language tables: OutfitNinja is shop.item.outfit_ninja."""
    return "shop.item." + re.sub(r"(?<!^)([A-Z])", r"_\1", name).lower()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def find(node, node_id):
    if node.get("id") == node_id:
        return node
    for child in node.get("children", []):
        found = find(child, node_id)
        if found:
            return found
    return None


def strip_looks(node):
    node["children"] = [c for c in node.get("children", []) if not c.get("name", "").startswith("Look ")]
    for child in node["children"]:
        strip_looks(child)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=ASSETS)
    out = parser.parse_args().out
    for name, rgb in COLORS.items():
        write(os.path.join(out, "Materials", "Shop", name + ".json"),
              {"type": "Material", "shader": "Lit", "colors": [{"name": "_Color", "value": rgb + [1]}]})
    rig = json.load(open(os.path.join(ASSETS, "Characters", "Rig.json")))
    strip_looks(rig)
    rig["children"] = [c for c in rig["children"] if c.get("name") not in ("Outfits", "Hats", "Extras")]
    for scin_type, controller_id, entries in PAGES:
        elements = []
        for name, default, rarity, cost, ads, pieces in entries:
            asset = {"type": "ShopItemScriptable", "isDefault": default, "rarity": rarity, "cost": cost,
                     "isCanBuyForAds": ads, "scinType": scin_type, "nameKey": name_key(name),
                     "iconSprite": "@Sprites/Shop/" + name}
            camera = CAMERAS.get(name, CAMERAS[scin_type])
            asset["cameraOffset"], asset["cameraLookOffset"] = camera
            write(os.path.join(out, "Shop", name + ".json"), asset)
            # One look object per bone the entry dresses; the default look is an empty one.
            by_bone = {}
            for piece in pieces or [("chest", None, None, None, None)]:
                by_bone.setdefault(piece[0], []).append(piece)
            for bone, bone_pieces in by_bone.items():
                look_id = "look%s_%s" % (name, bone)
                children = []
                for i, piece in enumerate(p for p in bone_pieces if p[1]):
                    mesh, material, position, scale = piece[1:5]
                    transform = {"position": position, "scale": scale}
                    if len(piece) > 5:
                        transform["rotation"] = piece[5]
                    children.append({"name": "%sMesh%d" % (name, i), "transform": transform,
                                     "components": [{"type": "MeshFilter", "mesh": "@Primitives/" + mesh},
                                                    {"type": "MeshRenderer", "sharedMaterials": ["@Materials/Shop/" + material]}]})
                look = {"name": "Look " + name, "id": look_id, "active": default,
                        "components": [{"type": "ScinElement", "id": look_id + "El", "item": "@Shop/" + name}]}
                if children:
                    look["children"] = children
                find(rig, bone).setdefault("children", []).append(look)
                elements.append("#" + look_id + "El")
        rig["children"].append({"name": scin_type.capitalize() + "s", "components": [
            {"type": "ScinController", "id": controller_id, "scinType": scin_type, "scins": elements}]})
    rig["name"] = "PlayerRig"
    write(os.path.join(out, "Characters", "PlayerRig.json"), rig)


if __name__ == "__main__":
    main()
