// Character reference decoding: numeric and named references, their error
// records, and where the input iterator is left.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "util.h"

#define TANSY_CHAR_REF_NAME_LIST
#include "char_ref_table.generated.h"

namespace {

// Marks a code point slot that holds nothing: both slots when no reference was decoded, the second
// when the reference stands for one code point.
constexpr int kNone = -1;  // kTansyNoChar

// One expected error record. The type decides which of the other two fields is compared; cases for
// numeric kinds leave text null, and cases for named kinds leave codepoint at 0.
struct ExpectedError {
  TansyErrorType type;
  int64_t codepoint;  // for the numeric kinds
  const char* text;   // for the named kinds
};

// A snapshot of everything one decode produced. The error records are copied shallowly: their text
// pointers still lead into the decoder's input, so the decoder must outlive any check that reads
// them.
struct Decoded {
  bool ok = false;
  // Starts at 0 rather than kNone, so an expected kNone proves that consume_char_ref wrote the
  // slot.
  CharRefCodepoints cps = {0, 0};
  std::string remaining;  // input from the iterator's position on
  int current = 0;        // the iterator's current code point
  TansySourcePosition pos = {};
  std::vector<TansyError> errors;
};

// Runs consume_char_ref on `input` with the iterator placed on its first "&".
class CharRefDecoder {
 public:
  // The parser gets pointers to this object's own options and output, and the error list must be
  // initialised before anything can report into it. The tests use a max_errors of 0 to have no
  // errors stored, and -1 where they expect all of them.
  explicit CharRefDecoder(std::string input, int max_errors = -1) : input_(std::move(input)) {
    options_ = kTansyDefaultOptions;
    options_.max_errors = max_errors;
    parser_._options = &options_;
    parser_._output = &output_;
    tansy_init_errors(&parser_);
  }
  ~CharRefDecoder() { tansy_destroy_errors(&parser_); }

  // Skips to the first "&", decodes once and records where the iterator ends up. The error list is
  // not cleared here, so a second run on the same decoder would return the first run's errors as
  // well; the tests build a new decoder for each input.
  Decoded run(int additional_allowed_char = ' ', bool in_attribute = false) {
    Utf8Iterator iter;
    utf8iterator_init(&parser_, input_.data(), input_.size(), &iter);
    // -1 is the end of the input. Without the early return, an input lacking "&" would keep this
    // loop running.
    while (utf8iterator_current(&iter) != '&') {
      EXPECT_NE(utf8iterator_current(&iter), -1) << "no & in the input";
      if (utf8iterator_current(&iter) == -1) return {};
      utf8iterator_next(&iter);
    }
    // Taken before decoding moves the iterator, because errors are expected to point at the "&"
    // and not at where decoding stopped.
    amp_ = utf8iterator_get_char_pointer(&iter);
    utf8iterator_get_position(&iter, &amp_pos_);
    Decoded d;
    d.ok = consume_char_ref(&parser_, &iter, additional_allowed_char, in_attribute, &d.cps);
    const char* at = utf8iterator_get_char_pointer(&iter);
    // The length is the distance from the iterator to the end of the input. For "x\n&#65;x", 8
    // bytes long, the iterator stops at offset 7 and "x" remains.
    d.remaining.assign(at, input_.data() + input_.size() - at);
    d.current = utf8iterator_current(&iter);
    utf8iterator_get_position(&iter, &d.pos);
    for (uint32_t i = 0; i < output_.errors.length; ++i) {
      d.errors.push_back(*static_cast<TansyError*>(output_.errors.data[i]));
    }
    return d;
  }

  const char* amp() const { return amp_; }
  const TansySourcePosition& amp_pos() const { return amp_pos_; }
  const char* data() const { return input_.data(); }
  size_t size() const { return input_.size(); }

