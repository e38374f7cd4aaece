# The program's version information, in one place. The build makes app/Version.h, the manual
# page and the Debian package's version from it; a Windows build turns the same values into
# its version resource.

set(YOKUDEKI_FILE_VERSION 2.1.1.1)
set(YOKUDEKI_PRODUCT_VERSION 2.1.1.1)
set(YOKUDEKI_RELEASE_DATE 2026-12-16)  # of the file version above, for software centres
# The product version as its string entry gives it, which differs from the number above.
set(YOKUDEKI_PRODUCT_VERSION_STRING "1.0.0.0")
set(YOKUDEKI_LANGUAGE 0x0411)   # Japanese
set(YOKUDEKI_CODE_PAGE 932)     # Shift-JIS
set(YOKUDEKI_FILE_FLAGS "VS_FF_PRIVATEBUILD")
set(YOKUDEKI_FILE_TYPE "VFT_APP")
set(YOKUDEKI_COMPANY_NAME "yokudeki developers")
# In Japanese, as the resource's language says. Task Manager and the Apps list show it as the
# program's name, so it is a name, not a sentence.
set(YOKUDEKI_FILE_DESCRIPTION "よくできました")
# yokudeki.com's, the program as the command line runs it on Windows.
set(YOKUDEKI_CONSOLE_DESCRIPTION "よくできました（コマンドライン用）")
