#!/usr/bin/env python3
"""Writes the stored fuzz corpus (fuzz/corpus/*.html): small hostile inputs.

Run from anywhere; the files are rewritten in place.  Kept so the corpus can
be regenerated or extended by hand; the fuzzer adds its own finds separately.
"""
import os
import random

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

rng = random.Random(20261220)

CASES = {
    "empty": b"",
    "whitespace-only": b"\n \t \x0c\r\n ",
    "deep-divs": b"<div>" * 5000 + b"x",
    "deep-formatting": b"<b><i><u>" * 1500 + b"text",
    "deep-tables": b"<table><tr><td>" * 800,
    "deep-svg": b"<svg>" * 3000,
    "deep-templates": b"<template>" * 2000 + b"<td>",
    "misnested-formatting": b"<a><p></a></p><b><i><u><s></b></i></u></s>" * 50,
    "adoption-many-anchors": b"<a>x" * 1000 + b"</a>" * 1000,
    "adoption-furthest-block": b"<b>" * 40 + b"<div>" * 40 + b"</b>" * 40 + b"<p>y</p>",
    "huge-attribute-list": b"<div " + b" ".join(b"a%d=%d" % (i, i) for i in range(6000)) + b">",
    "duplicate-attributes": b"<p " + b" ".join([b"id=1", b"ID=2", b"Id='3'"] * 500) + b">",
    "attribute-merge": b"<html a=1><body b=2><html c=3 a=9><body b=8 d=4>" * 20,
    "tables-foreign-mix": b"<table><svg><td><math><tr>foo<mi>bar</table><svg><desc><table><td>x",
    "table-foster-text": b"<table>text<tr>more<td>cell</td>after</tr>tail<b>bold</table>",
    "table-in-template": b"<table><template><tr><td>a</template><td>b</table>",
    "select-nesting": b"<select><option><optgroup><select><keygen><input><textarea>x",
    "select-in-table": b"<table><tr><td><select><td><option>x</table>",
    "frameset": b"<frameset><frame><noframes><p>x</noframes></frameset><frameset>text",
    "doctypes": b"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"x\"><!DOCTYPE><!DOCTYPE",
    "comments": b"<!-- -- --!> <!---> <!--> <!-x <!--a--!b--> <!-",
    "script-escapes": b"<script><!--<script></script>--></script><script><!--</script>",
    "script-eof": b"<script><!--<script>",
    "char-refs": b"&amp &#x110000; &#0; &#xD800; &notin &notit; &#x80; &" + b"a" * 400 + b";",
    "char-refs-in-attributes": b"<a href='&amp;&ampx&#65&#x41;&notin='>",
    "plaintext": b"<plaintext></plaintext><b>&amp;\x00",
    "foreign-integration-points": (b"<math><mi><svg><foreignObject><div><math>"
                                   b"<annotation-xml encoding=\"text/html\"><p>x</math>"),
    "cdata": b"<svg><![CDATA[ x ]]><![CDATA[ unterminated",
    "cdata-in-html": b"<div><![CDATA[x]]></div>",
    "isindex": b"<isindex prompt=x action=y><form><isindex>",
    "linefeed-after-pre": b"<textarea>\n\n</textarea><pre>\n\nx</pre><listing>\r\ny",
    "stray-end-tags": b"</br></p></html></body></td></table></svg>x</a>",
    "after-body": b"<html><body></body></html>x<!--c--><p>",
    "image": b"<image src=x><svg><image/></svg>",
    "heads": b"<head><noscript><style></noscript><meta><link></head><head><title>x",
    "ruby": b"<ruby><rb><rt><rtc><rp>a<rb>b</ruby>",
    "forms": b"<form><form></form><input><form id=a><table><form></table>",
    "svg-names": b"<svg><clippath><foreignobject><p>x</svg><svg><lineargradient viewbox=1>",
    "nul-everywhere": (b"\x00<\x00div a\x00=\x00>\x00</div\x00><svg>\x00<\x00></svg>"
                       b"<script>\x00</script><textarea>\x00</textarea><!--\x00-->"),
    "crlf-mix": b"a\r\nb\rc\n\r\n<pre>\r\nx\r<p\r\nid=\r\n1>\r",
    "tabs": b"\t\tx\t<b\tid=\t1>\t\ty" * 20,
    "invalid-utf8": b"\xff\xfe<p \xc0\x80=\xed\xa0\x80>\xf4\x90\x80\x80\xe2\x82",
    "truncated-utf8-end": b"<p>caf\xc3",
    "eof-in-tag": b"<div class=\"x",
    "eof-lt": b"<",
    "eof-end-tag-open": b"</",
    "unacknowledged-self-closing": b"<div/><br/><span/><svg/><math><mi/></math>",
    "long-text": b"plain text " * 10000,
}


def random_markup(n):
    pieces = [b"<", b">", b"</", b"/>", b"<p>", b"<td>", b"<table>", b"<svg>", b"<math>", b"&",
              b"&amp;", b"<!--", b"-->", b"<![CDATA[", b"]]>", b"\x00", b"\r\n", b"=", b"'",
              b"\"", b"<template>", b"<select>", b"<b>", b"</b>", b"<a>", b"</a>", b"x", b" "]
    return b"".join(rng.choice(pieces) for _ in range(n))


CASES["random-markup-1"] = random_markup(2000)
CASES["random-markup-2"] = random_markup(2000)
CASES["random-bytes"] = bytes(rng.randrange(256) for _ in range(4000))

os.makedirs(HERE, exist_ok=True)
for name, data in sorted(CASES.items()):
    with open(os.path.join(HERE, name + ".html"), "wb") as f:
        f.write(data)
print("wrote %d files to %s" % (len(CASES), HERE))
