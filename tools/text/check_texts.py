#!/usr/bin/env python3
"""Checks the interface's words, without building anything:

- every language table (assets/Text/<lang>.json) has exactly English's keys, each a text or,
  where English has plural forms, exactly the plural categories of its language, with the same
  placeholders ({0}, {1}) as English;
- every key that an asset or the code names exists;
- no shipped interface text is words rather than a key: a Text's "text", a FormattedText's
  "format", a TextSwitcher's "textList", a shop rarity's "name" (also as template overrides),
  and every shop entry (ShopItemScriptable) names itself by a "nameKey" of the tables,
  and a literal given to SetText or .text in the game or the engine's interface code hold only
  numbers and symbols.

Prints every fault, then "texts: N keys in M languages, all present" or "texts: K faults",
and exits 1 when anything is wrong. --root checks another tree (the tests' fixture).
"""
import argparse
import json
import pathlib
import re
import sys

KEY = re.compile(r"^[a-z_]+(\.[a-z0-9_]+)+$")
PLACEHOLDER = re.compile(r"\{\d+\}")
CODE_KEY = re.compile(r'\b(?:SetKey|Get|Plural|PluralForm|Format|Label)\(\s*(?:[^;"]*?,\s*)?"([a-z_]+(?:\.[a-z0-9_]+)+)"')
CODE_KEY_TERNARY = re.compile(r'\?\s*"([a-z_]+(?:\.[a-z0-9_]+)+)"\s*:\s*"([a-z_]+(?:\.[a-z0-9_]+)+)"')
CODE_WORDS = re.compile(r'(?:SetText\(\s*|(?:->|\.)text\s*=\s*)"([^"]*)"')
WORD_FIELDS = {"Text": ["text"], "FormattedText": ["format"], "TextSwitcher": ["textList"]}
CODE_DIRS = ["game", "engine/ui", "engine/ads"]


def plural_categories(language):
    return ["other"] if language.split("-")[0] in ("ja", "zh", "ko") else ["one", "other"]


def has_words(value):
    return any(ch.isalpha() for ch in value)


def check_tables(text_dir, faults):
    tables = {}
    for path in sorted(text_dir.glob("*.json")):
        try:
            with open(path, encoding="utf-8") as f:
                tables[path.stem] = json.load(f)
        except (OSError, ValueError) as e:
            faults.append(f"{path}: {e}")
    english = tables.get("en")
    if not isinstance(english, dict):
        faults.append(f"{text_dir}/en.json: missing or not an object")
        return {}, tables
    for language, table in tables.items():
        name = f"{text_dir.name}/{language}.json"
        if not isinstance(table, dict):
            faults.append(f"{name}: not an object")
            continue
        for key in sorted(set(english) - set(table)):
            faults.append(f"{name}: missing key {key}")
        for key in sorted(set(table) - set(english)):
            faults.append(f"{name}: key {key} is not in en.json")
        for key in sorted(set(table) & set(english)):
            mine, theirs = table[key], english[key]
            if isinstance(theirs, dict):
                want = plural_categories(language)
                if not isinstance(mine, dict) or sorted(mine) != sorted(want):
                    faults.append(f"{name}: {key}: needs the plural forms {', '.join(want)}")
                    continue
                forms = list(mine.values())
                wanted_holes = set(PLACEHOLDER.findall(" ".join(theirs.values())))
            elif isinstance(mine, str):
                forms = [mine]
                wanted_holes = set(PLACEHOLDER.findall(theirs))
            else:
                faults.append(f"{name}: {key}: needs a text")
                continue
            for form in forms:
                if not isinstance(form, str) or not form.strip():
                    faults.append(f"{name}: {key}: an empty text")
                elif set(PLACEHOLDER.findall(form)) != wanted_holes:
                    faults.append(f"{name}: {key}: placeholders {sorted(PLACEHOLDER.findall(form))} "
                                  f"differ from English's {sorted(wanted_holes)}")
    return english, tables


def walk(value, path):
    """Every dict in a JSON tree, with where it is."""
    if isinstance(value, dict):
        yield value, path
        for k, v in value.items():
            yield from walk(v, f"{path}.{k}")
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from walk(v, f"{path}[{i}]")


def check_assets(root, english, faults):
    used = 0
    for path in sorted((root / "assets").rglob("*.json")):
        if "Text" in path.relative_to(root / "assets").parts[:1]:
            continue
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
        except (OSError, ValueError):
            continue  # the asset loaders' own tests own broken files
        rel = path.relative_to(root)
        for obj, where in walk(doc, ""):
            kind = obj.get("type")
            for field in WORD_FIELDS.get(kind, []):
                values = obj.get(field, [])
                for v in values if isinstance(values, list) else [values]:
                    if isinstance(v, str) and has_words(v):
                        faults.append(f"{rel}: {kind}.{field} {v!r} is words, not a key")
            keys = []
            if kind == "Text" and "key" in obj:
                keys.append(obj["key"])
            if kind == "FormattedText" and "formatKey" in obj:
                keys.append(obj["formatKey"])
            if kind == "ShopItemScriptable":
                # A shop entry's name for players: the key is required, its words are the tables'.
                if "nameKey" not in obj:
                    faults.append(f"{rel}: ShopItemScriptable has no nameKey, so its name is not a key")
                else:
                    keys.append(obj["nameKey"])
            for rarity in obj.get("rarityParams", []) if kind == "ShopItem" else []:
                if isinstance(rarity.get("name"), str) and has_words(rarity["name"]):
                    faults.append(f"{rel}: ShopItem rarity name {rarity['name']!r} is words, not a key")
                if "key" in rarity:
                    keys.append(rarity["key"])
            for field, v in (obj.get("overrides") or {}).items() if isinstance(obj.get("overrides"), dict) else []:
                last = field.rsplit(".", 1)[-1]
                if last in ("text", "format", "textList") and isinstance(v, str) and has_words(v):
                    faults.append(f"{rel}: override {field} {v!r} is words, not a key")
                if last in ("key", "formatKey"):
                    keys.append(v)
            for key in keys:
                used += 1
                if not isinstance(key, str) or key not in english:
                    faults.append(f"{rel}: key {key!r} is in no table")
    return used


def check_code(root, english, faults):
    used = 0
    for folder in CODE_DIRS:
        for path in sorted((root / folder).rglob("*.cpp")):
            source = path.read_text(encoding="utf-8", errors="replace")
            rel = path.relative_to(root)
            for match in CODE_KEY.finditer(source):
                used += 1
                if match.group(1) not in english:
                    faults.append(f"{rel}: key {match.group(1)} is in no table")
            for match in CODE_KEY_TERNARY.finditer(source):
                for key in match.groups():
                    used += 1
                    if key not in english:
                        faults.append(f"{rel}: key {key} is in no table")
            for match in CODE_WORDS.finditer(source):
                if has_words(match.group(1)):
                    line = source.count("\n", 0, match.start()) + 1
                    faults.append(f"{rel}:{line}: the text {match.group(1)!r} is words, not a key")
    return used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parents[2]))
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    faults = []
    english, tables = check_tables(root / "assets" / "Text", faults)
    if english:
        check_assets(root, english, faults)
        check_code(root, english, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"texts: {len(faults)} faults")
        return 1
    print(f"texts: {len(english)} keys in {len(tables)} languages, all present")
    return 0


if __name__ == "__main__":
    sys.exit(main())
