#!/bin/sh
# Looks inside yokudeki.exe and yokudeki.com as a resource viewer would, and inside the zip they
# are given out in.
# Usage: PackageTest.sh WINDOWS_BUILD_DIR
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Debian's python3 has pefile (python3-pefile); another python3 first on the PATH may not.
/usr/bin/python3 - "$build/app/yokudeki.exe" "$build/app/yokudeki.com" <<'PYTHON'
import sys
import pefile

failures = []
def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: {got!r}, not {wanted!r}")

def icon_groups(program):
    groups = {}
    for kind in program.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
            for entry in kind.directory.entries:
                data = entry.directory.entries[0].data.struct
                group = program.get_data(data.OffsetToData, data.Size)
                icons = []
                for i in range(int.from_bytes(group[4:6], "little")):
                    item = group[6 + 14 * i: 20 + 14 * i]
                    icons.append((item[0] or 256, item[1] or 256, item[2],
                                  int.from_bytes(item[6:8], "little")))
                groups[str(entry.name)] = sorted(icons)
    return groups

def descriptions(path, console):
    program = pefile.PE(path)
    name = path.rsplit("/", 1)[-1]
    # One self-contained program: only Windows' own DLLs, no C++ runtime beside it.
    windows_dlls = {"dwmapi.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
                    "shcore.dll", "shell32.dll", "user32.dll"}
    imports = {entry.dll.decode().lower() for entry in program.DIRECTORY_ENTRY_IMPORT}
    expect(f"{name}: DLLs beyond Windows' own", imports - windows_dlls, set())

    fixed = program.VS_FIXEDFILEINFO[0]
    expect(f"{name}: file version", (fixed.FileVersionMS, fixed.FileVersionLS), (0x20001, 0x10001))
    expect(f"{name}: product version", (fixed.ProductVersionMS, fixed.ProductVersionLS),
           (0x20001, 0x10001))
    expect(f"{name}: file flags", fixed.FileFlags & fixed.FileFlagsMask, 0x8)  # VS_FF_PRIVATEBUILD
    expect(f"{name}: file OS", fixed.FileOS, 0x4)  # VOS__WINDOWS32
    expect(f"{name}: file type", fixed.FileType, 0x1)  # VFT_APP
    tables, translations = [], []
    for info in program.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            tables = [(table.LangID, {k.decode(): v.decode() for k, v in table.entries.items()})
                      for table in info.StringTable]
        if info.Key == b"VarFileInfo":
            translations = [var.entry for var in info.Var]
    expect(f"{name}: string tables", [language for language, _ in tables], [b"041103A4"])
    strings = tables[0][1] if tables else {}
    expect(f"{name}: FileVersion", strings.get("FileVersion"), "2.1.1.1")
    expect(f"{name}: ProductVersion", strings.get("ProductVersion"), "1.0.0.0")
    expect(f"{name}: CompanyName", strings.get("CompanyName"), "yokudeki developers")
    if not strings.get("FileDescription"):
        failures.append(f"{name}: FileDescription is empty")
    others = {k: v for k, v in strings.items()
              if k not in ("FileVersion", "ProductVersion", "CompanyName", "FileDescription") and v}
    expect(f"{name}: other strings", others, {})
    expect(f"{name}: translation", translations, [{b"Translation": "0x0411 0x03a4"}])

    # MAINICON: 32 × 32 and 16 × 16 at 16 colours, the program's own icon, first of the groups;
    # the program's SMOOTHICON, for shortcuts and the Apps list, has every size they show, with
    # alpha.
    groups = icon_groups(program)
    expect(f"{name}: icon groups", list(groups), ["MAINICON"] if console else ["MAINICON", "SMOOTHICON"])
    expect(f"{name}: MAINICON images (width, height, colours, bits)", groups.get("MAINICON"),
           [(16, 16, 16, 4), (32, 32, 16, 4)])
    if not console:
        expect(f"{name}: SMOOTHICON images (width, height, colours, bits)", groups.get("SMOOTHICON"),
               [(16, 16, 0, 32), (24, 24, 0, 32), (32, 32, 0, 32), (48, 48, 0, 32),
                (256, 256, 0, 32)])
    manifests = [kind for kind in program.DIRECTORY_ENTRY_RESOURCE.entries
                 if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]]
    expect(f"{name}: manifests", len(manifests), 1)
    return strings.get("FileDescription")

program, console = descriptions(sys.argv[1], False), descriptions(sys.argv[2], True)
if program == console:
    failures.append("yokudeki.com describes itself as yokudeki.exe does")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PYTHON

(cd "$build" && cpack -B "$scratch" >/dev/null)
zip=$(ls "$scratch"/yokudeki-*-win64.zip)
[ "$(basename "$zip")" = yokudeki-2.1.1.1-win64.zip ] || { echo "FAIL: zip named $zip"; exit 1; }
contents=$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
expected="yokudeki-2.1.1.1-win64/LICENSE yokudeki-2.1.1.1-win64/README.md yokudeki-2.1.1.1-win64/yokudeki.com yokudeki-2.1.1.1-win64/yokudeki.exe"
[ "$contents" = "$expected" ] || { echo "FAIL: the zip holds $contents"; exit 1; }
# Its README links to nothing the zip does not hold.
/usr/bin/python3 - "$zip" <<'PYTHON'
import re, sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
readme = zipfile.ZipFile(sys.argv[1]).read("yokudeki-2.1.1.1-win64/README.md").decode()
missing = [target for target in re.findall(r"\]\(([^)#:]+)\)", readme)
           if "yokudeki-2.1.1.1-win64/" + target not in names]
if missing:
    print("FAIL: the zip's README links to what it does not hold:", missing)
    sys.exit(1)
PYTHON
