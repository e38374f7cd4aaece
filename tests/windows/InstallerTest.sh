#!/bin/sh
# The installer under Wine, run quietly as a deployment would: it installs for the user with no
# administrator, leaves a Start-menu shortcut that starts the program and an entry in the
# user's Apps list, puts the program on the user's PATH and App Paths, and its quiet uninstall
# leaves nothing behind: the PATH is as it was, whatever its length and whatever the user added
# meanwhile. Installing and uninstalling close a picture that is up.
# Usage: InstallerTest.sh WINE_SCRIPT PREFIX WINDOWS_BUILD_DIR
set -eu
wine=$1 prefix=$2 build=$3
scratch=$(mktemp -d)
failures=0
fail() { printf "FAIL: %s\n" "$*"; failures=$((failures + 1)); }
run() { "$wine" exec "$prefix" "$@" </dev/null 2>>"$scratch/wine.log"; }

# An X server of the test's own, for the picture that is up while installing; Wine's desktop
# process, which the prefix may have started without one, is started again under it.
Xvfb -displayfd 5 -nolisten tcp -screen 0 640x480x24 5>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for wait in $(seq 1 200); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
DISPLAY=":$(cat "$scratch/display")"
export DISPLAY
trap 'kill "$xvfb" 2>/dev/null; "$wine" stop "$prefix"; rm -rf "$scratch"' EXIT
"$wine" stop "$prefix"
"$wine" start "$prefix"

(cd "$build" && cpack -G NSIS -B "$scratch" >/dev/null)
installer=$(ls "$scratch"/yokudeki-*-win64.exe)
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\yokudeki'
# Wine keeps the user's folders under the Unix user's name.
home="$prefix/drive_c/users/$(id -un)"
folder="$home/AppData/Local/Programs/yokudeki"
# The shortcut and the Apps entry say the name people know it by, in the installer's language.
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Well Done.lnk"

environment='HKCU\Environment'
app_paths='HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths\yokudeki.exe'
# The user's PATH as reg shows it, type and all; nothing where there is none.
user_path() { run reg query "$environment" /v Path 2>/dev/null | tr -d '\r' | grep -i '^ *Path ' || true; }
# Waits for the uninstaller, which runs on from a copy of itself, to have taken the folder away.
uninstalled() {
  for second in $(seq 1 60); do
    [ -d "$folder" ] || [ -f "$shortcut" ] || return 0
    sleep 0.5
  done
}

# A user without a PATH of their own, as a new account is.
run reg delete "$environment" /v Path /f >/dev/null 2>&1 || true
before=$(user_path)
run "$installer" /S || fail "the silent install failed"
for file in yokudeki.exe yokudeki.com README.md LICENSE Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
# The shortcut stays inside the prefix: Wine's menu builder is off, so the host's menu is as it was.
find "$HOME/.local/share/applications" -path '*wine*' -name '*yokudeki*' 2>/dev/null | grep -q . &&
  fail "the test wrote yokudeki into the host's menu"

# The shortcut: its target, and its icon, the program's smooth icon group (index 1). Wine's
# `start` passes no arguments through a shortcut, so the program is started at the target the
# shortcut names, the way the shell resolves it.
target=$(/usr/bin/python3 - "$shortcut" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags, = struct.unpack_from("<I", data, 0x14)
icon_index, = struct.unpack_from("<i", data, 0x38)
at = 0x4C
if flags & 0x1:  # an ID list first
    at += 2 + struct.unpack_from("<H", data, at)[0]
target = ""
if flags & 0x2:  # the link information, with the local path
    size, header = struct.unpack_from("<II", data, at)
    base, = struct.unpack_from("<I", data, at + 16)
    target = data[at + base:data.index(b"\0", at + base)].decode("latin-1")
    at += size
strings = []
for bit in (0x4, 0x8, 0x10, 0x20, 0x40):  # name, relative path, folder, arguments, icon
    if flags & bit:
        count, = struct.unpack_from("<H", data, at)
        strings.append((bit, data[at + 2:at + 2 + 2 * count].decode("utf-16-le")))
        at += 2 + 2 * count
icon = dict(strings).get(0x40, "")
print(f"{target}|{icon}|{icon_index}")
PYTHON
)
case $target in
  *'\yokudeki.exe|'*'\yokudeki.exe|1') ;;
  *) fail "the shortcut names $target" ;;
