#!/usr/bin/env python3
"""Writes the game's screen templates (assets/UI/*.json) and their small animator controllers
(assets/UI/Anim/*.json) from one description, so that every screen shares the same palette,
type scale, button shapes and spacing. Run from the repository root after a change:
    python3 tools/ui/make_screens.py [--out FOLDER]
(--out writes the templates elsewhere; the tests compare that with the shipped ones.)
Canvas units: the canvas is 1080 wide and 1920 (9:16) to 2400 (9:20) high; 48 screen pixels
at 540 x 960 are 96 units, so every tap target here is at least 110 units.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "text"))
from keys import words  # noqa: E402

OUT = "assets/UI"

# Palette.
NAVY = [0.118, 0.157, 0.271, 1]
NAVY_SOFT = [0.118, 0.157, 0.271, 0.85]
CREAM = [1.0, 0.973, 0.925, 1]
INK = [0.169, 0.176, 0.259, 1]
MUTED = [0.38, 0.40, 0.48, 1]
MUTED_NOTE = [0.36, 0.38, 0.47, 1]
ORANGE = [1.0, 0.541, 0.239, 1]
GREEN = [0.231, 0.698, 0.451, 1]
PURPLE = [0.482, 0.361, 1.0, 1]
RED = [0.898, 0.282, 0.302, 1]
# Deeper shades for whatever carries text: white on them, or they on cream, reads at 4.5:1
# (WCAG AA, checked by the screen text tests); the bright ones stay for shapes without words.
ORANGE_DEEP = [0.78, 0.31, 0.05, 1]
GREEN_DEEP = [0.14, 0.50, 0.31, 1]
PURPLE_DEEP = [0.42, 0.30, 0.92, 1]
RED_DEEP = [0.76, 0.16, 0.19, 1]
GOLD = [1.0, 0.78, 0.2, 1]
WHITE = [1, 1, 1, 1]
SCRIM = [0.04, 0.05, 0.1, 0.72]
CLEAR = [1, 1, 1, 0]

# Type scale, and the height of a settings row.
SMALL, BODY, BUTTON, TITLE, HUGE = 40, 50, 58, 80, 128
ROW = 116
# The heads-up display's top band (buttons, level, hearts, balance, mission steps).
HUD_BAND = 290
BOLD = "@Fonts/DejaVuSans-Bold"


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, anchor_max=None):
    return {"type": "RectTransform", "anchorMin": list(anchor),
            "anchorMax": list(anchor_max or anchor), "pivot": list(pivot or anchor),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=(0, 0, 0, 0)):
    l, b, r, t = inset
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [(l - r) / 2, (b - t) / 2], "sizeDelta": [-(l + r), -(b + t)]}


def image(color, sprite=None, raycast=False, fill=None, **extra):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if fill:
        c.update({"imageType": "Filled", "fillAmount": 1, **fill})
    if sprite:
        c["sprite"] = "@Sprites/" + sprite
    c.update(extra)
    return c


def text(value, size, color=INK, align="MiddleCenter", bold=False, **extra):
    c = {"type": "Text", **words(value), "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False, "resizeTextForBestFit": True, "resizeTextMinSize": max(18, size // 2),
         "resizeTextMaxSize": size}
    if bold:
        c["font"] = BOLD
    c.update(extra)
    return c


def node(name, components, children=None, id=None, active=True):
    n = {"name": name}
    if id:
        n["id"] = id
    if not active:
        n["active"] = False
    n["components"] = components
    if children:
        n["children"] = children
    return n


def call(target, method, arg=None):
    c = {"target": target, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def on(events, *calls, delay=None):
    h = {"type": "EventHandler", "events": events, "action": list(calls)}
    if delay:
        h["useDelay"] = True
        h["delayTime"] = delay
    return h


def plural(key, number):
    """A label showing the plural form of key for a number (FormattedText fills it in)."""
    return {"type": "FormattedText", "formatKey": key, "pluralBy": 0, "values": [str(number)]}


def button(name, label, color, clicks, pos, size=(760, 150), anchor=(0.5, 0.5), icon=None,
           sub=None, id=None, label_color=WHITE, sprite="UI/Button", label_count=None, sub_count=None,
           one_shot=False):
    """A pill button: the shape carries the colour, the label and icon are white. A label or sub
    line with a count shows the plural form of its key for that count."""
    kids = []
    if icon:
        kids.append(node("Icon", [rect((0, 0.5), (70, 0), (76, 76)), image(WHITE, icon)]))
    label_rect = stretch((130 if icon else 30, 50 if sub else 0, 30, 0))
    label_parts = [label_rect, text("" if label_count is not None else label, BUTTON, label_color, bold=True)]
    if label_count is not None:
        label_parts.append(plural(label, label_count))
    kids.append(node("Label", label_parts))
    if sub:
        sub_parts = [stretch((130 if icon else 30, 8, 30, 92)),
                     text("" if sub_count is not None else sub, SMALL - 8, WHITE)]
        if sub_count is not None:
            sub_parts.append(plural(sub, sub_count))
        kids.append(node("Sub", sub_parts))
    b = {"type": "Button", "colors": {"pressedColor": [0.82, 0.82, 0.82, 1], "highlightedColor": [0.96, 0.96, 0.96, 1]},
         "onClick": clicks}
    if id:
        b["id"] = id
    if one_shot:
        b["oneShot"] = True  # a double tap acts once
    return node(name, [rect(anchor, pos, size), image(color, sprite, raycast=True), b,
                       {"type": "ButtonSound"}], kids)


def round_button(name, color, icon, clicks, anchor, pos, id=None, size=140):
    b = {"type": "Button", "onClick": clicks}
    if id:
        b["id"] = id
    return node(name, [rect(anchor, pos, (size, size)), image(color, "UI/Circle", raycast=True), b,
                       {"type": "ButtonSound"}],
                [node("Icon", [rect(size=(size * 0.58, size * 0.58)), image(WHITE, icon)])])


def card(children, size=(900, 1040), pos=(0, -HUD_BAND / 2)):
    """A card centred in the room the heads-up display's top band leaves free, so the balance
    and the buttons that stay over every screen never lie on it."""
    shadow = node("Shadow", [rect(pos=(0, -14), size=size), image([0, 0, 0, 0.25], "UI/Card")])
    body = node("Card", [rect(pos=(0, 0), size=size), image(CREAM, "UI/Card", raycast=True)], children)
    return node("CardRoot", [rect(pos=pos, size=size)], [shadow, body])


def screen(name, panel_id, components, panel_components, panel_children, root_children=(), root_id=None):
    """A screen: an always-active root that listens, and its panel (a scrim and a card) that
    shows and hides. The panel's content sits inside the safe area."""
    panel = node("Panel", [stretch(), image(SCRIM, raycast=True), {"type": "PanelAnimation", "id": panel_id + "Anim"}]
                 + panel_components,
                 [node("Safe", [stretch(), {"type": "SafeArea", "aboveBanner": True}], panel_children)],
                 id=panel_id, active=False)
    return node(name, [stretch()] + components, [panel] + list(root_children), id=root_id)


