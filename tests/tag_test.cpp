// Tag enumeration, names and the case-insensitive lookup.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tag_table.generated.h"
#include "util.h"

namespace {

// Checks the generated tag tables and the functions that read them: tag number to name, name to
// tag number, and narrowing a tag's source text to its name. Lookups run both with an explicit
// length and on C strings, and must give the same tag in any letter case. hash_key recomputes the
// table key outside the library, so tests can pin slots and show when a key leaves the table. The
// tests share no mutable state and can run in any order.
TansyTag lookup(const std::string& name) {
  // The explicit size lets a name with an embedded zero byte, such as "di" plus a zero byte with
  // size 3, reach the lookup whole.
  return tansy_tagn_enum(name.data(), static_cast<unsigned int>(name.size()));
}

std::string upper(std::string s) {
  // toupper has undefined behaviour for negative values other than EOF, so bytes from 0x80 up must
  // pass through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Alternating case, starting with upper case: "dIv" style variants come from
// starting with lower case.
std::string alternating(std::string s, bool upper_first) {
  for (size_t i = 0; i < s.size(); ++i) {
    // For "div", upper_first gives "DiV" and its opposite gives "dIv".
    bool up = (i % 2 == 0) == upper_first;
    unsigned char c = static_cast<unsigned char>(s[i]);
    s[i] = static_cast<char>(up ? std::toupper(c) : std::tolower(c));
  }
  return s;
}

// The key is the length plus the weights of the first byte, the last byte and, from two bytes on,
// the second byte looked up three places further. The name must not be empty, because the first
// and last bytes are read without a test.
uint64_t hash_key(const std::string& name) {
  const auto* b = reinterpret_cast<const unsigned char*>(name.data());
  uint64_t key = name.size() + tansy::asso_values[b[0]] + tansy::asso_values[b[name.size() - 1]];
  // The offset moves the largest index to 255 + 3 = 258, which is why asso_values needs 259
  // entries.
  if (name.size() >= 2) key += tansy::asso_values[b[1] + 3];
  return key;
}

TEST(TagTest, KnownExamples) {
  struct Case {
    const char* name;
    TansyTag tag;
  } cases[] = {
      {"div", TANSY_TAG_DIV},          {"DIV", TANSY_TAG_DIV},
      {"Div", TANSY_TAG_DIV},          {"foreignObject", TANSY_TAG_FOREIGNOBJECT},
      {"annotation-xml", TANSY_TAG_ANNOTATION_XML},
      {"h1", TANSY_TAG_H1},            {"html", TANSY_TAG_HTML},
      {"a", TANSY_TAG_A},              {"A", TANSY_TAG_A},
      {"rtc", TANSY_TAG_RTC},
  };
  for (const Case& c : cases) EXPECT_EQ(tansy_tag_enum(c.name), c.tag) << c.name;
  // Pinning the numbers makes a reordered or inserted enumerator fail here even if names and
  // enumerators still agree.
  EXPECT_EQ(TANSY_TAG_DIV, 38);
  EXPECT_EQ(TANSY_TAG_FOREIGNOBJECT, 93);
  EXPECT_EQ(TANSY_TAG_ANNOTATION_XML, 91);
  EXPECT_EQ(TANSY_TAG_H1, 15);
}

TEST(TagTest, WorkedHashKeysAndFixedWeights) {
  // Length 3, 'd' 4, 'v' 126, and 'i' + 3 = 'l' 9 add up to 142.
  EXPECT_EQ(hash_key("div"), 142u);
  EXPECT_EQ(tansy::kTansyTagMap[142], TANSY_TAG_DIV);
  // A single byte counts as both first and last: 1 + 22 + 22 = 45.
  EXPECT_EQ(hash_key("a"), 45u);
  EXPECT_EQ(tansy::kTansyTagMap[45], TANSY_TAG_A);
  EXPECT_EQ(hash_key("html"), 119u);
  EXPECT_EQ(tansy::kTansyTagMap[119], TANSY_TAG_HTML);

  struct Row {
    char byte;
    int weight;
  } rows[] = {{'a', 22}, {'A', 22}, {'d', 4},   {'D', 4},   {'h', 2},   {'l', 9},
              {'m', 16}, {'s', 1},  {'t', 6},   {'v', 126}, {'z', 296}, {'-', 296},
              {'1', 6}};
  // Both cases of a letter share a weight, so "DIV" and "div" reach the same slot without being
  // folded first.
  for (const Row& r : rows) {
    EXPECT_EQ(tansy::asso_values[static_cast<unsigned char>(r.byte)], r.weight) << r.byte;
  }

  int in_use = 0;
  // 296 is the weight of bytes that take no part in the hash; the comparison adds 1 for each other
  // entry.
  for (uint16_t w : tansy::asso_values) in_use += w != 296;
  EXPECT_EQ(in_use, 59);
  int empty = 0;
  // TANSY_TAG_LAST marks an empty slot. 296 slots less 146 empty ones leaves 150, one for each
  // real tag.
  for (uint8_t t : tansy::kTansyTagMap) empty += t == TANSY_TAG_LAST;
  EXPECT_EQ(empty, 146);
  EXPECT_EQ(sizeof(tansy::kTansyTagMap), 296u);
  EXPECT_EQ(sizeof(tansy::asso_values) / sizeof(tansy::asso_values[0]), 259u);
}

TEST(TagTest, EveryNameInEveryCaseMapsToItsTag) {
  // Real tags are numbered 0 to 149, directly below TANSY_TAG_UNKNOWN.
  for (int t = 0; t < TANSY_TAG_UNKNOWN; ++t) {
    const TansyTag tag = static_cast<TansyTag>(t);
    const std::string name = kTansyTagNames[t];
    ASSERT_FALSE(name.empty()) << t;
    EXPECT_EQ(tansy::kTansyTagSizes[t], name.size()) << name;
    EXPECT_STREQ(tansy_normalized_tagname(tag), name.c_str());
    for (const std::string& variant :
         {name, upper(name), alternating(name, true), alternating(name, false)}) {
      EXPECT_EQ(lookup(variant), tag) << variant;
      EXPECT_EQ(tansy_tag_enum(variant.c_str()), tag) << variant;
    }
  }
}

TEST(TagTest, NamesOutsideTheTableAreUnknown) {
  std::vector<std::string> non_names = {
      "", "divs", "dvi", "htm", "htmlx", "xyz", "foreign-object", "annotation_xml",
      "h7", "h0", "blockquotes", "z", "-", "d1v", "di-", "\xc3\xa9", "sv\xc7",
      "abcdefghijklmnop", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      std::string("di\0", 3), std::string("\0", 1),
  };
  // Every proper prefix and every one-byte extension of every name, and
  // every name with its first or last byte replaced.
  for (int t = 0; t < TANSY_TAG_UNKNOWN; ++t) {
    const std::string name = kTansyTagNames[t];
    // Starting at 1 and stopping before the full size leaves out the empty prefix and the name
    // itself.
    for (size_t n = 1; n < name.size(); ++n) non_names.push_back(name.substr(0, n));
    non_names.push_back(name + "x");
    non_names.push_back(name + "-");
    non_names.push_back("x" + name);
    std::string first = name, last = name;
    first[0] = '#';
    last[last.size() - 1] = '@';
    non_names.push_back(first);
    non_names.push_back(last);
  }
  // A linear scan that bypasses the hash, so a faulty table could not hide a wrong lookup by also
  // dropping the string from the test.
  auto is_name = [](const std::string& s) {
    for (int t = 0; t < TANSY_TAG_UNKNOWN; ++t) {
      if (s.size() == std::strlen(kTansyTagNames[t]) &&
          tansy::ascii_strncasecmp(s.data(), kTansyTagNames[t], s.size()) == 0) {
        return true;
      }
    }
    return false;
  };
  int checked = 0;
  for (const std::string& s : non_names) {
    if (is_name(s)) continue;  // some prefixes are names themselves ("h" is not, "col" is)
    EXPECT_EQ(lookup(s), TANSY_TAG_UNKNOWN) << "'" << s << "'";
    ++checked;
  }
  // The 150 names give five altered strings each, 750 before any prefixes, so this floor catches a
  // filter that skips too much.
  EXPECT_GT(checked, 500);
}

TEST(TagTest, SameLengthNameHittingAnotherSlotIsUnknown) {
  // "dib" has div's first two bytes and a length of 3; whichever slot it
  // hashes to (another tag's or an empty one), the comparison rejects it.
  for (const char* s : {"dib", "dix", "spam", "tablf", "bpdy"}) {
    EXPECT_EQ(tansy_tag_enum(s), TANSY_TAG_UNKNOWN) << s;
  }
  // A byte of weight 296 at a hashed place pushes the key past the table.
  EXPECT_GT(hash_key("zzz"), 295u);
  EXPECT_EQ(tansy_tag_enum("zzz"), TANSY_TAG_UNKNOWN);
  // 2 + 296 for '-' + 22 for the last 'a' + 4 for 'a' + 3 = 'd' makes 324.
  EXPECT_GT(hash_key("-a"), 295u);
  EXPECT_EQ(tansy_tag_enum("-a"), TANSY_TAG_UNKNOWN);
}

TEST(TagTest, LengthLimitsTheComparedBytes) {
  EXPECT_EQ(tansy_tagn_enum("divx", 3), TANSY_TAG_DIV);
  EXPECT_EQ(tansy_tagn_enum("tbody and more", 5), TANSY_TAG_TBODY);
  // A length of zero must win over the readable bytes behind the pointer.
  EXPECT_EQ(tansy_tagn_enum("div", 0), TANSY_TAG_UNKNOWN);
  EXPECT_EQ(tansy_tagn_enum("", 0), TANSY_TAG_UNKNOWN);
  // Longer than every canonical name, with hashed bytes of small weight.
  std::string long_name(300, 'a');
  // The key would be 300 + 22 + 22 + 4 = 348, past the last slot, 295.
  EXPECT_EQ(lookup(long_name), TANSY_TAG_UNKNOWN);
}

TEST(TagTest, NormalizedNames) {
  EXPECT_STREQ(tansy_normalized_tagname(TANSY_TAG_UNKNOWN), "");
  EXPECT_STREQ(tansy_normalized_tagname(TANSY_TAG_LAST), "");
  EXPECT_STREQ(tansy_normalized_tagname(static_cast<TansyTag>(93)), "foreignobject");
  EXPECT_EQ(tansy::kTansyTagSizes[TANSY_TAG_UNKNOWN], 0);
  EXPECT_EQ(tansy::kTansyTagSizes[TANSY_TAG_LAST], 0);
  EXPECT_EQ(TANSY_TAG_UNKNOWN, 150);
  EXPECT_EQ(TANSY_TAG_LAST, 151);
}

TEST(TagTest, NormalizedNameOfAnOutOfRangeTagAborts) {
  // The pattern is the text of the failed condition, so the library's assertions must be enabled
  // in the build under test.
  EXPECT_DEATH(tansy_normalized_tagname(static_cast<TansyTag>(152)), "tag <= TANSY_TAG_LAST");
  EXPECT_DEATH(tansy_normalized_tagname(static_cast<TansyTag>(-1)), "tag >= 0");
}

TEST(TagTest, TagFromOriginalText) {
  struct Case {
    std::string text;
    std::string name;
  } cases[] = {
      {"<div class=\"x\">", "div"},
      {"<br/>", "br"},
      {"<div>", "div"},
      {"</div>", "div"},
      {"<>", ""},
      {"<p\tid=a>", "p"},
      {"<p\nid=a>", "p"},
      {"<p\vid=a>", "p"},
      {"<p\fid=a>", "p"},
      {"<p\rid=a>", "p"},
      {"<svg:path d=x>", "svg:path"},
      {"</div >", "div "},           // end tags keep what follows the name
      {"</div class=x>", "div class=x"},
      {"</>", ""},
  };
  for (const Case& c : cases) {
    // The piece points into c.text, which must stay unchanged while the piece is in use.
    TansyStringPiece piece = {c.text.data(), c.text.size()};
    tansy_tag_from_original_text(&piece);
    EXPECT_EQ(std::string(piece.data, piece.length), c.name) << c.text;
    // The result is a narrowing of the same bytes: nothing is copied.
    EXPECT_GE(piece.data, c.text.data());
    EXPECT_LE(piece.data + piece.length, c.text.data() + c.text.size());
  }
  // An empty piece comes back unchanged instead of tripping the minimum length that a lone "<"
  // fails.
  TansyStringPiece empty = kTansyEmptyString;
  tansy_tag_from_original_text(&empty);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.length, 0u);
}

TEST(TagTest, TagFromOriginalTextChecksItsInput) {
  TansyStringPiece short_text = {"<", 1};
  EXPECT_DEATH(tansy_tag_from_original_text(&short_text), "text->length >= 2");
  TansyStringPiece no_open = {"div>", 4};
  // The pattern is a regular expression, so the square brackets of the condition need escapes.
  EXPECT_DEATH(tansy_tag_from_original_text(&no_open), "text->data\\[0\\] == '<'");
  TansyStringPiece no_close = {"<div", 4};
  EXPECT_DEATH(tansy_tag_from_original_text(&no_close),
               "text->data\\[text->length - 1\\] == '>'");
}

}  // namespace
