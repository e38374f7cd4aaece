/*
 * Turns the state of files, folders and environment variables into text that can be compared for
 * equality, without opening any font. FontconfigStamp joins the variables, then a StatStamp for
 * each configuration or cache path, then one hash over the font folder trees. MixFolders walks
 * those trees and feeds each folder's identity and time to Mix, which carries the running hash
 * from one root to the next.
 */
#include "FontStamp.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// An unset variable and an empty one give the same result.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// FNV-1a, 64 bits: the folders' stamps in one short word.
void Mix(std::uint64_t& hash, const void* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<const unsigned char*>(data)[i];
    hash *= 0x100000001b3ull;
  }
}

// The identity and time of `root` and of every folder below it, links to folders followed
// (fontconfig follows them too) but each folder once; at most a few thousand folders.
void MixFolders(std::uint64_t& hash, const std::string& root) {
  constexpr std::size_t kMostFolders = 4096;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> pending{root};
  while (!pending.empty() && seen.size() < kMostFolders) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    struct stat status {};
    // Links to plain files and entries of unknown type may have been queued too, and are dropped
    // here. The seen set also ends loops made by links.
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !seen.insert({status.st_dev, status.st_ino}).second) {
      continue;
    }
    // Four 64-bit values leave no padding between them, so the hash of the raw bytes depends on
    // the values alone.
    const std::int64_t stamp[] = {static_cast<std::int64_t>(status.st_dev),
                                  static_cast<std::int64_t>(status.st_ino), status.st_mtim.tv_sec,
                                  status.st_mtim.tv_nsec};
    Mix(hash, stamp, sizeof stamp);
    DIR* entries = opendir(folder.c_str());
    if (!entries) continue;
    while (const dirent* entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Some file systems report no type, so such entries are queued for stat to decide.
      if (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        pending.push_back(folder + "/" + name);
      }
    }
    closedir(entries);
  }
}

}  // namespace

std::string StatStamp(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return "-";
  std::ostringstream stamp;
  // Nanoseconds are not padded: 5 seconds and 7 nanoseconds end the stamp in "5.7".
  stamp << status.st_dev << ':' << status.st_ino << ':' << status.st_size << ':'
        << status.st_mtim.tv_sec << '.' << status.st_mtim.tv_nsec;
  return stamp.str();
}

std::string FontconfigStamp() {
  const std::string home = Environment("HOME");
  const std::string config_home =
      Environment("XDG_CONFIG_HOME").empty() ? home + "/.config" : Environment("XDG_CONFIG_HOME");
  const std::string cache_home =
      Environment("XDG_CACHE_HOME").empty() ? home + "/.cache" : Environment("XDG_CACHE_HOME");
  const std::string data_home =
      Environment("XDG_DATA_HOME").empty() ? home + "/.local/share" : Environment("XDG_DATA_HOME");
  std::string stamp;
  for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                               "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    // The separator keeps neighbours apart: "a" then "b" cannot read like "ab" then nothing.
    stamp += Environment(variable) + '\x1f';
  }
  const std::string paths[] = {
      "/etc/fonts",
      "/etc/fonts/fonts.conf",
      "/etc/fonts/conf.d",
      Environment("FONTCONFIG_FILE"),
      Environment("FONTCONFIG_PATH"),
      config_home + "/fontconfig",
      config_home + "/fontconfig/fonts.conf",
      config_home + "/fontconfig/conf.d",
      "/var/cache/fontconfig",
      cache_home + "/fontconfig",
  };
  for (const std::string& path : paths) stamp += StatStamp(path) + ' ';
  std::uint64_t folders = 0xcbf29ce484222325ull;
  for (const std::string& root :
       {std::string("/usr/share/fonts"), std::string("/usr/local/share/fonts"), home + "/.fonts",
        data_home + "/fonts"}) {
    // The extra byte is the string's terminator, which marks where the root's name ends. The name
    // is mixed in even when the folder does not exist.
    Mix(folders, root.data(), root.size() + 1);
    MixFolders(folders, root);
  }
  // Room for 16 hex digits and the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(folders));
  return stamp + hex;
}
