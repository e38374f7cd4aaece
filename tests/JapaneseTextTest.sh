#!/bin/sh
# The Japanese texts by rules a native reader expects, which catch a class of faults rather than
# one string: no half-width space after 、 or 。 (as roff leaves where a line goes on after a
# macro), brackets closed by their own kind (（…） and (…), 「…」), and, in the manual page as
# groff sets Japanese at any width, no line that starts with 、。）」, a small kana, ん or ー, none
# that ends with an opening bracket, and no polite ending split as 〜ま｜せん.
# Usage: JapaneseTextTest.sh SOURCE_DIR JAPANESE_PAGE (the manual page as the build makes it)
set -eu
source=$1 built_page=$2
status=0

/usr/bin/python3 - "$source" <<'PYTHON' || status=1
import re, sys
source = sys.argv[1]

def po_strings(path):
    """The translations of a PO file, each whole."""
    text = open(path, encoding="utf-8").read()
    for entry in text.split("\n\n"):
        match = re.search(r'^msgstr ((?:".*"\n?)+)', entry, re.M)
        if match and "#~" not in entry:
            yield "".join(re.findall(r'"(.*)"', match.group(1))).replace("\\n", "\n")

def japanese_lines(path, pattern):
    for line in open(path, encoding="utf-8"):
        if re.search(pattern, line):
            yield line.rstrip("\n")

texts = [("po/ja.po", t) for t in po_strings(f"{source}/po/ja.po")]
texts += [("resources/yokudeki.desktop", t)
          for t in japanese_lines(f"{source}/resources/yokudeki.desktop", r"\[ja\]=")]
texts += [("resources/yokudeki.metainfo.xml.in", t)
          for t in japanese_lines(f"{source}/resources/yokudeki.metainfo.xml.in", r"[\u3040-\u30ff]")]

pairs = {"（": "）", "(": ")", "「": "」", "『": "』"}
closers = {v: k for k, v in pairs.items()}
failures = []
for where, text in texts:
    if re.search(r"[、。] [^ ]", text):
        failures.append(f"{where}: a half-width space after 、 or 。 in {text!r}")
    stack = []
    for char in text:
        if char in pairs:
            stack.append(char)
        elif char in closers:
            if not stack or stack[-1] != closers[char]:
                failures.append(f"{where}: {char} does not close what is open in {text!r}")
                break
            stack.pop()
    else:
        if stack and "%" not in text:
            failures.append(f"{where}: {stack[-1]} is never closed in {text!r}")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PYTHON

# The manual page as groff sets it with its Japanese rules, at the widths of real terminals.
page=$(mktemp)
trap 'rm -f "$page"' EXIT
preconv -e UTF-8 "$built_page" >"$page"
for width in 60 65 70 72 73 74 75 76 77 78 79 80 90 100 120; do
  groff -mja -mandoc -Tutf8 -rLL="${width}n" "$page" 2>/dev/null | sed 's/.\x08//g' >"$page.out"
  if grep -nE '[、。] [^ ]' "$page.out"; then
    echo "FAIL: the manual at $width columns has a half-width space after 、 or 。"
    status=1
  fi
  if grep -nE '^ *[、。）」ゃゅょっんーぁぃぅぇぉャュョッァィゥェォ]' "$page.out"; then
    echo "FAIL: the manual at $width columns starts a line with a character that may not start one"
    status=1
  fi
  if grep -nE '[（「『(] *$' "$page.out"; then
    echo "FAIL: the manual at $width columns ends a line with an opening bracket"
    status=1
  fi
  if /usr/bin/python3 -c 'import re, sys; sys.exit(not re.search(r"ま *\n *せん", open(sys.argv[1]).read()))' "$page.out"; then
    echo "FAIL: the manual at $width columns splits ま|せん across lines"
    status=1
  fi
  rm -f "$page.out"
done
[ "$status" -eq 0 ] && echo "Japanese texts read as they should"
exit "$status"
