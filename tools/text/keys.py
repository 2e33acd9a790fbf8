"""How the screen generators write a label's words: as a key of the language tables
(assets/Text/<lang>.json), never as the words themselves. Numbers and symbols stay as they are.
"""
import re

KEY = re.compile(r"[a-z_]+(\.[a-z0-9_]+)+")


def words(value):
    """The Text fields for a value: {"key": ...} for a key, {"text": ...} for a number or symbol."""
    if KEY.fullmatch(value):
        return {"key": value}
    assert not any(ch.isalpha() for ch in value), f"words need a key of assets/Text: {value!r}"
    return {"text": value}
