#include "setup/PathEntries.h"

#include <vector>

namespace yokudeki {

namespace {

// Where each entry of `path` starts and how long it is.
struct Span {
  std::size_t at, length;
};

std::vector<Span> Entries(std::wstring_view path) {
  std::vector<Span> entries;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = path.find(L';', at);
    entries.push_back({at, (end == std::wstring_view::npos ? path.size() : end) - at});
    if (end == std::wstring_view::npos) return entries;
    at = end + 1;
  }
}

}  // namespace

std::optional<PathWithEntry> WithEntry(std::wstring_view path, std::wstring_view entry,
                                       const SameEntry& same) {
  for (const Span& span : Entries(path)) {
    if (same(path.substr(span.at, span.length), entry)) return std::nullopt;
  }
  const bool separator = !path.empty() && path.back() != L';';
  return PathWithEntry{std::wstring(path) + (separator ? L";" : L"") + std::wstring(entry),
                       separator};
}

std::optional<std::wstring> WithoutEntry(std::wstring_view path, std::wstring_view entry,
                                         bool separator_added, const SameEntry& same) {
  const std::vector<Span> entries = Entries(path);
  for (std::size_t i = entries.size(); i-- > 0;) {
    const Span& span = entries[i];
    if (!same(path.substr(span.at, span.length), entry)) continue;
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
