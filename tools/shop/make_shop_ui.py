#!/usr/bin/env python3
"""Writes the shop's interface templates: assets/UI/ShopPanel.json (the shop screen, its
button, the coin counter and the flying coins), assets/UI/ShopTile.json (one entry's tile) and
assets/UI/FlyingCoin.json. Canvas units are the portrait reference of 1080 x 1920.

Run from the repository root: tools/shop/make_shop_ui.py [--out FOLDER]
(--out writes the templates elsewhere; the tests compare that with the shipped ones.)
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "text"))
from keys import words  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
UI = os.path.join(ROOT, "assets", "UI")
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

INK = [0.17, 0.19, 0.27, 1]
WHITE = [1, 1, 1, 1]
SHEET = [0.97, 0.95, 0.91, 1]
# Shades that carry white text at 4.5:1 or more (WCAG AA, checked by the screen text tests).
GREEN = [0.16, 0.50, 0.22, 1]
PURPLE = [0.47, 0.26, 0.80, 1]
BLUE = [0.11, 0.40, 0.78, 1]
ORANGE = [1.0, 0.6, 0.16, 1]


def rect(amin=(0.5, 0.5), amax=None, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=0):
    return rect((0, 0), (1, 1), size=(-2 * inset, -2 * inset))


def node(name, components, children=None, active=True, node_id=None):
    n = {"name": name, "components": components}
    if not active:
        n["active"] = False
    if node_id:
        n["id"] = node_id
    if children:
        n["children"] = children
    return n


def image(sprite=None, color=WHITE, raycast=False, preserve=False, node_id=None):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "@Sprites/" + sprite
    if preserve:
        c["preserveAspect"] = True
    if node_id:
        c["id"] = node_id
    return c


def text(value, size, color=INK, align="MiddleCenter", node_id=None, bold=True, min_size=None):
    c = {"type": "Text", **words(value), "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False, "resizeTextForBestFit": True, "resizeTextMaxSize": size,
         "resizeTextMinSize": min_size or max(10, size // 2)}
    if bold:
        c["font"] = "@Fonts/DejaVuSans-Bold"
    if node_id:
        c["id"] = node_id
    return c


def button(node_id=None, on_click=None, target=None, one_shot=False):
    c = {"type": "Button"}
    if node_id:
        c["id"] = node_id
    if on_click:
        c["onClick"] = on_click
    if target:
        c["targetGraphic"] = target
    if one_shot:
        c["oneShot"] = True  # a double tap acts once
    return c


def call(target, method, arg=None):
    c = {"target": target, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def write(name, data):
    with open(os.path.join(UI, name + ".json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def tile():
    rarity = [{"key": "shop.rarity.common", "color": [0.36, 0.43, 0.52, 1]},
              {"key": "shop.rarity.rare", "color": [0.13, 0.40, 0.78, 1]},
              {"key": "shop.rarity.epic", "color": [0.52, 0.20, 0.75, 1]}]
    frame = node("Frame", [stretch(), image("Shop/UI/Round", WHITE, raycast=True, node_id="frameImage")], [
        node("Selected", [rect((0, 0), (1, 1), size=(22, 22)), image("Shop/UI/Round", GREEN)],
             active=False, node_id="selected"),
        # The roulette's light on a tile, for players who turned motion off (the others see it jump).
        node("Lit", [rect((0, 0), (1, 1), size=(22, 22)), image("Shop/UI/Round", ORANGE)], active=False, node_id="lit"),
        node("Face", [stretch(), image("Shop/UI/Round", WHITE)]),
        node("Plank", [rect((0, 0), (1, 0), pos=(0, 0), size=(0, 64), pivot=(0.5, 0)),
                       image("Shop/UI/Round", [0.36, 0.43, 0.52, 1], node_id="plank")],
             [node("Rarity", [rect((0, 0), (1, 1), size=(-36, 0)),
                               text("shop.rarity.common", 30, WHITE, node_id="rarity")])]),
        node("Icon", [rect((0.5, 1), pos=(0, -14), size=(196, 196), pivot=(0.5, 1)),
                      image(None, WHITE, preserve=True, node_id="icon")]),
        node("Price", [rect((0.5, 0), pos=(0, 72), size=(260, 56), pivot=(0.5, 0))], [
            node("Coin", [rect((0, 0.5), pos=(30, 0), size=(44, 44)), image("Shop/UI/Coin")]),
            node("Cost", [rect((0, 0), (1, 1), pos=(26, 0), size=(-60, 0)), text("0", 40, INK, node_id="cost")])],
             node_id="price"),
        node("Lock", [rect((0, 1), pos=(14, -14), size=(60, 60), pivot=(0, 1)), image("Shop/UI/Lock", [0.35, 0.37, 0.45, 0.85])],
             node_id="lock"),
        node("Ads", [rect((1, 1), pos=(-10, -10), size=(140, 64), pivot=(1, 1)), image("Shop/UI/Pill", BLUE, raycast=True),
                     button("ads")],
             [node("Video", [rect((0, 0.5), pos=(34, 0), size=(44, 44)), image("Shop/UI/Video", WHITE)]),
              node("Label", [rect((0, 0), (1, 1), pos=(22, 0), size=(-50, 0)), text("shop.ad", 30, WHITE)])],
             node_id="adsNode"),
        node("Check", [rect((1, 1), pos=(8, 8), size=(76, 76), pivot=(1, 1)), image("Shop/UI/Round", GREEN)],
             [node("Mark", [rect(size=(52, 52)), image("Shop/UI/Check", WHITE)])], active=False, node_id="check"),
    ], node_id="frame")
    return {"name": "ShopTile", "components": [
        rect(size=(300, 340)),
        {"type": "Animator", "updateMode": "UnscaledTime", "runtimeAnimatorController": "@Animations/ShopTile"},
        {"type": "ShopItem", "id": "tile", "iconImage": "#icon", "rarityText": "#rarity", "costText": "#cost",
         "adsButton": "#ads", "rarityPlank": "#plank", "rarityParams": rarity,
         "onOpen": [call("#lock", "SetActive", False), call("#price", "SetActive", False),
                    call("#adsNode", "SetActive", False)],
         "onClose": [call("#lock", "SetActive", True), call("#price", "SetActive", True)],
         "onActivate": [call("#selected", "SetActive", True), call("#check", "SetActive", True)],
         "onDisactivate": [call("#selected", "SetActive", False), call("#check", "SetActive", False)],
         "onLit": [call("#lit", "SetActive", True)], "onUnlit": [call("#lit", "SetActive", False)]},
        button(on_click=[call("#tile", "Activate")], target="#frameImage"),
    ], "children": [frame]}


def page(index):
    return node("Page%d" % index, [
        rect((0, 0), (1, 1), pos=(0, -6), size=(-40, -150)),
        {"type": "RectMask"},
        {"type": "Image", "color": [1, 1, 1, 0.001], "raycastTarget": True},
        {"type": "ScrollRect", "id": "scroll%d" % index, "content": "#content%d" % index},
        {"type": "ItemsPanel", "id": "items%d" % index, "scrollRect": "#scroll%d" % index},
    ], [node("Content", [
        rect((0, 1), (1, 1), pos=(0, 0), size=(0, 400), pivot=(0.5, 1)),
        {"type": "GridLayoutGroup", "cellSize": [300, 340], "spacing": [36, 36], "constraint": "FixedColumnCount",
         "constraintCount": 3, "childAlignment": "UpperCenter",
         "padding": {"left": 0, "right": 0, "top": 30, "bottom": 30}},
        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"},
    ], node_id="content%d" % index)], node_id="page%d" % index)


def tab(index, label, icon):
    x = 210 + index * 330
    return node("Tab%d" % index, [
        rect((0, 1), pos=(x, -2), size=(310, 150), pivot=(0.5, 0)),
        image("Shop/UI/Tab", SHEET, raycast=True, node_id="tabImage%d" % index),
        {"type": "CanvasGroup"},
        button("tabButton%d" % index, target="#tabImage%d" % index),
        {"type": "ShopPageButton", "id": "tab%d" % index, "button": "#tabButton%d" % index, "inactiveAlpha": 0.8},
    ], [node("Icon", [rect((0, 0.5), pos=(70, 6), size=(110, 110)), image("Shop/" + icon, WHITE, preserve=True)]),
        node("Label", [rect((0, 0), (1, 1), pos=(50, 6), size=(-120, -30)), text(label, 40, INK, "MiddleCenter")])])


def action(name, node_id, color, icon, label, label_id=None, pos=(0, 0), width=320, on_click=None, extra=(),
           sub=None):
    """A pill button with an icon and a label; with sub (a key and an id) the label takes the
    lower part and the sub line, smaller and on up to two lines, the upper part."""
    if sub:
        label_components = [rect((0, 0), (1, 0.43), pos=(44, 4), size=(-140, -8)),
                            text(label, 42, WHITE, node_id=label_id, min_size=23)]
    else:
        label_components = [rect((0, 0), (1, 1), pos=(44, 0), size=(-140, -30)),
                            text(label, 46, WHITE, node_id=label_id)]
    label_components += list(extra)
    children = [node("Icon", [rect((0, 0.5), pos=(66, 0), size=(74, 74)), image(icon, WHITE, preserve=True)]),
                node("Label", label_components)]
    if sub:
        sub_key, sub_id = sub
        children.append(node("Name", [rect((0, 0.43), (1, 1), pos=(44, -2), size=(-140, -8)),
                                      text(sub_key, 32, WHITE, node_id=sub_id)]))
    return node(name, [
        rect((0.5, 0), pos=pos, size=(width, 140), pivot=(0.5, 0)),
        image("Shop/UI/Pill", color, raycast=True, node_id=node_id + "Image"),
        button(node_id, on_click=on_click, target="#" + node_id + "Image"),
    ], children, node_id=node_id + "Node")


def shop_panel():
    # The window keeps above the banner; its blocker reaches past both edges of it, so no tap
    # passes through to the game.
    window = node("Window", [stretch(), {"type": "SafeArea", "aboveBanner": True}], [
        node("Blocker", [rect((0, 0), (1, 1), size=(0, 1000)), image(None, [0.1, 0.12, 0.2, 0.0], raycast=True)]),
        # The bar reaches past the safe area's top, behind a notch, to the screen's edge.
        node("TopBar", [rect((0, 1), (1, 1), pos=(0, 300), size=(0, 550), pivot=(0.5, 1)),
                        image(None, [0.12, 0.14, 0.22, 0.94])]),
        node("Title", [rect((0.5, 1), pos=(0, -70), size=(600, 120), pivot=(0.5, 1)), text("shop.title", 84, WHITE)]),
        node("Close", [rect((0, 1), pos=(50, -60), size=(130, 130), pivot=(0, 1)),
                       image("Shop/UI/Round", [0.93, 0.33, 0.32, 1], raycast=True, node_id="closeImage"),
                       button("close", on_click=[call("#shop", "Disactivate")], target="#closeImage", one_shot=True)],
             [node("X", [rect(size=(80, 80)), image("Shop/UI/Close", WHITE)])]),
        node("Sheet", [rect((0, 0), (1, 0), pos=(0, 0), size=(0, 994), pivot=(0.5, 0)), image(None, SHEET, raycast=True)], [
            tab(0, "shop.tab.outfits", "OutfitTomato"), tab(1, "shop.tab.hats", "HatCap"),
            tab(2, "shop.tab.extras", "ExtraGlasses"),
            node("Pages", [rect((0, 0), (1, 1), pos=(0, 77), size=(0, -164))], [page(0), page(1), page(2)]),
            node("Actions", [rect((0, 0), (1, 0), pos=(0, 30), size=(0, 140), pivot=(0.5, 0)),
                             {"type": "HorizontalLayoutGroup", "spacing": 24, "childAlignment": "MiddleCenter",
                              "childForceExpandWidth": False, "childForceExpandHeight": False}], [
                action("Buy", "buy", GREEN, "Shop/UI/Coin", "0", "buyCost", pos=(-340, 0), sub=("shop.buy", "buyName")),
                action("Random", "unlock", PURPLE, "Shop/UI/Dice", "500", "unlockCost", pos=(0, 0),
                       on_click=[call("#roulette", "StartRoulette")]),
                action("FreeCoins", "freeCoins", BLUE, "Shop/UI/Video", "+250", "freeCoinsLabel", pos=(340, 0),
                       on_click=[call("#coinsForAds", "GetCoinsForAds", "#freeCoinsNode")],
                       extra=[{"type": "FormattedText", "id": "freeCoinsFormat", "format": "+{0}", "values": ["250"]}]),
            ]),
        ]),
    ], active=False, node_id="window")

    # The balance and the shop button's badge sit over the heads-up display's own balance and
    # shop button (same places, inside the same safe area), which this layer keeps up to date.
    counter = node("CoinCounter", [rect((1, 1), pos=(-34, -190), size=(270, 80), pivot=(1, 1)),
                                   image("UI/Chip", [0.118, 0.157, 0.271, 1])], [
        node("Coin", [rect((0, 0.5), pos=(79, 0), size=(70, 70)), image("UI/Coin")], node_id="coinTarget"),
        node("Count", [rect((0, 0), (1, 1), pos=(45, 0), size=(-130, -16)), text("0", 50, WHITE, node_id="coinsText")]),
    ])
    badge = node("ShopBadge", [
        rect((1, 1), pos=(-20, -16), size=(58, 58), pivot=(1, 1)),
        {"type": "ShopButtonNotificator", "shopPanel": "#shop", "unclockRoulette": "#roulette",
         "onActive": [call("#badge", "SetActive", True)], "onDisactive": [call("#badge", "SetActive", False)]},
    ], [node("Badge", [stretch(), image("Shop/UI/Round", [0.93, 0.2, 0.25, 1])],
             [node("Mark", [stretch(), text("!", 44, WHITE)])], active=False, node_id="badge")],
        node_id="badgeNode")
    hud = node("Hud", [stretch(), {"type": "SafeArea", "aboveBanner": True}], [counter, badge], node_id="hudLayer")

    return {"name": "Shop", "components": [
        {"type": "ShopPanel", "id": "shop", "coinsText": "#coinsText", "shopItemTemplate": "@UI/ShopTile",
         "resourcesPath": "Shop", "cameraLocalOffset": [0, 1.0, 10.5],
         "cameraAddLocalRotation": [14.5, 0, 0], "buyButton": "#buy", "buyButtonCostText": "#buyCost",
         "merch": [{"scinType": "outfit", "itemsPanel": "#items0", "shopPageButton": "#tab0"},
                   {"scinType": "hat", "itemsPanel": "#items1", "shopPageButton": "#tab1", "cameraLook": "Head"},
                   {"scinType": "extra", "itemsPanel": "#items2", "shopPageButton": "#tab2"}],
         "onActivate": [call("#window", "SetActive", True), call("#badgeNode", "SetActive", False)],
         "onDisactivate": [call("#window", "SetActive", False), call("#badgeNode", "SetActive", True)],
         "buyButtonNameText": "#buyName", "buyButtonFormat": "shop.buy_named"},
        {"type": "UnlockRoulette", "id": "roulette", "unlockButton": "#unlock", "unlockCost": 500,
         "unlockButtonCostText": "#unlockCost", "duration": 3, "selectElementTime": 0.45, "pulseAnimationSpeed": 1.4,
         "curve": {"keys": [[0, 0.12], [0.5, 0.25], [0.8, 0.55], [1, 1]]}},
        {"type": "FlyingCoinsManager", "coinFlyTime": 0.75,
         "coinsPool": {"pooledObject": "@UI/FlyingCoin", "startPoolSize": 10, "objectsParent": "#coinLayer"}},
        {"type": "CoinsForAdsManager", "id": "coinsForAds", "count": 250, "coinsCount": 10, "flyingTo": "#coinTarget",
         "countTextList": ["#freeCoinsFormat"]},
    ], "children": [
        node("ShopCanvas", [{"type": "Canvas", "sortOrder": 20}, {"type": "RectTransform"}], [
            window, hud, node("Coins", [stretch()], node_id="coinLayer")]),
    ]}


def flying_coin():
    return {"name": "FlyingCoin", "components": [
        rect(size=(84, 84)), image("Shop/UI/Coin"),
        {"type": "FlyingCoin", "maxOffsetRange": [-240, 240], "startRadiusRange": [120, 280],
         "maxScaleRange": [0.6, 0.8], "radiusTimePart": 0.25,
         "moveCurve": {"keys": [[0, 0], [0.5, 0.3], [1, 1]]},
         "offsetCurve": {"keys": [[0, 0], [0.5, 1], [1, 0]]},
         "scaleCurve": {"keys": [[0, 0], [1, 1]]},
         "radiusCurve": {"keys": [[0, 0], [0.5, 0.85], [1, 1]]}}]}


def main():
    global UI
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=UI)
    UI = parser.parse_args().out
    os.makedirs(UI, exist_ok=True)
    write("ShopTile", tile())
    write("ShopPanel", shop_panel())
    write("FlyingCoin", flying_coin())


if __name__ == "__main__":
    main()
