#!/bin/sh
# Installs into a scratch prefix and checks what a desktop needs; then builds the Debian
# package and looks inside it. Usage: InstallTest.sh BUILD_DIR
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for file in bin/yokudeki share/applications/yokudeki.desktop share/man/man1/yokudeki.1.gz \
            share/doc/yokudeki/copyright share/doc/yokudeki/changelog.gz; do
  [ -f "$scratch/usr/$file" ] || fail "not installed: $file"
done
for size in 16 32 48 128 256; do
  icon="$scratch/usr/share/icons/hicolor/${size}x${size}/apps/yokudeki.png"
  [ -f "$icon" ] || { fail "no ${size}x${size} icon"; continue; }
  # PNG header: width and height at bytes 16..23, bit depth at 24, colour type at 25.
  header=$(od -An -tu1 -j16 -N10 "$icon" | tr -s ' ')
  side="0 0 $((size / 256)) $((size % 256))"
  # 16 and 32 keep to a 4-bit palette, the larger ones are full colour with alpha.
  format=$([ "$size" -le 32 ] && echo '4 3' || echo '8 6')
  [ "$header" = " $side $side $format" ] ||
    fail "${size}x${size} icon header:$header"
done
svg="$scratch/usr/share/icons/hicolor/scalable/apps/yokudeki.svg"
[ -f "$svg" ] && grep -q '<polyline' "$svg" || fail "no scalable icon"
if command -v xmllint >/dev/null; then xmllint --noout "$svg" || fail "the scalable icon is not XML"; fi
"$scratch/usr/bin/yokudeki" --version | head -n 1 | grep -qx "yokudeki 2.1.1.1" || fail "--version"
grep -q "^License: Expat" "$scratch/usr/share/doc/yokudeki/copyright" || fail "copyright file names no licence"

# Every long option --help lists, with "=" after those that take a value, sorted: the list the
# completion and the manual pages must agree with.
help_options=$(LANGUAGE=en "$scratch/usr/bin/yokudeki" --help |
  sed -n 's/^ *\(-[A-Za-z], \)\{0,1\}\(--[a-z]*=\{0,1\}\).*/\2/p' | sort | tr '\n' ' ')
[ "$(echo "$help_options" | wc -w)" -ge 8 ] || fail "--help lists only: $help_options"

# Bash completion where bash-completion finds it: the completions for a command line whose last
# word is being completed ("=" standing apart, as bash splits it).
completion="$scratch/usr/share/bash-completion/completions/yokudeki"
complete_words() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_LINE=${COMP_LINE// = /=}; COMP_POINT=${#COMP_LINE}
    _yokudeki 2>/dev/null
    printf "%s " "${COMPREPLY[@]}"' "$completion" "$@"
}
if [ ! -f "$completion" ]; then
  fail "no bash completion"
else
  [ "$(complete_words yokudeki --fig)" = "--figure= " ] || fail "completion of --fig"
  [ "$(complete_words yokudeki --figure '')" = "0 1 2 3 " ] || fail "completion of figures"
  [ "$(complete_words yokudeki --transparency = s)" = "shaped " ] || fail "completion of modes"
  [ "$(complete_words yokudeki --scale '')" = "1 2 3 4 " ] || fail "completion of scales"
  completed=$(complete_words yokudeki - | tr ' ' '\n' | grep . | sort | tr '\n' ' ')
  [ "$completed" = "$help_options" ] ||
    fail "completion of options: $completed; --help lists $help_options"
fi

desktop-file-validate "$scratch/usr/share/applications/yokudeki.desktop" || fail "desktop entry"
metainfo="$scratch/usr/share/metainfo/org.example.yokudeki.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/appstream.txt" 2>&1 ||
  fail "metainfo: $(cat "$scratch/appstream.txt")"
grep -q '<release version="2.1.1.1" date="' "$metainfo" || fail "metainfo has no release"
grep -q '<name xml:lang="ja">よくできました</name>' "$metainfo" || fail "metainfo has no Japanese name"
grep -qx 'Name\[ja\]=よくできました' "$scratch/usr/share/applications/yokudeki.desktop" ||
  fail "no Japanese name"

warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -l "$scratch/usr/share/man/man1/yokudeki.1.gz" 2>&1 >"$scratch/man.txt")
[ -z "$warnings" ] || fail "man page warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FONTS COPYRIGHT; do
  grep -q "^$section" "$scratch/man.txt" || fail "man page lacks $section"
done

# In Japanese: the manual page (man-db sets it with groff's Japanese rules, as for any page
# below man/ja) and the messages, found where the install put them.
japanese_man="$scratch/usr/share/man/ja/man1/yokudeki.1.gz"
warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -l "$japanese_man" 2>&1 >"$scratch/man.ja.txt")
[ -z "$warnings" ] || fail "Japanese man page warnings: $warnings"
for section in 名前 書式 説明 オプション 終了ステータス フォント 著作権; do
  grep -q "^$section" "$scratch/man.ja.txt" || fail "Japanese man page lacks $section"
done
# Each option of --help in the synopsis and among the options, in both languages.
for page in man man.ja; do
  synopsis=$(sed -n '/^\(SYNOPSIS\|書式\)/,/^\(DESCRIPTION\|説明\)/p' "$scratch/$page.txt" 2>/dev/null)
  for option in $help_options; do
    option=${option%=}
    echo "$synopsis" | grep -q -- "$option\b" || fail "$page synopsis lacks $option"
    grep -q -- "^ *\(-[A-Za-z], \)\{0,1\}$option\b" "$scratch/$page.txt" ||
      fail "$page options lack $option"
  done
done
[ -f "$scratch/usr/share/locale/ja/LC_MESSAGES/yokudeki.mo" ] || fail "no Japanese messages"
LC_ALL=C.UTF-8 LANGUAGE=ja "$scratch/usr/bin/yokudeki" --help | head -n 1 |
  grep -qx '使い方: yokudeki \[オプション\]...' || fail "the installed program speaks no Japanese"

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/yokudeki_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in fonts-ipafont-gothic libharfbuzz0b libfreetype6 libfontconfig1 libpng16-16 libx11-6; do
  echo "$depends" | grep -q "$dependency" || fail "package does not depend on $dependency"
done
dpkg-deb -c "$deb" | grep -q ' ./usr/bin/yokudeki$' || fail "package lacks the program"
dpkg-deb -c "$deb" | grep -q ' ./usr/share/icons/hicolor/32x32/apps/yokudeki.png$' || fail "package lacks the icon"
dpkg-deb -c "$deb" | grep -q ' ./usr/share/locale/ja/LC_MESSAGES/yokudeki.mo$' ||
  fail "package lacks the Japanese messages"
dpkg-deb -c "$deb" | grep -q ' ./usr/share/man/ja/man1/yokudeki.1.gz$' ||
  fail "package lacks the Japanese manual page"
dpkg-deb -c "$deb" | grep -q ' ./usr/share/metainfo/org.example.yokudeki.metainfo.xml$' ||
  fail "package lacks the metainfo"
dpkg-deb -c "$deb" | grep -q ' ./usr/share/bash-completion/completions/yokudeki$' ||
  fail "package lacks the bash completion"
if command -v lintian >/dev/null; then
  errors=$(lintian "$deb" 2>/dev/null | grep '^E:' || true)
  [ -z "$errors" ] || fail "lintian: $errors"
fi

[ "$failures" -eq 0 ] && echo "install and package checks passed"
exit "$failures"
