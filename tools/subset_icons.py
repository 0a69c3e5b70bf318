#!/usr/bin/env python3
"""Build tool: keeps only the icons the client names.

    subset_icons.py IN.ttf OUT.ttf NAMES.txt SOURCE_DIR...

The icon font draws an icon for its name (a ligature of the name's letters). Of its two thousand
icons the client uses about a hundred and fifty: every double-quoted lowercase word in the sources
that is an icon's name is kept, with the letters that spell it; everything else goes. The whole font
cost every start its character map and its ligature table (2 M instructions to register, the largest
shaping plan of the first screen). The names kept are written to NAMES.txt, a line each, for the test
that checks each still becomes its icon.
"""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE_SUFFIXES = {".qml", ".js", ".cpp", ".h"}


def ligature_names(font):
    """Every ligature's spelling, mapped to the glyph it makes."""
    spelling = {glyph: chr(code) for code, glyph in font.getBestCmap().items()}
    names = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            if table.LookupType == 7:  # an extension wraps the real subtable
                table = table.ExtSubTable
            if table.LookupType != 4:
                continue
            for first, ligatures in table.ligatures.items():
                for ligature in ligatures:
                    parts = [first, *ligature.Component]
                    if all(part in spelling for part in parts):
                        names["".join(spelling[part] for part in parts)] = ligature.LigGlyph
    return names


def words_in(roots):
    words = set()
    for root in roots:
        for path in pathlib.Path(root).rglob("*"):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                words.update(re.findall(r'"([a-z0-9_]+)"', path.read_text(errors="ignore")))
    return words


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    source, target, names_file, roots = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    font = TTFont(source)
    names = ligature_names(font)
    kept = sorted(word for word in words_in(roots) if word in names)
    if not kept:
        sys.exit(f"subset_icons: no icon names found under {' '.join(roots)}")
    options = subset.Options()
    options.layout_features = ["*"]
    options.layout_closure = False  # ligatures of dropped icons go with them
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    glyphs = {names[name] for name in kept}
    # The letters that spell the names, and each kept icon's own code point.
    codes = {ord(c) for name in kept for c in name}
    codes |= {code for code, glyph in font.getBestCmap().items() if glyph in glyphs}
    subsetter.populate(glyphs=glyphs, unicodes=codes)
    subsetter.subset(font)
    font.save(target)
    pathlib.Path(names_file).write_text("".join(name + "\n" for name in kept))


if __name__ == "__main__":
    main()
