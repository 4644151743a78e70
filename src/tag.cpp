// Tag names and the name-to-tag lookup.
// (Placeholder lookup; the generated perfect hash replaces it.)
#include "util.h"

extern "C" {

const char* const kTansyTagNames[] = {
    "html", "head", "title", "base", "link", "meta", "style", "script", "noscript", "template",
    "body", "article", "section", "nav", "aside", "h1", "h2", "h3", "h4", "h5",
    "h6", "hgroup", "header", "footer", "address", "p", "hr", "pre", "blockquote", "ol",
    "ul", "li", "dl", "dt", "dd", "figure", "figcaption", "main", "div", "a",
    "em", "strong", "small", "s", "cite", "q", "dfn", "abbr", "data", "time",
    "code", "var", "samp", "kbd", "sub", "sup", "i", "b", "u", "mark",
    "ruby", "rt", "rp", "bdi", "bdo", "span", "br", "wbr", "ins", "del",
    "image", "img", "iframe", "embed", "object", "param", "video", "audio", "source", "track",
    "canvas", "map", "area", "math", "mi", "mo", "mn", "ms", "mtext", "mglyph",
    "malignmark", "annotation-xml", "svg", "foreignobject", "desc", "table", "caption", "colgroup", "col", "tbody",
    "thead", "tfoot", "tr", "td", "th", "form", "fieldset", "legend", "label", "input",
    "button", "select", "datalist", "optgroup", "option", "textarea", "keygen", "output", "progress", "meter",
    "details", "summary", "menu", "menuitem", "applet", "acronym", "bgsound", "dir", "frame", "frameset",
    "noframes", "isindex", "listing", "xmp", "nextid", "noembed", "plaintext", "rb", "strike", "basefont",
    "big", "blink", "center", "font", "marquee", "multicol", "nobr", "spacer", "tt", "rtc",
    "", "",
};

const char* tansy_normalized_tagname(TansyTag tag) {
  TANSY_ASSERT(tag <= TANSY_TAG_LAST);
  return kTansyTagNames[tag];
}

TansyTag tansy_tagn_enum(const char* tagname, unsigned int length) {
  for (int i = 0; i < TANSY_TAG_UNKNOWN; ++i) {
    if (std::strlen(kTansyTagNames[i]) == length &&
        tansy::ascii_strncasecmp(kTansyTagNames[i], tagname, length) == 0) {
      return static_cast<TansyTag>(i);
    }
  }
  return TANSY_TAG_UNKNOWN;
}

TansyTag tansy_tag_enum(const char* tagname) {
  return tansy_tagn_enum(tagname, static_cast<unsigned int>(std::strlen(tagname)));
}

void tansy_tag_from_original_text(TansyStringPiece* text) {}

}  // extern "C"