esac
exe=${target%%|*}
version=$(run "$exe" --version | head -n 1 | tr -d '\r')
[ "$version" = "yokudeki 2.1.1.1" ] || fail "the shortcut's program says: $version"

entry=$(run reg query "$key" | tr -d '\r')
for value in 'DisplayName +REG_SZ +Well Done$' 'DisplayVersion +REG_SZ +2\.1\.1\.1$' \
             'Publisher +REG_SZ +yokudeki developers$' 'DisplayIcon +REG_SZ +.*\\yokudeki\.exe,1$' \
             'QuietUninstallString +REG_SZ +".*\\Uninstall\.exe" /S$' \
             'EstimatedSize +REG_DWORD +0x[0-9a-f]*[1-9a-f][0-9a-f]*$'; do
  printf "%s\n" "$entry" | grep -Eq "^ +$value" || fail "the Apps entry lacks $value"
done

# Found at a prompt: a new cmd in another folder runs `yokudeki`, which is yokudeki.com on the
# user's PATH; and the Run box finds the program under App Paths.
windows_folder=$(printf "%s\n" "$entry" | sed -n 's/^ *InstallLocation *REG_SZ *\(.*\)$/\1/p')
[ "$(user_path)" = "    Path    REG_EXPAND_SZ    $windows_folder" ] ||
  fail "the user's PATH is: $(user_path)"
version=$(cd "$scratch" && run cmd /c 'cd /d C:\ & yokudeki --version' | head -n 1 | tr -d '\r')
[ "$version" = "yokudeki 2.1.1.1" ] || fail "yokudeki at a prompt in C:\\ says: $version"
paths=$(run reg query "$app_paths" | tr -d '\r')
printf "%s\n" "$paths" | grep -qF "(Default)    REG_SZ    $windows_folder\\yokudeki.exe" ||
  fail "App Paths: $paths"
printf "%s\n" "$paths" | grep -qF "Path    REG_SZ    $windows_folder" || fail "App Paths: $paths"

# The quiet uninstall, as the Apps list runs it: the uninstaller runs on from a copy of itself,
# so its end is waited for.
quiet=$(printf "%s\n" "$entry" | sed -n 's/^ *QuietUninstallString *REG_SZ *"\(.*\)" \/S$/\1/p')
run "$quiet" /S || fail "the silent uninstall failed: $(tail -n 5 "$scratch/wine.log")"
uninstalled
[ -d "$folder" ] && fail "left behind: $(ls "$folder")"
[ -f "$shortcut" ] && fail "the shortcut is left behind"
run reg query "$key" >/dev/null 2>&1 && fail "the Apps entry is left behind"
run reg query "$app_paths" >/dev/null 2>&1 && fail "App Paths are left behind"
[ "$(user_path)" = "$before" ] || fail "the PATH after the uninstall: $(user_path)"

# A user with a PATH of their own, of either type, of any length (the installer's own strings
# hold 1,023 characters), ending in ";" or not, with our folder on it already or not: the
# install adds the folder once, after one ";" where one is needed; the uninstall takes away
# exactly what the install added, and only that. Each line: type|PATH before|what the install
# puts before the folder, or "-" where it adds nothing ("long:N" for N characters of entries).
long_path() {
  python3 -c "import sys; n=int(sys.argv[1]); p=(';'.join('C:\\\\dir%04d' % i for i in range(n)))[:n]; print(p[:-1] + 'x' if p.endswith(';') else p)" "$1"
}
own=$(printf '%s' "$windows_folder" | tr '[:lower:]' '[:upper:]')
while IFS='|' read -r type path before_ours; do
  case $path in long:*) path=$(long_path "${path#long:}") ;; esac
  run reg add "$environment" /v Path /t "$type" /d "$path" /f >/dev/null
  run "$installer" /S || fail "the silent install failed with a PATH of ${#path}"
  expected="    Path    $type    $path$before_ours$windows_folder"
  [ "$before_ours" = - ] && expected="    Path    $type    $path"
  [ "$(user_path)" = "$expected" ] ||
    fail "the PATH of ${#path} after the install: $(user_path | cut -c 1-60)...$(user_path | rev | cut -c 1-60 | rev)"
  run "$quiet" /S || fail "the silent uninstall failed with a PATH of ${#path}"
  uninstalled
  [ "$(user_path)" = "    Path    $type    $path" ] ||
    fail "the PATH of ${#path} after the uninstall: $(user_path | rev | cut -c 1-60 | rev)"
