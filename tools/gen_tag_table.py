#!/usr/bin/env python3
"""Generates src/tag_table.generated.h: the perfect hash behind tansy_tagn_enum.

The header also carries the canonical names themselves (TANSY_TAG_NAME_LIST,
the initializer of kTansyTagNames in src/tag.cpp), so TAG_NAMES below is the
only list of them.

The lookup hashes a tag name of length L with bytes b0 .. bL as

    key = L + W[b0] + W[bL] + (W[b1 + 3] if L >= 2 else 0)

where W is `asso_values` (259 entries, so that b1 + 3 stays in range for
every byte).  `kTansyTagMap[key]` names the only tag that can have that key;
the caller then checks the length and compares the bytes.

The weights fold ASCII case: an upper-case letter weighs the same as its
lower-case letter, so a name hashes to the same key in any mixture of cases.
Because the second byte is looked up three places further on, the pairs
'X'+3 / 'x'+3, 'Y'+3 / 'y'+3 and 'Z'+3 / 'z'+3 ('[' / '{', '\\' / '|',
']' / '}') must agree as well; they are folded together in the same way.

A byte that never occurs at a hashed place keeps the weight 296, which pushes
every key containing it past the last slot, so such names are rejected by
the range test alone.

The search works like gperf's: the weights of the byte classes that occur are
assigned one class at a time (most frequently used first), and every name
whose key becomes fully known must land on a free slot no higher than 295;
on a dead end the search backs up.  A few weights are fixed beforehand (they
are relied on by callers and tests, e.g. div hashes to 142), and the search
must also reproduce the keys listed in PINNED_KEYS.  The search is
deterministic, so running the script twice gives identical output.

Usage: gen_tag_table.py [--output PATH]   (default: src/tag_table.generated.h)
"""

import argparse
import os
import sys

# Canonical tag names in TansyTag order (values 0 to 149); the library takes
# its name table from here through the generated header.
TAG_NAMES = [
    "html", "head", "title", "base", "link", "meta", "style", "script", "noscript", "template",
    "body", "article", "section", "nav", "aside", "h1", "h2", "h3", "h4", "h5",
    "h6", "hgroup", "header", "footer", "address", "p", "hr", "pre", "blockquote", "ol",
    "ul", "li", "dl", "dt", "dd", "figure", "figcaption", "main", "div", "a",
    "em", "strong", "small", "s", "cite", "q", "dfn", "abbr", "data", "time",
    "code", "var", "samp", "kbd", "sub", "sup", "i", "b", "u", "mark",
    "ruby", "rt", "rp", "bdi", "bdo", "span", "br", "wbr", "ins", "del",
    "image", "img", "iframe", "embed", "object", "param", "video", "audio", "source", "track",
    "canvas", "map", "area", "math", "mi", "mo", "mn", "ms", "mtext", "mglyph",
    "malignmark", "annotation-xml", "svg", "foreignobject", "desc", "table", "caption",
    "colgroup", "col", "tbody",
    "thead", "tfoot", "tr", "td", "th", "form", "fieldset", "legend", "label", "input",
    "button", "select", "datalist", "optgroup", "option", "textarea", "keygen", "output",
    "progress", "meter",
    "details", "summary", "menu", "menuitem", "applet", "acronym", "bgsound", "dir", "frame",
    "frameset",
    "noframes", "isindex", "listing", "xmp", "nextid", "noembed", "plaintext", "rb", "strike",
    "basefont",
    "big", "blink", "center", "font", "marquee", "multicol", "nobr", "spacer", "tt", "rtc",
]

TAG_UNKNOWN = 150
TAG_LAST = 151
NUM_TAG_VALUES = 152        # 0 .. TAG_LAST
MAP_SIZE = 296              # keys 0 .. 295
MAX_KEY = MAP_SIZE - 1
WEIGHTS_SIZE = 259          # 256 bytes + the shift of the second byte
UNUSED_WEIGHT = 296
SECOND_BYTE_SHIFT = 3

# Weights fixed in advance, by character (folded to lower case).
FIXED_WEIGHTS = {
    "a": 22, "d": 4, "h": 2, "l": 9, "m": 16, "s": 1, "t": 6, "v": 126,
    "1": 6,
}
# Bytes that must stay unused (weight 296).
FIXED_UNUSED = ["z", "-"]
# Keys the search must reproduce.
PINNED_KEYS = {"div": 142, "a": 45, "html": 119}


