#include "canvas/text/TextEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "canvas/text/Face.h"
#include "canvas/text/FaceLookup.h"
#include "canvas/text/GlyphBlit.h"
#include "canvas/text/TextLayout.h"

namespace yokudeki {

// The faces an engine has found and opened so far, kept open until it ends, and the host it
// tells. The program draws on one thread only, and so does the engine: nothing here is locked.
class TextEngine::Faces {
 public:
  explicit Faces(const TextEngineHost& host) : host_(host) {}
  ~Faces() {
    by_family_.clear();
    open_.clear();  // before the library they were opened with
    if (library_) FT_Done_FreeType(library_);
  }

  // The face that draws `code_points` for `family`, or null when no font at all is there.
  const Face* FaceFor(const std::string& family, const std::u32string& code_points) {
    std::vector<const Face*>& known = by_family_[family];
    for (const Face* face : known) {
      if (face->Covers(code_points)) return face;
    }
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    const Face* face = Remembered(family, code_points);
    if (!face) face = Found(family, code_points);
    if (face) known.push_back(face);
    return face;
  }

 private:
  // The face an earlier run found for this name, if it is still right and can draw the text:
  // it spares asking fontconfig.
  const Face* Remembered(const std::string& family, const std::u32string& code_points) {
    TextFace remembered{};
    if (!host_.remembered || !host_.remembered(host_.context, family.c_str(), &remembered)) {
      return nullptr;
    }
    Unopened unopened;
    const Face* face =
        FirstThatOpens({{remembered.path, remembered.index, remembered.family}}, unopened);
    return face && face->Covers(code_points) ? face : nullptr;
  }

  // A font file that would have served but could not be opened, and whether memory was why.
  struct Unopened {
    std::string path;
    bool no_memory = false;
  };

  // The face fontconfig finds for this name and text; warned of where it is not as it should
  // be. A face that can draw the text but cannot be opened is named, not taken for missing.
  const Face* Found(const std::string& family, const std::u32string& code_points) {
    const FaceCandidates candidates = FindFaces(family, code_points);
    Unopened covering, other;
    const Face* face = FirstThatOpens(candidates.covering, covering);
    if (face && covering.path.empty()) {
      if (host_.found) {
        const TextFace found{face->File().path.c_str(), face->File().index,
                             face->File().family.c_str()};
        host_.found(host_.context, family.c_str(), &found);
      }
      return face;
    }
    if (!face) face = FirstThatOpens(candidates.partial, other);
    const Unopened& trouble = covering.path.empty() ? other : covering;
    const std::string drawing = face ? face->File().family : "";
    if (face && covering.path.empty()) {
      Warn(TextEngineWarning::kNoJapaneseFace, face->File().path, drawing);
    } else if (!trouble.path.empty()) {
      Warn(trouble.no_memory ? TextEngineWarning::kNoMemory : TextEngineWarning::kUnreadableFont,
           trouble.path, drawing);
    } else {
      Warn(TextEngineWarning::kNoFace, "", "");
    }
    return face;
  }

  void Warn(TextEngineWarning warning, const std::string& file, const std::string& family) {
    if (host_.warn) host_.warn(host_.context, warning, file.c_str(), family.c_str());
  }

  // The first face of `files` that can be opened; the first that cannot goes to `unopened`, if
  // that is still empty.
  const Face* FirstThatOpens(const std::vector<FaceFile>& files, Unopened& unopened) {
    for (const FaceFile& file : files) {
      const std::string key = file.path + "#" + std::to_string(file.index);
      if (auto open = open_.find(key); open != open_.end()) return open->second.get();
      Face::Opening opening = Face::Open(library_, file);
      if (opening.face) return open_.emplace(key, std::move(opening.face)).first->second.get();
      if (unopened.path.empty()) unopened = {file.path, opening.no_memory};
    }
    return nullptr;
  }

  TextEngineHost host_{};
  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<Face>> open_;  // by file and face index
  std::map<std::string, std::vector<const Face*>> by_family_;
};

namespace {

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

TextEngine::TextEngine(const TextEngineHost& host) : faces_(std::make_unique<Faces>(host)) {}

TextEngine::~TextEngine() = default;

const FaceFile* TextEngine::Draw(const TextPicture& picture, const TextRequest& request) {
  const std::string_view text(request.text, request.text_size);
  if (text.empty()) return nullptr;
  const FontRequest font = ParseFaceName({request.face, request.face_size});
  const Face* face = faces_->FaceFor(font.family, DecodeUtf8(text));
  if (!face) return nullptr;
  const CellSize size = face->SizeFor(request.height);
  const Layout layout = Shape(*face, text, font.vertical, size);
  const Frame frame = Frame::At(request.x, request.y, request.escapement, font.vertical);
  if (request.fill_cells) FillCells(picture, frame, layout.advance, size.cell, request.cell_mark);
  BlitGlyphs(picture, *face, layout, frame, size, request.glyph_mark);
  return &face->File();
}

std::optional<TextMetrics> TextEngine::Measure(std::string_view name, int height,
                                               std::string_view text) {
  const FontRequest request = ParseFaceName(name);
  const Face* face = faces_->FaceFor(request.family, DecodeUtf8(text));
  if (!face) return std::nullopt;
  const CellSize size = face->SizeFor(height);
  const Layout layout = Shape(*face, text, request.vertical, size);
  return TextMetrics{face->File().path, face->File().family,     size.cell,     size.em,
                     size.ascent,       size.cell - size.ascent, layout.advance};
}

}  // namespace yokudeki
