#include "TextEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Face.h"
#include "FaceCache.h"
#include "FaceLookup.h"
#include "GlyphBlit.h"
#include "TextLayout.h"
#include "TextWarnings.h"

namespace {

// The faces found and opened so far, kept open until the process ends. The program draws on
// one thread only, and so does the engine: nothing here is locked.
class Engine {
 public:
  static Engine& Instance() {
    // Never destroyed: an exit does not wait for the faces to be closed one by one (the user
    // has clicked and the window should go).
    static Engine* engine = new Engine;
    return *engine;
  }

  // The face that draws `code_points` for `family`, or null when no font at all is there.
  const Face* FaceFor(const std::string& family, const std::u32string& code_points) {
    std::vector<const Face*>& known = by_family_[family];
    for (const Face* face : known) {
      if (face->Covers(code_points)) return face;
    }
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    // The face an earlier run found for this name, if it is still right and can draw the text,
    // spares asking fontconfig.
    if (std::optional<FaceFile> remembered = cache_.Find(family)) {
      std::string unreadable;
      const Face* face = FirstThatOpens({*remembered}, unreadable);
      if (face && face->Covers(code_points)) {
        known.push_back(face);
        return face;
      }
    }
    const FaceCandidates candidates = FindFaces(family, code_points);
    std::string unreadable;  // the first font file that would have served but could not be read
    const Face* face = FirstThatOpens(candidates.covering, unreadable);
    if (face && !unreadable.empty()) {
      WarnOnce({TextWarning::Kind::kUnreadableFont, unreadable, face->File().family});
    } else if (face) {
      found_.emplace_back(family, face->File());
    } else {
      face = FirstThatOpens(candidates.partial, unreadable);
      if (face) {
        WarnOnce({TextWarning::Kind::kNoJapaneseFace, face->File().path, face->File().family});
      } else if (!unreadable.empty()) {
        WarnOnce({TextWarning::Kind::kUnreadableFont, unreadable, ""});
      } else {
        WarnOnce({TextWarning::Kind::kNoFace, "", ""});
      }
    }
    if (face) known.push_back(face);
    return face;
  }

  void SetCacheFile(std::string path) { cache_ = FaceCache(std::move(path)); }

  void SaveCache() {
    for (const auto& [family, file] : found_) cache_.Remember(family, file);
    found_.clear();
  }

 private:
  Engine() = default;

  // The first face of `files` that can be read; the path of the first that cannot goes to
  // `unreadable`, if that is still empty.
  const Face* FirstThatOpens(const std::vector<FaceFile>& files, std::string& unreadable) {
    for (const FaceFile& file : files) {
      const std::string key = file.path + "#" + std::to_string(file.index);
      if (auto open = open_.find(key); open != open_.end()) return open->second.get();
      if (std::unique_ptr<Face> face = Face::Open(library_, file)) {
        return open_.emplace(key, std::move(face)).first->second.get();
      }
      if (unreadable.empty()) unreadable = file.path;
    }
    return nullptr;
  }

  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<Face>> open_;  // by file and face index
  std::map<std::string, std::vector<const Face*>> by_family_;
  FaceCache cache_{""};
  // Faces fontconfig found cleanly, for the face cache when the program is idle.
  std::vector<std::pair<std::string, FaceFile>> found_;
};

// "@" before a face name asks for its vertical writing.
struct FontRequest {
  std::string family;
  bool vertical = false;
};

FontRequest ParseFaceName(std::string_view name) {
  FontRequest request;
  request.vertical = !name.empty() && name.front() == '@';
  request.family = name.substr(request.vertical ? 1 : 0);
  return request;
}

}  // namespace

void DrawText(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
              TColor color, std::optional<TColor> cell_fill) {
  if (text.empty()) return;
  const FontRequest request = ParseFaceName(record.Face());
  const Face* face = Engine::Instance().FaceFor(request.family, DecodeUtf8(text));
  if (!face) return;
  const CellSize size = face->SizeFor(record.Height);
  const Layout layout = Shape(*face, text, request.vertical, size);
  const Frame frame = Frame::At(x, y, record.Escapement, request.vertical);
  if (cell_fill) FillCells(bitmap, frame, layout.advance, size.cell, *cell_fill);
  BlitGlyphs(bitmap, *face, layout, frame, size, color);
}

std::optional<TextMetrics> MeasureText(std::string_view name, int height, std::string_view text) {
  const FontRequest request = ParseFaceName(name);
  const Face* face = Engine::Instance().FaceFor(request.family, DecodeUtf8(text));
  if (!face) return std::nullopt;
  const CellSize size = face->SizeFor(height);
  const Layout layout = Shape(*face, text, request.vertical, size);
  return TextMetrics{face->File().path, face->File().family,     size.cell,     size.em,
                     size.ascent,       size.cell - size.ascent, layout.advance};
}

void SetEngineFaceCacheFile(std::string path) { Engine::Instance().SetCacheFile(std::move(path)); }

void SaveEngineFaceCache() { Engine::Instance().SaveCache(); }
