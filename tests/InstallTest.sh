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
# The text engine is a module found relative to the program: the installed program draws its
# text with the installed module, silently.
module=$(find "$scratch/usr/lib" -path '*/yokudeki/yokudeki-text.so')
[ -n "$module" ] || fail "no text engine module"
# It holds none of the program's own state (its warnings, messages, file replacement): those
# live in the program alone.
own=$(nm -C "$module" | grep -E ' (TextWarnings|TextDrawing|PlatformText|Translate|PrepareMessages|ReplaceWholeFile|TemporaryFile|PrivateFolder)\b' || true)
[ -z "$own" ] || fail "the module holds the program's own: $own"
drawn=$(XDG_CACHE_HOME="$scratch/cache" "$scratch/usr/bin/yokudeki" --seed 0 -o "$scratch/drawn.png" 2>&1) &&
  [ -z "$drawn" ] && [ -s "$scratch/drawn.png" ] || fail "the installed program does not draw: $drawn"
grep -q "^License: Expat" "$scratch/usr/share/doc/yokudeki/copyright" || fail "copyright file names no licence"

# Every long option --help lists, with "=" after those that take a value, sorted: the list the
# completion and the manual pages must agree with.
help_options=$(LANGUAGE=en "$scratch/usr/bin/yokudeki" --help |
  sed -n 's/^ *\(-[A-Za-z], \)\{0,1\}\(--[a-z]*=\{0,1\}\).*/\2/p' | sort | tr '\n' ' ')
[ "$(echo "$help_options" | wc -w)" -ge 8 ] || fail "--help lists only: $help_options"

# Bash completion where bash-completion finds it: the completions for a command line whose last
# word is being completed ("=" standing apart, as bash splits it).
completion="$scratch/usr/share/bash-completion/completions/yokudeki"
# The installed program on the PATH, as the completion finds it to ask it for its figures.
complete_words() {
  PATH="$scratch/usr/bin:$PATH" bash -c '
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

# The Debian package, as a maintainer builds it: dpkg-buildpackage in a clean copy of the
# source tree (it checks the Build-Depends first), with Debian's build flags.
source=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$scratch/package/yokudeki"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source" && git ls-files -co --exclude-standard | tar -T - -cf -) | tar -xf - -C "$scratch/package/yokudeki"
else
  tar -C "$source" --exclude='./build*' -cf - . | tar -xf - -C "$scratch/package/yokudeki"
fi
if ! (cd "$scratch/package/yokudeki" && dpkg-buildpackage -us -uc -b >"$scratch/package/build.log" 2>&1); then
  fail "dpkg-buildpackage: $(tail -n 20 "$scratch/package/build.log")"
else
  deb=$(ls "$scratch"/package/yokudeki_*_amd64.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$depends" | grep -q 'fonts-ipafont-gothic | fonts-japanese-gothic' ||
    fail "package does not depend on a Japanese gothic font: $depends"
  for dependency in libharfbuzz0b libfreetype6 libfontconfig1 libpng16-16 libdbus-1-3 libx11-6; do
    echo "$depends" | grep -q "$dependency" || fail "package does not depend on $dependency"
  done
  contents=$(dpkg-deb -c "$deb")
  for file in usr/bin/yokudeki usr/share/icons/hicolor/32x32/apps/yokudeki.png \
              usr/share/locale/ja/LC_MESSAGES/yokudeki.mo usr/share/man/man1/yokudeki.1.gz \
              usr/share/man/ja/man1/yokudeki.1.gz usr/share/metainfo/org.example.yokudeki.metainfo.xml \
              usr/share/bash-completion/completions/yokudeki usr/share/doc/yokudeki/copyright \
              usr/share/doc/yokudeki/changelog.gz usr/lib/x86_64-linux-gnu/yokudeki/yokudeki-text.so; do
    echo "$contents" | grep -q " ./$file\$" || fail "package lacks $file"
  done
  # Hardened as Debian builds it, stripped, and with no static copy of the C++ runtime.
  dpkg-deb -x "$deb" "$scratch/package/root"
  program="$scratch/package/root/usr/bin/yokudeki"
  module="$scratch/package/root/usr/lib/x86_64-linux-gnu/yokudeki/yokudeki-text.so"
  readelf -h "$program" | grep -q 'Position-Independent' || fail "not a PIE"
  for binary in "$program" "$module"; do
    name=$(basename "$binary")
    readelf -d "$binary" | grep -q 'BIND_NOW' || fail "$name: not linked with -z now"
    readelf -l "$binary" | grep -q 'GNU_RELRO' || fail "$name: no RELRO"
    readelf -s --wide "$binary" | grep -q '__stack_chk_fail' || fail "$name: no stack protector"
    readelf -S "$binary" | grep -q '\.debug_info' && fail "$name: not stripped"
    readelf -d "$binary" | grep -q 'libstdc++' || fail "$name: the C++ runtime is linked in"
  done
  # The module calls no C library function on a buffer whose size the compiler knows, so only
  # the program shows what fortifying made of its calls.
  readelf -s --wide "$program" | grep -q '__[a-z]*_chk@' || fail "yokudeki: not fortified"
  # Only the module links the text libraries, and it shows nothing but its entry point.
  readelf -d "$program" | grep -Eq 'lib(harfbuzz|freetype|fontconfig)' &&
    fail "the program links the text libraries itself"
  exported=$(readelf --dyn-syms --wide "$module" | awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $8 != "" {print $8}')
  [ "$exported" = "yokudeki_text_engine" ] || fail "the module shows: $exported"
  # The README installed with the package, and every document and picture it links to.
  doc="$scratch/package/root/usr/share/doc/yokudeki"
  for linked in README.md $(grep -o '](docs/[^)]*)' "$doc/README.md" | tr -d '()]' | sort -u); do
    [ -f "$doc/$linked" ] || fail "the installed README links to $linked, which is not there"
  done
  # The packaged program finds the packaged module beside it and draws its text, silently.
  drawn=$(XDG_CACHE_HOME="$scratch/package/cache" "$program" --seed 0 -o "$scratch/package/drawn.png" 2>&1) &&
    [ -z "$drawn" ] && [ -s "$scratch/package/drawn.png" ] || fail "the packaged program does not draw: $drawn"
  # lintian, pedantic and with informational tags: nothing at all to say.
  tags=$(lintian --pedantic -I "$deb" 2>/dev/null || true)
  [ -z "$tags" ] || fail "lintian: $tags"
fi

[ "$failures" -eq 0 ] && echo "install and package checks passed"
exit "$failures"
