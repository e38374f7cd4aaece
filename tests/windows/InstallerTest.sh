#!/bin/sh
# The installer under Wine, run quietly as a deployment would: it installs for the user with no
# administrator, leaves a Start-menu shortcut that starts the program and an entry in the
# user's Apps list, puts the program on the user's PATH and App Paths, and its quiet uninstall
# leaves nothing behind: the PATH is as it was, whatever the user added meanwhile.
# Usage: InstallerTest.sh WINE_SCRIPT PREFIX WINDOWS_BUILD_DIR
set -eu
wine=$1 prefix=$2 build=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { printf "FAIL: %s\n" "$*"; failures=$((failures + 1)); }
run() { "$wine" exec "$prefix" "$@" </dev/null 2>>"$scratch/wine.log"; }

(cd "$build" && cpack -G NSIS -B "$scratch" >/dev/null)
installer=$(ls "$scratch"/yokudeki-*-win64.exe)
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\yokudeki'
# Wine keeps the user's folders under the Unix user's name.
home="$prefix/drive_c/users/$(id -un)"
folder="$home/AppData/Local/Programs/yokudeki"
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/yokudeki.lnk"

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
for value in 'DisplayName +REG_SZ +yokudeki$' 'DisplayVersion +REG_SZ +2\.1\.1\.1$' \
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

# A user with a PATH of their own (of the plain string type, which Windows also knows), who adds
# to it while the program is installed: the uninstall takes away only the program's folder,
# and keeps the type.
run reg add "$environment" /v Path /t REG_SZ /d 'C:\before;C:\tools;' /f >/dev/null
run "$installer" /S || fail "the second silent install failed"
added=$(user_path)
case $added in
  *'REG_SZ    C:\before;C:\tools;;'*'\yokudeki') ;;
  *) fail "the PATH after the second install: $added" ;;
esac
run reg add "$environment" /v Path /t REG_SZ /d "${added#*REG_SZ    };D:\later" /f >/dev/null
run "$quiet" /S || fail "the second silent uninstall failed"
uninstalled
[ "$(user_path)" = '    Path    REG_SZ    C:\before;C:\tools;;D:\later' ] ||
  fail "the PATH after the second uninstall: $(user_path)"
run reg delete "$environment" /v Path /f >/dev/null 2>&1 || true

[ "$failures" -eq 0 ] && echo "installer checks passed"
exit "$failures"
