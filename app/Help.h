#pragma once

// What --help and --version print.

#include <string>

namespace yokudeki {

// The help: how to call the program, each option, the exit status.
std::string UsageText();

// The version, the copyright and the licence.
std::string VersionText();

}  // namespace yokudeki