 private:
  std::string input_;
  TansyOptions options_;
  TansyOutput output_ = {};
  TansyParser parser_ = {};
  const char* amp_ = nullptr;
  TansySourcePosition amp_pos_ = {};
};

// Tells whether an error belongs to the numeric family, whose payload is a code point; the other
// kinds in these tests carry text.
bool is_numeric_kind(TansyErrorType type) {
  return type == TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS ||
         type == TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON ||
         type == TANSY_ERR_NUMERIC_CHAR_REF_INVALID;
}

// Checks errors against the expectation: kinds, payloads, and every error
// placed on the "&".
void expect_errors(const CharRefDecoder& decoder, const Decoded& d,
                   const std::vector<ExpectedError>& expected) {
  // Must hold before d.errors is indexed below. A failed ASSERT leaves this helper alone, so
  // run_cases still goes on to the next case.
  ASSERT_EQ(d.errors.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("error " + std::to_string(i));
    const TansyError& e = d.errors[i];
    EXPECT_EQ(e.type, expected[i].type);
    // Compares pointers, not characters: the error must refer to the very "&" in the input buffer.
    EXPECT_EQ(e.original_text, decoder.amp());
    EXPECT_EQ(e.position.line, decoder.amp_pos().line);
    EXPECT_EQ(e.position.column, decoder.amp_pos().column);
    EXPECT_EQ(e.position.offset, decoder.amp_pos().offset);
    // Without digits there is no number to compare, so the payload is left unchecked.
    if (expected[i].type == TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS) continue;
    if (is_numeric_kind(expected[i].type)) {
      EXPECT_EQ(e.v.codepoint, static_cast<uint64_t>(expected[i].codepoint));
    } else {
      // The text is a slice of the input with no terminator of its own, so the length must be used
      // to cut it out.
      EXPECT_EQ(std::string(e.v.text.data, e.v.text.length), expected[i].text);
      // The text payload points into the input, right after the "&".
      EXPECT_EQ(e.v.text.data, decoder.amp() + 1);
    }
  }
}

// The iterator's pointer, current code point and offset must agree.
void expect_iterator_consistent(const CharRefDecoder& decoder, const Decoded& d) {
  // The offset counts bytes from the start of the input, so together with the unread bytes it must
  // give the full size: 7 + 1 = 8 for "x\n&#65;x".
  EXPECT_EQ(d.pos.offset + d.remaining.size(), decoder.size());
  if (d.remaining.empty()) {
    EXPECT_EQ(d.current, -1);
  } else if (static_cast<unsigned char>(d.remaining[0]) < 0x80) {
    // The comparison is limited to ASCII, where the first byte equals the code point. For a longer
    // sequence they differ: "\xC3\xA9" starts with byte 0xC3 but decodes to 0xE9.
    EXPECT_EQ(d.current, d.remaining[0]);
  }
}

// One table row: the input, the decoding context and the full expected outcome. In the tables
// below ok is false in exactly the rows that expect an error, even where a code point was still
// decoded, as for "&#65 x".
struct Case {
  const char* input;  // text after the prefix; the first "&" is where decoding starts
  int additional;     // additional allowed character
  bool in_attribute;
  int first;
  int second;
  bool ok;
  // What must be left unread. It begins with "&" when the decoder backed out, and with the first
  // unconsumed character otherwise.
  const char* remaining;
  std::vector<ExpectedError> errors;
};

// Short names that keep the case tables readable.
constexpr auto kNoDigits = TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS;
constexpr auto kNumNoSemi = TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON;
constexpr auto kNumInvalid = TANSY_ERR_NUMERIC_CHAR_REF_INVALID;
constexpr auto kNamedNoSemi = TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON;
constexpr auto kNamedInvalid = TANSY_ERR_NAMED_CHAR_REF_INVALID;

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A line before the reference makes positions non-trivial.
    CharRefDecoder decoder(std::string("x\n") + c.input);
    SCOPED_TRACE(std::string("input: ") + c.input + (c.in_attribute ? " (attribute)" : ""));
    Decoded d = decoder.run(c.additional, c.in_attribute);
    EXPECT_EQ(d.ok, c.ok);
    EXPECT_EQ(d.cps.first, c.first);
    EXPECT_EQ(d.cps.second, c.second);
    EXPECT_EQ(d.remaining, c.remaining);
    expect_iterator_consistent(decoder, d);
    expect_errors(decoder, d, c.errors);
  }
}

