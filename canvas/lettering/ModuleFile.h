#pragma once

// Finding and loading the text engine module (canvas/text/TextModule.h), and making sure first
// that it is the module built with this program and whole. The loader trusts what it maps: a
// file cut short kills the program with SIGBUS inside dlopen, and a module of another build
// would be called through a table it need not share, and damaged code crashes it before any
// picture.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/Result.h"
#include "base/linux/PosixFiles.h"
#include "canvas/text/TextModule.h"

namespace yokudeki {

// The file at `path`, open, when it is an ELF shared object of this machine's kind whose
// segments all lie within the file, whose GNU build identity is `identity` and the checksum of
// whose mapped bytes is `digest` (ModuleDigest.h); otherwise why not, in the user's language.
Result<UniqueFd> OpenModuleFile(const std::string& path, std::span<const unsigned char> identity,
                                std::uint32_t digest);

// The module built with this program: beside it, where the build tree and an install put it
// (also one moved elsewhere whole), else where it was installed.
std::string TextModulePath();
// Loads the module at `path` once it checks out: its entry point, or why not.
Result<TextEngineEntry> LoadTextModule(const std::string& path);

}  // namespace yokudeki
