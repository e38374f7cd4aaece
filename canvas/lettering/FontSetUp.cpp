#include "canvas/lettering/FontSetUp.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace yokudeki {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A file's or folder's identity, size and time.
std::string StampOf(const struct stat& status) {
  return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino) + ':' +
         std::to_string(status.st_size) + ':' + std::to_string(status.st_mtim.tv_sec) + '.' +
         std::to_string(status.st_mtim.tv_nsec);
}

// The same for `path`, "-" for anything that is not a folder.
std::string FolderStamp(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return "-";
  return StampOf(status);
}

// `root` and every folder below it with their stamps, links to folders followed (fontconfig
// follows them too) but each folder once; at most a few thousand folders. A root that is not
// there is recorded as such.
void AddFolders(std::vector<std::pair<std::string, std::string>>& folders,
                const std::string& root) {
  constexpr std::size_t kMostFolders = 4096;
  std::vector<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> pending{root};
  while (!pending.empty() && seen.size() < kMostFolders) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      if (folder == root) folders.emplace_back(root, "-");
      continue;
    }
    if (std::find(seen.begin(), seen.end(), std::pair(status.st_dev, status.st_ino)) !=
        seen.end()) {
      continue;
    }
    seen.emplace_back(status.st_dev, status.st_ino);
    DIR* entries = opendir(folder.c_str());
    folders.emplace_back(folder, StampOf(status));
    if (!entries) continue;
    while (const dirent* entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        pending.push_back(folder + "/" + name);
      }
    }
    closedir(entries);
  }
}

// The variables fontconfig reads and the stamps of its configuration files and folders and of
// its cache folders, as one line.
std::string Settings() {
  const std::string home = Environment("HOME");
  const std::string config_home =
      Environment("XDG_CONFIG_HOME").empty() ? home + "/.config" : Environment("XDG_CONFIG_HOME");
  const std::string cache_home =
      Environment("XDG_CACHE_HOME").empty() ? home + "/.cache" : Environment("XDG_CACHE_HOME");
  std::string settings;
  for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                               "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    settings += Environment(variable) + '\x1f';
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
  for (const std::string& path : paths) settings += StatStamp(path) + ' ';
  return settings;
}

}  // namespace

std::string StatStamp(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return "-";
  return StampOf(status);
}

FontSetUp ReadFontSetUp() {
  FontSetUp set_up{Settings(), {}};
  const std::string home = Environment("HOME");
  const std::string data_home =
      Environment("XDG_DATA_HOME").empty() ? home + "/.local/share" : Environment("XDG_DATA_HOME");
  for (const std::string& root :
       {std::string("/usr/share/fonts"), std::string("/usr/local/share/fonts"), home + "/.fonts",
        data_home + "/fonts"}) {
    AddFolders(set_up.folders, root);
  }
  return set_up;
}

bool StillTheSame(const FontSetUp& recorded) {
  if (Settings() != recorded.settings) return false;
  for (const auto& [folder, stamp] : recorded.folders) {
    if (FolderStamp(folder) != stamp) return false;
  }
  return true;
}

}  // namespace yokudeki