TEST(CharRefTest, NotAReference) {
  // Each row must consume nothing, give no code point and still succeed, because a lone "&" is
  // ordinary text. The third group depends on the missing ";": "&xyz x" passes silently here,
  // while "&xyz;" is an error in NamedReferences. "&am" and "&frac1" stop partway through real
  // names.
  run_cases({
      {"&", ' ', false, kNone, kNone, true, "&", {}},
      {"& x", ' ', false, kNone, kNone, true, "& x", {}},
      {"&\tx", ' ', false, kNone, kNone, true, "&\tx", {}},
      {"&\nx", ' ', false, kNone, kNone, true, "&\nx", {}},
      {"&\fx", ' ', false, kNone, kNone, true, "&\fx", {}},
      {"&<x", ' ', false, kNone, kNone, true, "&<x", {}},
      {"&&x", ' ', false, kNone, kNone, true, "&&x", {}},
      // The closing quote of an attribute value, or ">" when unquoted.
      {"&\"x", '"', true, kNone, kNone, true, "&\"x", {}},
      {"&'x", '\'', true, kNone, kNone, true, "&'x", {}},
      {"&>x", '>', true, kNone, kNone, true, "&>x", {}},
      // Unknown names not closed by ";" are plain text, without an error.
      {"&xyz x", ' ', false, kNone, kNone, true, "&xyz x", {}},
      {"&am", ' ', false, kNone, kNone, true, "&am", {}},
      {"&frac1", ' ', false, kNone, kNone, true, "&frac1", {}},
      {"&\xC3\xA9;", ' ', false, kNone, kNone, true, "&\xC3\xA9;", {}},
      {"&-;", ' ', false, kNone, kNone, true, "&-;", {}},
  });
}

TEST(CharRefTest, NumericReferences) {
  // Covers both bases, either case of the "x" and leading zeros. Digits are read for as long as
  // the base allows: in "&#x4aZ" the digits 4a give 74, which is "J", and "Z" is left over.
  // "&#a1;" has no digits because "a" counts as one after an "x" alone.
  run_cases({
      {"&#65;x", ' ', false, 'A', kNone, true, "x", {}},
      {"&#x41;", ' ', false, 'A', kNone, true, "", {}},
      {"&#X41;", ' ', false, 'A', kNone, true, "", {}},
      {"&#x1F600;", ' ', false, 0x1F600, kNone, true, "", {}},
      {"&#0000065;", ' ', false, 'A', kNone, true, "", {}},
      {"&#x10FFFD;", ' ', false, 0x10FFFD, kNone, true, "", {}},
      {"&#65 x", ' ', false, 'A', kNone, false, " x", {{kNumNoSemi, 65, nullptr}}},
      {"&#x4aZ", ' ', false, 'J', kNone, false, "Z", {{kNumNoSemi, 0x4A, nullptr}}},
      {"&#65", ' ', false, 'A', kNone, false, "", {{kNumNoSemi, 65, nullptr}}},
      // No digits: the iterator goes back to the "&".
      {"&#;", ' ', false, kNone, kNone, false, "&#;", {{kNoDigits, 0, nullptr}}},
      {"&#x;", ' ', false, kNone, kNone, false, "&#x;", {{kNoDigits, 0, nullptr}}},
      {"&#xg;", ' ', false, kNone, kNone, false, "&#xg;", {{kNoDigits, 0, nullptr}}},
      {"&#a1;", ' ', false, kNone, kNone, false, "&#a1;", {{kNoDigits, 0, nullptr}}},
      {"&#", ' ', false, kNone, kNone, false, "&#", {{kNoDigits, 0, nullptr}}},
      {"&#X", ' ', false, kNone, kNone, false, "&#X", {{kNoDigits, 0, nullptr}}},
  });
}

