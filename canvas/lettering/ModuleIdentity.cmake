# Writes OUTPUT, a header holding the GNU build identity of the text engine module MODULE as
# READELF reads it, and the checksum of what the loader maps of it as DIGEST works it out, for
# the program to check a module against before it loads one.
execute_process(COMMAND ${READELF} --notes ${MODULE}
                OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f]+)")
  message(FATAL_ERROR "${MODULE} carries no build identity")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes ${CMAKE_MATCH_1})
execute_process(COMMAND ${DIGEST} ${MODULE} OUTPUT_VARIABLE digest RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed)
  message(FATAL_ERROR "cannot work out the checksum of ${MODULE}")
endif()
file(WRITE ${OUTPUT}.new "#pragma once
// Made by the build from the text engine module it built: the module's GNU build identity, and
// the checksum of what the loader maps of it (ModuleDigest.h).
#include <cstdint>
namespace yokudeki {
inline constexpr unsigned char kTextModuleIdentity[] = {${bytes}};
inline constexpr std::uint32_t kTextModuleDigest = ${digest}u;
}  // namespace yokudeki
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