def fold(byte):
    """The class of a weight-table index: upper-case letters share the
    lower-case letter's weight, and '[', '\\', ']' (the shifted X, Y, Z) share
    the weights of '{', '|', '}' (the shifted x, y, z)."""
    if ord("A") <= byte <= ord("Z"):
        return byte + 32
    if ord("[") <= byte <= ord("]"):
        return byte + 32
    return byte


def members(cls):
    """Every weight-table index in a class."""
    result = [cls]
    if ord("a") <= cls <= ord("z") or ord("{") <= cls <= ord("}"):
        result.append(cls - 32)
    return result


def hashed_positions(name):
    """The weight-table classes that the name's key sums (with repetition)."""
    b = name.encode("ascii")
    positions = [fold(b[0]), fold(b[-1])]
    if len(b) >= 2:
        positions.append(fold(b[1] + SECOND_BYTE_SHIFT))
    return positions


def search():
    fixed = {ord(c): w for c, w in FIXED_WEIGHTS.items()}
    for c in FIXED_UNUSED:
        fixed[ord(c)] = UNUSED_WEIGHT

    used = sorted({cls for name in TAG_NAMES for cls in hashed_positions(name)})
    for c in FIXED_UNUSED:
        if ord(c) in used:
            sys.exit("gen_tag_table: %r is hashed by some name but must stay unused" % c)

    # Most frequently used classes first; ties in byte order.
    frequency = {cls: 0 for cls in used}
    for name in TAG_NAMES:
        for cls in hashed_positions(name):
            frequency[cls] += 1
    free = [cls for cls in used if cls not in fixed]
    free.sort(key=lambda cls: (-frequency[cls], cls))
    rank = {cls: i for i, cls in enumerate(free)}

    # Each name is checked at the step that assigns the last of its classes;
    # names made only of fixed classes are checked up front (step -1).
    completed_at = {}
    for index, name in enumerate(TAG_NAMES):
        step = max((rank[cls] for cls in hashed_positions(name) if cls in rank), default=-1)
        completed_at.setdefault(step, []).append(index)

    weights = dict(fixed)
    slots = {}  # key -> tag index

    def key_of(name):
        return len(name) + sum(weights[cls] for cls in hashed_positions(name))

    def place(indices):
        """Places the names' keys; returns the keys placed, or None (with
        nothing placed) on a collision, overflow or wrong pinned key."""
        placed = []
        for index in indices:
            name = TAG_NAMES[index]
            key = key_of(name)
            if key > MAX_KEY or key in slots or PINNED_KEYS.get(name, key) != key:
                for k in placed:
                    del slots[k]
                return None
            slots[key] = index
            placed.append(key)
        return placed

    if place(completed_at.get(-1, [])) is None:
        sys.exit("gen_tag_table: the fixed weights alone give colliding keys")

    def assign(step):
        if step == len(free):
            return True
        cls = free[step]
        for value in range(MAX_KEY + 1):
            weights[cls] = value
            placed = place(completed_at.get(step, []))
            if placed is None:
                continue
            if assign(step + 1):
                return True
            for k in placed:
                del slots[k]
        del weights[cls]
        return False

    sys.setrecursionlimit(10000)
    if not assign(0):
        sys.exit("gen_tag_table: no perfect hash found")

    asso = [UNUSED_WEIGHT] * WEIGHTS_SIZE
    for cls in used:
        for index in members(cls):
            asso[index] = weights[cls]
    tag_map = [TAG_LAST] * MAP_SIZE
    for key, index in slots.items():
        tag_map[key] = index
    return asso, tag_map


def verify(asso, tag_map):
    """Re-checks the tables independently of the search."""
    def key(text):
        b = text.encode("ascii")
        k = len(b) + asso[b[0]] + asso[b[-1]]
        if len(b) >= 2:
            k += asso[b[1] + SECOND_BYTE_SHIFT]
        return k

    keys = set()
    for index, name in enumerate(TAG_NAMES):
        for variant in (name, name.upper(), name.capitalize(), name.swapcase()):
            k = key(variant)
            assert k <= MAX_KEY and tag_map[k] == index, (variant, k)
        keys.add(key(name))
    assert len(keys) == len(TAG_NAMES)
    for text, expected in PINNED_KEYS.items():
        assert key(text) == expected, text
    for c, w in FIXED_WEIGHTS.items():
        assert asso[ord(c)] == w and asso[ord(c.upper())] == w, c
    for c in FIXED_UNUSED:
        assert asso[ord(c)] == UNUSED_WEIGHT, c
    for lower in range(ord("a"), ord("z") + 1):
        assert asso[lower] == asso[lower - 32]
        assert asso[lower + SECOND_BYTE_SHIFT] == asso[lower - 32 + SECOND_BYTE_SHIFT]
    assert len(tag_map) == MAP_SIZE and len(asso) == WEIGHTS_SIZE
    return sorted(keys)