done <<CASES
REG_EXPAND_SZ|long:1023|;
REG_EXPAND_SZ|long:1024|;
REG_SZ|long:4000|;
REG_SZ|C:\before;C:\tools;|
REG_EXPAND_SZ|C:\before;$own;D:\after|-
CASES

# The user adds to the PATH while the program is installed: the uninstall keeps that.
run reg add "$environment" /v Path /t REG_SZ /d 'C:\before;C:\tools' /f >/dev/null
run "$installer" /S || fail "the install before the user's change failed"
run reg add "$environment" /v Path /t REG_SZ /d "C:\\before;C:\\tools;$windows_folder;D:\\later" \
  /f >/dev/null
run "$quiet" /S || fail "the uninstall after the user's change failed"
uninstalled
[ "$(user_path)" = '    Path    REG_SZ    C:\before;C:\tools;D:\later' ] ||
  fail "the PATH after the user's change and the uninstall: $(user_path)"

# The user's own entry for our folder, there before the first install, stays through a second
# install and the uninstall: the first install noted that it added nothing.
run reg add "$environment" /v Path /t REG_SZ /d "C:\\x;$windows_folder;D:\\y" /f >/dev/null
own_entry=$(user_path)
run "$installer" /S || fail "the first install beside the user's own entry failed"
run "$installer" /S || fail "the second install beside the user's own entry failed"
run "$quiet" /S || fail "the uninstall beside the user's own entry failed"
uninstalled
[ "$(user_path)" = "$own_entry" ] ||
  fail "the user's own entry after two installs and the uninstall: $(user_path)"

# A PATH the installer cannot read as a string is left exactly as it is, and a silent install
# says so by its status; the program is installed all the same.
run reg add "$environment" /v Path /t REG_MULTI_SZ /d 'C:\odd' /f >/dev/null
odd=$(user_path)
status=0
run "$installer" /S || status=$?
[ "$status" -ne 0 ] || fail "an install that could not change the PATH exited 0"
[ "$(user_path)" = "$odd" ] || fail "an unreadable PATH was changed: $(user_path)"
[ -f "$folder/yokudeki.exe" ] || fail "the program is not installed beside an unreadable PATH"
run "$quiet" /S || true
uninstalled
run reg delete "$environment" /v Path /f >/dev/null 2>&1 || true

# The picture is up while an older build is installed over it, and while it is uninstalled:
# it is closed (as its window manager would close it: status 0), and no file of the old build,
# nor any file at all after the uninstall, is left.
picture_up() {
  (
    status=0
    run "$program" || status=$?
    echo "$status" >"$scratch/picture-status"
  ) &
  for wait in $(seq 1 300); do
    xwininfo -root -children 2>/dev/null | grep -q '450x450' && return 0
    sleep 0.1
  done
  fail "the picture did not come up"
}
picture_ended() {
  for wait in $(seq 1 300); do
    [ -s "$scratch/picture-status" ] && break
    sleep 0.1
  done
  [ "$(cat "$scratch/picture-status" 2>/dev/null)" = 0 ] ||
    fail "the picture did not end with status 0: $(cat "$scratch/picture-status" 2>/dev/null)"
  rm -f "$scratch/picture-status"
}
run "$installer" /S || fail "the install for the running picture failed"
program="$windows_folder\\yokudeki.exe"
printf 'of an older build' >>"$folder/yokudeki.exe"
picture_up
run "$installer" /S || fail "the install over the running picture failed"
picture_ended
grep -q 'of an older build' "$folder/yokudeki.exe" && fail "the old yokudeki.exe is left in place"
picture_up
run "$quiet" /S || fail "the uninstall of the running picture failed"
uninstalled
picture_ended
[ -d "$folder" ] && fail "left behind beside the running picture: $(ls "$folder")"
run reg query "$key" >/dev/null 2>&1 && fail "the Apps entry is left behind"