def write(name, tree):
    path = os.path.join(OUT, name + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(tree, f, indent=1)
        f.write("\n")


def pose_clip(name, path, y):
    return {"name": name, "length": 0.1, "loop": False, "interpolation": "Linear",
            "tracks": [{"path": path, "position": [{"time": 0, "value": [0, y, 0]}]}]}


def bounce_clip(name, path, ys, length):
    keys = [{"time": round(length * i / (len(ys) - 1), 4), "value": [0, y, 0]} for i, y in enumerate(ys)]
    return {"name": name, "length": length, "loop": False, "interpolation": "Smooth",
            "tracks": [{"path": path, "position": keys}]}


def controllers():
    # A sheet that slides in from below and back out: two still poses, the crossfade is the slide.
    write("Anim/SlideSheet", {
        "type": "AnimatorController",
        "parameters": [{"name": "Show", "type": "Trigger"}, {"name": "Hide", "type": "Trigger"}],
        "layers": [{"name": "Base", "defaultState": "Hidden", "states": [
            {"name": "Hidden", "clip": pose_clip("Hidden", "Sheet", -3000),
             "transitions": [{"destination": "Shown", "duration": 0.25,
                              "conditions": [{"parameter": "Show", "mode": "If"}]}]},
            {"name": "Shown", "clip": pose_clip("Shown", "Sheet", 0),
             "transitions": [{"destination": "Hidden", "duration": 0.2,
                              "conditions": [{"parameter": "Hide", "mode": "If"}]}]}]}]})
    # The knock-down flash: the red edge fades in while "Active" holds (ScreenOverlay fades it).
    write("Anim/Overlay", {
        "type": "AnimatorController",
        "parameters": [{"name": "Active", "type": "Bool"}],
        "layers": [{"name": "Base", "defaultState": "Off", "states": [
            {"name": "Off", "clip": pose_clip("Off", "Vignette", 0),
             "transitions": [{"destination": "On", "duration": 0.08,
                              "conditions": [{"parameter": "Active", "mode": "If"}]}]},
            {"name": "On", "clip": pose_clip("On", "Vignette", 0),
             "transitions": [{"destination": "Off", "duration": 0.3,
                              "conditions": [{"parameter": "Active", "mode": "IfNot"}]}]}]}]})
    # A mission icon hops when its step becomes current and dips when it is done.
    write("Anim/StepIcon", {
        "type": "AnimatorController",
        "parameters": [{"name": "Activate", "type": "Trigger"}, {"name": "Disactivate", "type": "Trigger"}],
        "layers": [{"name": "Base", "defaultState": "Idle", "states": [
            {"name": "Idle", "clip": pose_clip("Idle", "Body", 0)},
            {"name": "Hop", "clip": bounce_clip("Hop", "Body", [0, 26, -6, 0], 0.4),
             "transitions": [{"destination": "Idle", "duration": 0.05, "hasExitTime": True, "exitTime": 1}]},
            {"name": "Dip", "clip": bounce_clip("Dip", "Body", [0, -16, 0], 0.3),
             "transitions": [{"destination": "Idle", "duration": 0.05, "hasExitTime": True, "exitTime": 1}]}],
            "anyStateTransitions": [
                {"destination": "Hop", "duration": 0.02, "conditions": [{"parameter": "Activate", "mode": "If"}]},
                {"destination": "Dip", "duration": 0.02, "conditions": [{"parameter": "Disactivate", "mode": "If"}]}]}]})


def hud():
    # The heads-up display; Main adds the level label and the coin balance as children of its
    # own, so that managers of the scene can point at them.
    lives = node("Lives", [rect((0, 1), (34, -186), (330, 84)),
                           {"type": "HorizontalLayoutGroup", "spacing": 10, "childAlignment": "MiddleLeft",
                            "childForceExpandWidth": False, "childForceExpandHeight": False},
                           {"type": "LivesPanel", "livePanelTemplate": "@UI/LifeIcon"}])
    line = node("Line", [rect(size=(0, 12)), image([1, 1, 1, 0.55]), {"type": "LayoutGroupLine", "group": "#stepsGroup"}])
    steps = node("Steps", [stretch(), {"type": "HorizontalLayoutGroup", "id": "stepsGroup", "spacing": 28,
                                       "childAlignment": "MiddleCenter", "childForceExpandWidth": False,
                                       "childForceExpandHeight": False},
                           {"type": "LayoutGroupSizeController", "aspectRatio": 1},
                           {"type": "MissionStepPanel", "missionStepIconTemplate": "@UI/MissionStepIcon",
                            "stepsContainer": "#stepsRow", "newStepSound": "@Sounds/StepDone"}], id="stepsRow")
    mission = node("Mission", [rect((0.5, 1), (0, -166), (380, 104))], [line, steps])
    top = [
        round_button("OptionsButton", NAVY_SOFT, "UI/Gear", [], (0, 1), (30, -24), id="optionsButton"),
        round_button("ShopButton", ORANGE, "UI/Bag", [], (1, 1), (-30, -24), id="shopButton"),
    ]
    # The band the interface hides at the top of the view: the camera frames rooms below it.
    band = node("ViewBand", [rect((0, 1), (0, 0), (0, HUD_BAND), pivot=(0.5, 1), anchor_max=(1, 1)),
                             {"type": "ViewCover"}])
    write("Hud", node("Hud", [stretch(), {"type": "SafeArea", "aboveBanner": True}], [band] + top + [lives, mission]))

    write("LevelLabel", node("LevelLabel", [
        rect((0.5, 1), (0, -38), (480, 112)), image(NAVY_SOFT, "UI/Chip"),
        {"type": "FormattedText", "text": "#levelLabel", "formatKey": "hud.level", "values": ["1"]}],
        [node("Label", [stretch((24, 0, 24, 4)), text("", 60, WHITE, bold=True)], id="levelLabel")]))

    write("CoinBalance", node("CoinBalance", [
        rect((1, 1), (-34, -190), (270, 80)), image(NAVY_SOFT, "UI/Chip")],
        [node("Coin", [rect((0, 0.5), (44, 0), (70, 70)), image(WHITE, "UI/Coin")], id="coinIcon"),
         node("Count", [stretch((90, 0, 26, 2)), text("0", 50, WHITE, "MiddleRight", bold=True)], id="coinsCount")]))

    write("LifeIcon", node("Life", [rect(size=(76, 76)),
                                    {"type": "LivePanel", "onActivate": [call("#full", "SetActive", True)],
                                     "onDisactivate": [call("#full", "SetActive", False)]}],
                           [node("Empty", [stretch(), image([0.1, 0.12, 0.2, 0.45], "UI/Heart")]),
                            node("Full", [stretch(), image(RED, "UI/Heart")], id="full")]))

    def mode(shown):
        names = ["#future", "#now", "#finish", "#check", "#badge"]
        return [call(n, "SetActive", n in shown) for n in names]
    body = node("Body", [stretch()], [
        node("Future", [stretch(), image([1, 1, 1, 0.6], "UI/Circle")], id="future"),
        node("Now", [stretch(), image(ORANGE, "UI/Circle")], id="now", active=False),
        node("Finish", [stretch(), image(GREEN, "UI/Circle")], id="finish", active=False),
        node("Icon", [stretch((20, 20, 20, 20)), image(WHITE, "Icons/Crate", preserveAspect=True)], id="icon"),
        node("Badge", [rect((1, 1), (8, 8), (54, 54), pivot=(0.8, 0.8)), image(NAVY, "UI/Circle")],
             [node("Count", [stretch((4, 4, 4, 6)), text("1", 34, WHITE, bold=True)], id="count")], id="badge"),
        node("Check", [rect((1, 0), (8, -8), (54, 54), pivot=(0.8, 0.2)), image(WHITE, "UI/Circle")],
             [node("Mark", [stretch((4, 4, 4, 4)), text("\u2713", 40, GREEN_DEEP, bold=True)])], id="check", active=False),
    ])
    write("MissionStepIcon", node("StepIcon", [
        rect(size=(132, 132)),
        {"type": "Animator", "id": "anim", "runtimeAnimatorController": "@UI/Anim/StepIcon"},
        {"type": "MissionStepIcon", "countText": "#count", "iconImage": "#icon", "animator": "#anim",
         "onFuture": mode({"#future", "#badge"}), "onNow": mode({"#now", "#badge"}),
         "onFinish": mode({"#finish", "#check"})}], [body]))

    write("KnockDownOverlay", node("KnockDownOverlay", [
        stretch(), {"type": "Animator", "id": "anim", "runtimeAnimatorController": "@UI/Anim/Overlay"},
        {"type": "ScreenOverlay", "anim": "#anim", "vignette": "#vignette"}],
        [node("Vignette", [stretch(), image(WHITE, "UI/Vignette", id="vignette")])]))


def title(value, y, color=INK, size=TITLE):
    return node("Title", [rect((0.5, 1), (0, y), (820, 120)), text(value, size, color, bold=True)])


def line_text(name, value, y, size=BODY, color=MUTED, h=80, w=800):
    return node(name, [rect((0.5, 1), (0, y), (w, h)), text(value, size, color)])


def win():
    stars = node("Stars", [rect((0.5, 1), (0, -90), (520, 150)), {"type": "StarsReveal"}], [
        node("L", [rect((0, 0.5), (90, -20), (120, 120)), image(GOLD, "UI/Star")]),
        node("M", [rect((0.5, 0.5), (0, 10), (160, 160)), image(GOLD, "UI/Star")]),
        node("R", [rect((1, 0.5), (-90, -20), (120, 120)), image(GOLD, "UI/Star")])])
    award = node("Award", [rect((0.5, 1), (0, -430), (600, 150))], [
        node("Coin", [rect((0.5, 0.5), (-150, 0), (130, 130)), image(WHITE, "UI/Coin")], id="coinsFrom"),
        node("Amount", [rect((0.5, 0.5), (70, 0), (300, 140)), text("50", HUGE, INK, "MiddleLeft", bold=True),
                        {"type": "FormattedText", "id": "awardText", "format": "{0}", "values": ["50"]}])])
    buttons = node("Buttons", [rect(size=(900, 420), pos=(0, -280))], [
        button("AdButton", "win.ad_coins", PURPLE_DEEP, [call("#win", "GetForAds")], (0, 90), icon="UI/Play",
               sub="win.ad_sub", label_count=5, one_shot=True),
        button("ClaimButton", "win.collect", GREEN_DEEP, [call("#win", "GetAward")], (0, -90), one_shot=True)],
        id="buttons")
    content = card([stars, title("win.title", -250), award, buttons], size=(920, 1180))
    write("WinPanel", screen(
        "WinScreen", "winPanel",
        [on(["OnWin"], call("#winPanel", "SetActive", True), call("#win", "Activate")),
         on(["OnLevelLoaded"], call("#winPanelAnim", "Hide"))],
        [{"type": "WinPanel", "id": "win", "awardText": "#awardText", "flyingFrom": "#coinsFrom",
          "continueHandler": "#buttons", "levelDoneSound": "@Sounds/LevelDone", "continueWaitTime": 1}],
        [content]))


def fail():
    ring = node("Countdown", [rect((0.5, 1), (0, -500), (320, 320))], [
        node("Back", [stretch(), image([0.1, 0.12, 0.2, 0.12], "UI/Ring")]),
        node("Fill", [stretch(), image(ORANGE, "UI/Ring", fill={"fillMethod": "Radial360", "fillOrigin": 2,
                                                                   "fillClockwise": False})], id="fill"),
        node("Seconds", [stretch((40, 40, 40, 40)), text("5", HUGE, INK, bold=True)], id="seconds")])
    heart = node("Heart", [rect((0.5, 1), (0, -120), (150, 150)), image(RED, "UI/Heart")])
    content = card([heart, title("fail.title", -270, RED_DEEP),
                    ring,
                    # Shown in place of the continue offer's wait when no advert can be had.
                    node("NoVideoNote", [rect(pos=(0, -195), size=(760, 72)),
                                         text("fail.no_video", 46, MUTED_NOTE, bold=True, id="noVideoNote")],
                         active=False),
                    button("ContinueButton", "fail.continue", GREEN_DEEP, [call("#fail", "ContinueForADS")], (0, -330),
                           icon="UI/Play", sub="fail.continue_sub", sub_count=1),
                    button("NoThanksButton", "fail.no_thanks", CLEAR, [call("#fail", "Skip")], (0, -490),
                           size=(420, 110), label_color=MUTED, sprite=None, one_shot=True)],
                   size=(920, 1300))
    write("FailPanel", screen(
        "FailScreen", "failPanel",
        [on(["OnFail"], call("#failPanel", "SetActive", True), call("#fail", "Activate")),
         on(["OnContinue", "OnGameOver", "OnLevelLoaded"], call("#failPanelAnim", "Hide"))],
        [{"type": "FailPanel", "id": "fail", "countDownProgressImage": "#fill", "countDownProgressText": "#seconds",
          "noVideoNote": "#noVideoNote"}],
        [content]))


def game_over():
    content = card([
        node("Badge", [rect((0.5, 1), (0, -130), (170, 170)), image(NAVY, "UI/Circle")],
             [node("Mark", [stretch((20, 20, 20, 26)), text("\u2715", 96, WHITE, bold=True)])]),
        title("gameover.title", -300),
        line_text("Note", "gameover.note", -420, h=150),
        button("RetryButton", "gameover.retry", ORANGE_DEEP, [], (0, -260), id="retry", one_shot=True)],
        size=(900, 900))
    write("GameOverPanel", screen(
        "GameOverScreen", "gameOverPanel",
        [on(["OnGameOver"], call("#gameOverPanel", "SetActive", True), call("#gameOver", "Activate")),
         on(["OnLevelLoaded"], call("#gameOverPanelAnim", "Hide"))],
        [{"type": "GameOverPanel", "id": "gameOver", "gameOverSound": "@Sounds/GameOver"}],
        [content]))


def tutorial():
    def row(name, y, icon, color, value):
        return node(name, [rect((0.5, 1), (0, y), (800, 270))], [
            node("Dot", [rect((0, 0.5), (10, 0), (130, 130)), image(color, "UI/Circle")],
                 [node("Icon", [rect(size=(78, 78)), icon]) if isinstance(icon, dict) and icon.get("type") == "Image"
                  else node("Icon", [stretch((10, 10, 10, 14)), icon])]),
            node("Text", [stretch((175, 0, 0, 0)), text(value, BODY - 4, INK, "MiddleLeft")])])
    content = card([
        title("howto.title", -110),
        row("Move", -235, text("\u2195", 80, WHITE, bold=True), ORANGE_DEEP, "howto.move"),
        row("Carry", -515, image(WHITE, "Icons/Crate"), GREEN_DEEP, "howto.carry"),
        row("Hide", -795, image(WHITE, "UI/Heart"), RED_DEEP, "howto.hide"),
        button("GotItButton", "howto.got_it", GREEN_DEEP, [call("#tutorial", "ActivateContinue"), call("#tutorial", "Continue")],
               (0, -520), one_shot=True)],
        size=(940, 1360))
    write("TutorialPanel", screen(
        "TutorialScreen", "tutorialPanel",
        [{"type": "TutorialPanel", "id": "tutorial"},
         on(["OnTutorialStart"], call("#tutorialPanel", "SetActive", True)),
         on(["OnTutorialFinish"], call("#tutorialPanelAnim", "Hide"))],
        [], [content]))


def options():
    def switch(name, component):
        return node("Switch", [rect((1, 0.5), (-90, 0), (170, 96)), image(WHITE, "UI/Pill", raycast=True),
                               {"type": "Button"}, {"type": "ButtonSound"},
                               dict(component, track="#" + name + "Track", knob="#" + name + "Knob", knobTravel=37)],
                    [node("Knob", [rect(size=(80, 80)), image(WHITE, "UI/Circle")], id=name + "Knob")],
                    id=name + "Track")

    def row(name, label, y, control, label_right=260):
        return node(name, [rect((0.5, 1), (0, y), (760, ROW - 10))], [
            node("Label", [stretch((10, 0, label_right, 0)), text(label, BUTTON - 6, INK, "MiddleLeft", bold=True)]),
            control])

    def toggle(name, label, setting, y):
        return row(name, label, y, switch(name, {"type": "AudioSwitchToggle", "setting": setting}))

    def access(name, label, option, y):
        return row(name, label, y, switch(name, {"type": "AccessibilityToggle", "option": option}))

    def choice(name, label, setting, y):
        # The choice in force on a pill; a tap steps to the next one.
        pill = node("Choice", [rect((1, 0.5), (-90, 0), (280, 96)), image(NAVY, "UI/Pill", raycast=True),
                               {"type": "Button"}, {"type": "ButtonSound"},
                               {"type": "SettingChoice", "setting": setting, "valueText": "#" + name + "Value"}],
                    [node("Value", [stretch((24, 0, 24, 4)), text("", BODY - 6, WHITE, bold=True)],
                          id=name + "Value")])
        return row(name, label, y, pill, label_right=380)

    rows = [("Sounds", toggle, "settings.sounds", "Sounds"),
            ("Music", toggle, "settings.music", "Music"),
            ("Vibration", toggle, "settings.vibration", "Vibration"),
            ("Haptics", choice, "settings.haptics", "HapticsStrength"),
            ("Language", choice, "settings.language", "Language"),
            ("TextSize", choice, "settings.text_size", "TextSize"),
            ("ColourBlind", access, "settings.colour_blind", "ColourBlind"),
            ("ReducedMotion", access, "settings.reduced_motion", "ReducedMotion")]
    top = -190
    height = -top + ROW * len(rows) + 240
    sheet_card = card([title("settings.title", -90)]
                      + [make(name, label, value, top - ROW * i) for i, (name, make, label, value) in enumerate(rows)]
                      + [button("CloseButton", "settings.done", ORANGE_DEEP, [call("#options", "Switch")],
                                (0, -height / 2 + 110))],
                      size=(900, height), pos=(0, 0))
    sheet = node("Sheet", [rect(pos=(0, -3000), size=(1080, 2400)), image(SCRIM, raycast=True),
                           {"type": "CanvasGroup", "id": "sheetFade"},
                           {"type": "Button", "transition": "None", "onClick": [call("#options", "Switch")]}],
                 [node("Safe", [stretch()], [sheet_card])], id="sheet")
    write("OptionsPanel", node("OptionsScreen", [
        stretch(), {"type": "Animator", "id": "anim", "updateMode": "UnscaledTime",
                    "runtimeAnimatorController": "@UI/Anim/SlideSheet"},
        {"type": "ReducedMotionFade", "id": "motion", "target": "#sheet", "group": "#sheetFade",
         "hiddenY": -3000},
        {"type": "OptionsPanel", "id": "options", "anim": "#anim", "fade": "#motion"}],
        [sheet]))


def pause():
    content = card([
        node("Badge", [rect((0.5, 1), (0, -130), (170, 170)), image(NAVY, "UI/Circle")],
             [node("Icon", [rect(size=(100, 100)), image(WHITE, "UI/Pause")])]),
        title("pause.title", -300),
        line_text("Note", "pause.note", -400),
        button("ResumeButton", "pause.resume", GREEN_DEEP, [call("#pause", "Resume")], (0, -160), icon="UI/Play",
               one_shot=True)],
        size=(900, 800))
    write("PausePanel", screen("PauseScreen", "pausePanel", [{"type": "PausePanel", "id": "pause",
                                                              "panel": "#pausePanel"}], [], [content]))


def loading():
    write("LoadingPanel", node("LoadingPanel", [stretch(), image(NAVY, raycast=True)], [
        node("Title", [rect(pos=(0, 120), size=(900, 200)), text("game.name", 150, WHITE, bold=True)]),
        node("Coin", [rect(pos=(0, -60), size=(90, 90)), image(WHITE, "UI/Coin")]),
        node("Label", [rect(pos=(0, -170), size=(800, 90)), text("loading.label", BODY, [1, 1, 1, 0.75])])]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=OUT)
    OUT = parser.parse_args().out
    controllers()
    hud()
    if os.path.exists("game/screens/WinPanel.h"):
        win()
    fail()
    game_over()
    tutorial()
    options()
    pause()
    loading()
