#include "setup/PathEntries.h"

#include <vector>

namespace yokudeki {

namespace {

// Where each entry of `path` starts and how long it is.
struct Span {
  std::size_t at, length;
};

// Entries are parted by ";" outside double quotes: a folder whose name holds a ";" is one entry
// in quotes, as Windows reads the PATH.
std::vector<Span> Entries(std::wstring_view path) {
  std::vector<Span> entries;
  std::size_t at = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'"') quoted = !quoted;
    if (path[i] == L';' && !quoted) {
      entries.push_back({at, i - at});
      at = i + 1;
    }
  }
  entries.push_back({at, path.size() - at});
  return entries;
}

// An entry as it names its folder: without the quotes around it.
std::wstring_view Unquoted(std::wstring_view entry) {
  if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
    entry = entry.substr(1, entry.size() - 2);
  }
  return entry;
}

// `folder` as an entry of the PATH: in quotes where its name holds a ";".
std::wstring AsEntry(std::wstring_view folder) {
  if (folder.find(L';') == std::wstring_view::npos) return std::wstring(folder);
  return L'"' + std::wstring(folder) + L'"';
}

}  // namespace

std::optional<PathWithEntry> WithEntry(std::wstring_view path, std::wstring_view entry,
                                       const SameEntry& same) {
  for (const Span& span : Entries(path)) {
    if (same(Unquoted(path.substr(span.at, span.length)), entry)) return std::nullopt;
  }
  const bool separator = !path.empty() && path.back() != L';';
  return PathWithEntry{std::wstring(path) + (separator ? L";" : L"") + AsEntry(entry), separator};
}

std::optional<std::wstring> WithoutEntry(std::wstring_view path, std::wstring_view entry,
                                         bool separator_added, const SameEntry& same) {
  const std::vector<Span> entries = Entries(path);
  for (std::size_t i = entries.size(); i-- > 0;) {
    const Span& span = entries[i];
    if (!same(Unquoted(path.substr(span.at, span.length)), entry)) continue;
    std::size_t from = span.at, to = span.at + span.length;
    if (separator_added && from > 0) {
      --from;  // the ";" before it, which was put there with it
    } else if (to < path.size()) {
      ++to;  // the ";" after it, which parts it from the next
    }
    return std::wstring(path.substr(0, from)) + std::wstring(path.substr(to));
  }
  return std::nullopt;
}

}  // namespace yokudeki