def format_rows(values, per_row, width, comments=None):
    """Rows of `per_row` values; each row ends with a comment giving its first
    index and the non-empty `comments` of its entries."""
    lines = []
    for start in range(0, len(values), per_row):
        cells = [("%d," % v).rjust(width + 1) for v in values[start:start + per_row]]
        text = ("    " + " ".join(cells)).ljust(4 + per_row * (width + 2) - 1)
        if comments is None:
            text += "  // %d" % start
        else:
            names = [c for c in comments[start:start + per_row] if c]
            text += "  // %d" % start + (": " + " ".join(names) if names else "")
        lines.append(text.rstrip())
    return "\n".join(lines)


def format_names(names, width=96):
    """The names as C string literals, filled into lines of at most `width`
    columns, each continued with a backslash."""
    lines, line = [], "   "
    for literal in ['"%s",' % name for name in names]:
        if len(line) + 1 + len(literal) + 2 > width:
            lines.append(line)
            line = "   "
        line += " " + literal
    lines.append(line)
    return " \\\n".join(lines)


def render(asso, tag_map, keys):
    sizes = [len(name) for name in TAG_NAMES] + [0, 0]
    assert len(sizes) == NUM_TAG_VALUES
    in_use = sum(1 for w in asso if w != UNUSED_WEIGHT)
    map_notes = [TAG_NAMES[t] if t < TAG_UNKNOWN else "" for t in tag_map]

    out = []
    out.append("// generated by tools/gen_tag_table.py, do not edit")
    out.append("//")
    out.append("// Perfect hash of the %d tag names, ASCII case folded:" % len(TAG_NAMES))
    out.append("//   key = L + asso_values[b0] + asso_values[bL]"
               " + (L >= 2 ? asso_values[b1 + 3] : 0)")
    out.append("// Keys in use: %d to %d; %d of the %d map slots are empty; %d of the %d"
               % (keys[0], keys[-1], MAP_SIZE - len(keys), MAP_SIZE, in_use, WEIGHTS_SIZE))
    out.append("// weights differ from %d (the weight of a byte that no name has at"
               " that place)." % UNUSED_WEIGHT)
    out.append("#ifndef TANSY_SRC_TAG_TABLE_GENERATED_H")
    out.append("#define TANSY_SRC_TAG_TABLE_GENERATED_H")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("// The canonical tag names in TansyTag order, then \"\" for TANSY_TAG_UNKNOWN and")
    out.append("// TANSY_TAG_LAST: the initializer of kTansyTagNames.")
    out.append("#define TANSY_TAG_NAME_LIST \\")
    out.append(format_names(TAG_NAMES + ["", ""]))
    out.append("")
    out.append("namespace tansy {")
    out.append("")
    out.append("// Length of each canonical tag name; 0 for TANSY_TAG_UNKNOWN and TANSY_TAG_LAST.")
    out.append("constexpr uint8_t kTansyTagSizes[%d] = {" % NUM_TAG_VALUES)
    out.append(format_rows(sizes, 10, 2))
    out.append("};")
    out.append("")
    out.append("// Hash key to tag; empty slots hold TANSY_TAG_LAST (%d)." % TAG_LAST)
    out.append("constexpr uint8_t kTansyTagMap[%d] = {" % MAP_SIZE)
    out.append(format_rows(tag_map, 8, 3, map_notes))
    out.append("};")
    out.append("")
    out.append("// Weight of each byte value at a hashed place (the second byte is")
    out.append("// looked up %d entries further on)." % SECOND_BYTE_SHIFT)
    out.append("constexpr uint16_t asso_values[%d] = {" % WEIGHTS_SIZE)
    out.append(format_rows(asso, 10, 3))
    out.append("};")
    out.append("")
    out.append("}  // namespace tansy")
    out.append("")
    out.append("#endif  // TANSY_SRC_TAG_TABLE_GENERATED_H")
    return "\n".join(out) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=os.path.join(root, "src", "tag_table.generated.h"),
                        help="where to write the header")
    args = parser.parse_args()

    assert len(TAG_NAMES) == 150 and len(set(TAG_NAMES)) == 150
    asso, tag_map = search()
    keys = verify(asso, tag_map)
    text = render(asso, tag_map, keys)
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print("gen_tag_table: keys %d..%d, %d weights in use, wrote %s"
          % (keys[0], keys[-1], sum(1 for w in asso if w != UNUSED_WEIGHT), args.output))


if __name__ == "__main__":
    main()