TEST(CharRefTest, NumericReplacementTable) {
  // Every entry of the replacement table, written in decimal.
  const std::map<int, int> table = {
      {0x00, 0xFFFD}, {0x0D, 0x000D}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
      {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
      {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
      {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
      {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
      {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
      {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
  };
  // The entries are 0x00, 0x0D and the 32 values from 0x80 to 0x9F. Some map to themselves, such
  // as 0x81, yet are still expected to report an error.
  ASSERT_EQ(table.size(), 34u);
  std::vector<Case> cases;
  std::vector<std::string> inputs;
  // The cases keep c_str() pointers into these strings, so the vector is filled completely before
  // the first pointer is taken and must stay unchanged until run_cases returns. Growing it later
  // could move the strings and leave the pointers dangling.
  inputs.reserve(table.size());
  for (const auto& [from, to] : table) {
    inputs.push_back("&#" + std::to_string(from) + ";");
  }
  size_t i = 0;
  // Walks the same ordered map again, so inputs[i] belongs to the current entry. For 0x80 the
  // input is "&#128;", the result 0x20AC and the error payload 128, the number as written.
  for (const auto& [from, to] : table) {
    cases.push_back({inputs[i++].c_str(), ' ', false, to, kNone, false, "",
                     {{kNumInvalid, from, nullptr}}});
  }
  run_cases(cases);
}

TEST(CharRefTest, NumericOutOfRangeAndInvalid) {
  // The decoded value and the error payload are separate: a surrogate or a number above 0x10FFFF
  // decodes to 0xFFFD, while the payload keeps the number as written, capped at INT32_MAX. So
  // "&#xD800;" reports 0xD800, but "&#4294967361;" reports 2147483647.
  run_cases({
      {"&#xD800;", ' ', false, 0xFFFD, kNone, false, "", {{kNumInvalid, 0xD800, nullptr}}},
      {"&#xDFFF;", ' ', false, 0xFFFD, kNone, false, "", {{kNumInvalid, 0xDFFF, nullptr}}},
      {"&#x110000;", ' ', false, 0xFFFD, kNone, false, "", {{kNumInvalid, 0x110000, nullptr}}},
      // Long digit runs saturate instead of wrapping around to a valid value
      // (2^32 + 65 and 0x100000041 would wrap to "A" in 32 bits).
      {"&#12345678901234567890;", ' ', false, 0xFFFD, kNone, false, "",
       {{kNumInvalid, INT32_MAX, nullptr}}},
      {"&#4294967361;", ' ', false, 0xFFFD, kNone, false, "", {{kNumInvalid, INT32_MAX, nullptr}}},
      {"&#x100000041;", ' ', false, 0xFFFD, kNone, false, "", {{kNumInvalid, INT32_MAX, nullptr}}},
      {"&#2147483647;", ' ', false, 0xFFFD, kNone, false, "", {{kNumInvalid, INT32_MAX, nullptr}}},
      // Disallowed code points keep their value.
      {"&#1;", ' ', false, 1, kNone, false, "", {{kNumInvalid, 1, nullptr}}},
      {"&#x0B;", ' ', false, 0x0B, kNone, false, "", {{kNumInvalid, 0x0B, nullptr}}},
      {"&#x7F;", ' ', false, 0x7F, kNone, false, "", {{kNumInvalid, 0x7F, nullptr}}},
      {"&#xFDD0;", ' ', false, 0xFDD0, kNone, false, "", {{kNumInvalid, 0xFDD0, nullptr}}},
      {"&#xFFFE;", ' ', false, 0xFFFE, kNone, false, "", {{kNumInvalid, 0xFFFE, nullptr}}},
      {"&#x1FFFF;", ' ', false, 0x1FFFF, kNone, false, "", {{kNumInvalid, 0x1FFFF, nullptr}}},
      {"&#x10FFFF;", ' ', false, 0x10FFFF, kNone, false, "", {{kNumInvalid, 0x10FFFF, nullptr}}},
      // Not disallowed: tab, line feed, form feed, no-break space.
      {"&#9;", ' ', false, 9, kNone, true, "", {}},
      {"&#x0C;", ' ', false, 0x0C, kNone, true, "", {}},
      {"&#xA0;", ' ', false, 0xA0, kNone, true, "", {}},
      // Missing ";" and an invalid value: two errors, the ";" one first.
      {"&#0", ' ', false, 0xFFFD, kNone, false, "", {{kNumNoSemi, 0, nullptr}, {kNumInvalid, 0, nullptr}}},
      {"&#128x", ' ', false, 0x20AC, kNone, false, "x",
       {{kNumNoSemi, 128, nullptr}, {kNumInvalid, 128, nullptr}}},
      {"&#xD800 ", ' ', false, 0xFFFD, kNone, false, " ",
       {{kNumNoSemi, 0xD800, nullptr}, {kNumInvalid, 0xD800, nullptr}}},
      {"&#1<", ' ', false, 1, kNone, false, "<", {{kNumNoSemi, 1, nullptr}, {kNumInvalid, 1, nullptr}}},
  });
}

TEST(CharRefTest, NamedReferences) {
  // The longest known name wins, and the scan falls back to it when a longer candidate fails.
  // "&centerdo" starts out like "centerdot;" but ends as "cent" with "erdo" left over. A
  // missing-semicolon error names just the matched part, "not" for "&notit;", while an invalid
  // name is reported whole. Case matters: "amp" and "AMP" are names, "Amp" is not.
  run_cases({
      {"&amp;", ' ', false, '&', kNone, true, "", {}},
      {"&AMP;", ' ', false, '&', kNone, true, "", {}},
      {"&amp;x", ' ', false, '&', kNone, true, "x", {}},
      {"&amp;;", ' ', false, '&', kNone, true, ";", {}},
      {"&Amp;", ' ', false, kNone, kNone, false, "&Amp;", {{kNamedInvalid, 0, "Amp"}}},
      {"&xyz;", ' ', false, kNone, kNone, false, "&xyz;", {{kNamedInvalid, 0, "xyz"}}},
      {"&frac1;", ' ', false, kNone, kNone, false, "&frac1;", {{kNamedInvalid, 0, "frac1"}}},
      {"&1;", ' ', false, kNone, kNone, false, "&1;", {{kNamedInvalid, 0, "1"}}},
      {"&;", ' ', false, kNone, kNone, false, "&;", {{kNamedInvalid, 0, ""}}},
      {"&notin;", ' ', false, 0x2209, kNone, true, "", {}},
      {"&notit;", ' ', false, 0xAC, kNone, false, "it;", {{kNamedNoSemi, 0, "not"}}},
      {"&noti", ' ', false, 0xAC, kNone, false, "i", {{kNamedNoSemi, 0, "not"}}},
      {"&not", ' ', false, 0xAC, kNone, false, "", {{kNamedNoSemi, 0, "not"}}},
      {"&timesbar", ' ', false, 0xD7, kNone, false, "bar", {{kNamedNoSemi, 0, "times"}}},
      {"&timesbar;", ' ', false, 0x2A31, kNone, true, "", {}},
      {"&centerdot;", ' ', false, 0xB7, kNone, true, "", {}},
      {"&centerdo", ' ', false, 0xA2, kNone, false, "erdo", {{kNamedNoSemi, 0, "cent"}}},
      {"&gtx", ' ', false, '>', kNone, false, "x", {{kNamedNoSemi, 0, "gt"}}},
      {"&copy2", ' ', false, 0xA9, kNone, false, "2", {{kNamedNoSemi, 0, "copy"}}},
      {"&frac12x", ' ', false, 0xBD, kNone, false, "x", {{kNamedNoSemi, 0, "frac12"}}},
      {"&NotEqualTilde;", ' ', false, 0x2242, 0x0338, true, "", {}},
      {"&fjlig;", ' ', false, 'f', 'j', true, "", {}},
      {"&ThickSpace;", ' ', false, 0x205F, 0x200A, true, "", {}},
      {"&bne;", ' ', false, '=', 0x20E5, true, "", {}},
      {"&CounterClockwiseContourIntegral;", ' ', false, 0x2233, kNone, true, "", {}},
      // A byte that continues no name ends the scan.
      {"&am\xC3\xA9;", ' ', false, kNone, kNone, true, "&am\xC3\xA9;", {}},
      {"&amp\xC3\xA9", ' ', false, '&', kNone, false, "\xC3\xA9", {{kNamedNoSemi, 0, "amp"}}},
  });
}

TEST(CharRefTest, AttributeRuleForLegacyNames) {
  // Inside an attribute, a name matched without ";" is left as text, with no error, when "=", a
  // letter or a digit follows. In "&notit;" the match is "not" and the next character is "i", so
  // nothing is decoded. Before a space, the closing quote or the end of the input, the name
  // decodes and the missing ";" is reported.
  run_cases({
      {"&amp=", '"', true, kNone, kNone, true, "&amp=", {}},
      {"&ampx", '"', true, kNone, kNone, true, "&ampx", {}},
      {"&amp1", '"', true, kNone, kNone, true, "&amp1", {}},
      {"&notit;", '"', true, kNone, kNone, true, "&notit;", {}},
      {"&amp ", '"', true, '&', kNone, false, " ", {{kNamedNoSemi, 0, "amp"}}},
      {"&amp\"", '"', true, '&', kNone, false, "\"", {{kNamedNoSemi, 0, "amp"}}},
      {"&amp", '"', true, '&', kNone, false, "", {{kNamedNoSemi, 0, "amp"}}},
      {"&amp;x", '"', true, '&', kNone, true, "x", {}},
      // Outside attributes the rule does not apply.
      {"&ampx", ' ', false, '&', kNone, false, "x", {{kNamedNoSemi, 0, "amp"}}},
      {"&amp=", ' ', false, '&', kNone, false, "=", {{kNamedNoSemi, 0, "amp"}}},
  });
}

TEST(CharRefTest, ErrorsAtTheAmpersandPosition) {
  // Tabs and multi-byte characters before the reference: the error carries
  // the line, column and offset of the "&" itself.
  CharRefDecoder decoder("ab\n\t\xC3\xA9&#65x");
  Decoded d = decoder.run();
  ASSERT_EQ(d.errors.size(), 1u);
  EXPECT_EQ(d.errors[0].position.line, 2u);
  // The two-byte character takes one column, so it sits in column 8 after the tab and the "&" in
  // column 9.
  EXPECT_EQ(d.errors[0].position.column, 9u);
  // Offsets count bytes: "ab", the line feed and the tab are 4, and the two-byte character makes
  // 6.
  EXPECT_EQ(d.errors[0].position.offset, 6u);
  EXPECT_EQ(d.errors[0].original_text, decoder.data() + 6);
  // The iterator continues right after the digits.
  EXPECT_EQ(d.current, 'x');
  EXPECT_EQ(d.pos.line, 2u);
  // The four characters "&#65" were consumed, so the column goes from 9 to 13 and the offset from
  // 6 to 10.
  EXPECT_EQ(d.pos.column, 13u);
  EXPECT_EQ(d.pos.offset, 10u);
}

TEST(CharRefTest, BackOutRestoresTheIteratorPosition) {
  // The "&" follows a line feed and a tab, so its line and column differ from its offset. Backing
  // out of "&xyz;" must restore all three, not just the pointer.
  CharRefDecoder decoder("a\n\tb&xyz;");
  Decoded d = decoder.run();
  ASSERT_EQ(d.errors.size(), 1u);
  EXPECT_EQ(d.current, '&');
  EXPECT_EQ(d.pos.line, decoder.amp_pos().line);
  EXPECT_EQ(d.pos.column, decoder.amp_pos().column);
  EXPECT_EQ(d.pos.offset, decoder.amp_pos().offset);
}

TEST(CharRefTest, FullErrorListStillDecodes) {
  // Each of these inputs causes at least one error, and together they cover decoding with a
  // replacement, a partial name match and both ways of backing out.
  for (const char* input : {"&#0", "&notit;", "&xyz;", "&#;"}) {
    SCOPED_TRACE(input);
    CharRefDecoder unlimited(input);
    // With a limit of 0 no error is stored. The decoder has to treat that as normal and give the
    // same code points and position as the unlimited run.
    CharRefDecoder limited(input, 0);
    Decoded a = unlimited.run();
    Decoded b = limited.run();
    EXPECT_FALSE(a.errors.empty());
    EXPECT_TRUE(b.errors.empty());
    // The result still reports failure, so callers can notice an error that the list had no room
    // for.
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.cps.first, b.cps.first);
    EXPECT_EQ(a.cps.second, b.cps.second);
    EXPECT_EQ(a.remaining, b.remaining);
  }
}

using tansy::char_ref_table::kNameList;

TEST(CharRefTest, NameListMatchesKnownFigures) {
  // Each name falls into one of two groups by its last character, and the groups must add up: 2125
  // + 106 = 2231. Names giving two code points are counted separately, across both groups.
  size_t with_semicolon = 0, legacy = 0, two = 0;
  for (const auto& entry : kNameList) {
    const std::string name = entry.name;
    (name.back() == ';' ? with_semicolon : legacy)++;
    if (entry.second != -1) two++;
  }
  EXPECT_EQ(std::size(kNameList), 2231u);
  EXPECT_EQ(with_semicolon, 2125u);
  EXPECT_EQ(legacy, 106u);
  EXPECT_EQ(two, 93u);
}

TEST(CharRefTest, EveryNameDecodes) {
  for (const auto& entry : kNameList) {
    const std::string name = entry.name;
    SCOPED_TRACE(name);
    const bool legacy = name.back() != ';';
    // Tries the name at the very end of the input and before a space, which must be left unread in
    // the second case. Both must match the whole name and not a shorter one inside it.
    for (const std::string& after : {std::string(), std::string(" ")}) {
      CharRefDecoder decoder("&" + name + after);
      Decoded d = decoder.run();
      EXPECT_EQ(d.cps.first, entry.first);
      EXPECT_EQ(d.cps.second, entry.second);
      EXPECT_EQ(d.remaining, after);
      // Names listed without ";" decode to their code points but count as a parse error, so ok is
      // false and one error carries the name.
      EXPECT_EQ(d.ok, !legacy);
      if (legacy) {
        ASSERT_EQ(d.errors.size(), 1u);
        EXPECT_EQ(d.errors[0].type, TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON);
        EXPECT_EQ(std::string(d.errors[0].v.text.data, d.errors[0].v.text.length), name);
      } else {
        EXPECT_TRUE(d.errors.empty());
      }
    }
  }
}

// Every prefix of every name, at the end of the input and followed by ";",
// against a brute-force longest-prefix search over the plain name list.
TEST(CharRefTest, PrefixesMatchTheLongestName) {
  std::map<std::string, std::pair<int, int>> names;
  for (const auto& entry : kNameList) names[entry.name] = {entry.first, entry.second};
  std::set<std::string> inputs;
  for (const auto& [name, cps] : names) {
    // Strips the ";" so that prefixes are cut from the letters and digits alone; the loop adds the
    // ";" back itself. "not;" yields "n", "n;", "no", "no;", "not" and "not;".
    const std::string body = name.back() == ';' ? name.substr(0, name.size() - 1) : name;
    for (size_t k = 1; k <= body.size(); ++k) {
      // Names share many prefixes, and the set keeps one copy of each so that it is decoded once.
      inputs.insert(body.substr(0, k));
      inputs.insert(body.substr(0, k) + ";");
    }
  }
  for (const std::string& text : inputs) {
    SCOPED_TRACE(text);
    size_t match = 0;
    // Tries the full text first and then shortens it from the end, so the first hit is the longest
    // name and stops the loop. For "noti;" the hit is "not", giving match 3 and leaving "i;".
    for (size_t j = text.size(); j > 0 && match == 0; --j) {
      if (names.count(text.substr(0, j))) match = j;
    }
    CharRefDecoder decoder("&" + text);
    Decoded d = decoder.run();
    if (match == 0) {
      EXPECT_EQ(d.cps.first, kNone);
      EXPECT_EQ(d.remaining, "&" + text);
      const bool semicolon = text.back() == ';';
      // With no known name the text stays unread either way. "&am" is plain text and succeeds,
      // whereas the ";" in "&am;" marks it as an intended reference and makes it an error.
      EXPECT_EQ(d.ok, !semicolon);
      ASSERT_EQ(d.errors.size(), semicolon ? 1u : 0u);
      if (semicolon) EXPECT_EQ(d.errors[0].type, TANSY_ERR_NAMED_CHAR_REF_INVALID);
      continue;
    }
    const std::string name = text.substr(0, match);
    EXPECT_EQ(d.cps.first, names[name].first);
    EXPECT_EQ(d.cps.second, names[name].second);
    EXPECT_EQ(d.remaining, text.substr(match));
    // Success depends on the matched name ending in ";", not on the input doing so: "&noti;" ends
    // in one but matches "not", so it fails and the error names "not".
    EXPECT_EQ(d.ok, name.back() == ';');
    if (name.back() != ';') {
      ASSERT_EQ(d.errors.size(), 1u);
      EXPECT_EQ(std::string(d.errors[0].v.text.data, d.errors[0].v.text.length), name);
    }
  }
}

}  // namespace