# A file of ours held open by another program (an editor showing README.md, a scanner): the
# uninstall and the install change nothing at all, and say so; once it is let go, each does
# its whole work.
run "$installer" /S || fail "the install before holding a file failed"
path_before_hold=$(user_path)
rm -f "$scratch/held"
( run "$build/tests/hold_file.exe" "$windows_folder\\README.md" \
    "$(winepath -w "$scratch/held" 2>/dev/null)" >/dev/null 2>&1 || true ) &
for wait in $(seq 1 300); do
  [ -f "$scratch/held" ] && break
  sleep 0.1
done
[ -f "$scratch/held" ] || fail "README.md was never held open"
status=0
run "$folder/Uninstall.exe" /S "_?=$windows_folder" || status=$?
[ "$status" -ne 0 ] || fail "an uninstall with README.md held open exited 0"
for file in yokudeki.exe yokudeki.com README.md LICENSE Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "an uninstall that could not finish removed $file"
done
[ -f "$shortcut" ] || fail "an uninstall that could not finish removed the shortcut"
run reg query "$key" >/dev/null 2>&1 || fail "an uninstall that could not finish removed the Apps entry"
[ "$(user_path)" = "$path_before_hold" ] || fail "an uninstall that could not finish changed the PATH"
printf 'of an older build' >>"$folder/yokudeki.exe"
status=0
run "$installer" /S || status=$?
[ "$status" -ne 0 ] || fail "an install with README.md held open exited 0"
grep -q 'of an older build' "$folder/yokudeki.exe" || fail "an install that could not finish replaced a file"
pkill -f 'hold_file\.exe' || true
for wait in $(seq 1 100); do
  pgrep -f 'hold_file\.exe' >/dev/null || break
  sleep 0.1
done
run "$quiet" /S || fail "the uninstall after the file was let go failed"
uninstalled
[ -d "$folder" ] && fail "left behind after the file was let go: $(ls "$folder")"
run reg query "$key" >/dev/null 2>&1 && fail "the Apps entry is left after the file was let go"

# An install in the other language (Japanese here) left its shortcut: an install now has one
# shortcut, in its own language, and the uninstall takes it away.
programs="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
cp "$shortcut" "$programs/よくできました.lnk" 2>/dev/null || : >"$programs/よくできました.lnk"
run "$installer" /S || fail "the install after one in another language failed"
[ -f "$shortcut" ] || fail "no shortcut after an install in another language"
[ -f "$programs/よくできました.lnk" ] && fail "the other language's shortcut is left beside ours"
run "$quiet" /S || fail "the uninstall after one in another language failed"
uninstalled

# A program of the user's kept in the install folder (an editor there, say; here a program with a
# window of its own, under a name that is not ours) is none of ours to close: installing and
# uninstalling leave it running, and the uninstall takes away only what it put there.
run "$installer" /S || fail "the install beside the user's program failed"
cp "$folder/yokudeki.exe" "$folder/editor.exe"
( run "$windows_folder\\editor.exe" --timeout 120 >/dev/null 2>&1 || true ) &
user_program_up() { pgrep -f 'editor\.exe' >/dev/null; }
for wait in $(seq 1 300); do
  user_program_up && xwininfo -root -children 2>/dev/null | grep -q '450x450' && break
  sleep 0.1
done
user_program_up || fail "the user's program did not start"
run "$installer" /S || fail "the install while the user's program runs failed"
user_program_up || fail "the install ended the user's program"
run "$quiet" /S || fail "the uninstall while the user's program runs failed"
for wait in $(seq 1 120); do
  [ -f "$folder/Uninstall.exe" ] || break
  sleep 0.5
done
user_program_up || fail "the uninstall ended the user's program"
[ "$(ls "$folder" 2>/dev/null)" = editor.exe ] || fail "after the uninstall the folder holds: $(ls "$folder")"
pkill -f 'editor\.exe' || true
for wait in $(seq 1 100); do
  user_program_up || break
  sleep 0.1
done
rm -rf "$folder"

[ "$failures" -eq 0 ] && echo "installer checks passed"
exit "$failures"
