#include "TextFront.h"

#include <optional>
#include <string>
#include <utility>

#include "FaceCache.h"
#include "Lettering.h"
#include "LetteringCache.h"
#include "ModuleFile.h"
#include "PrivateFolder.h"
#include "TextModule.h"
#include "TextSetup.h"
#include "TextWarnings.h"

namespace {

// The engine draws into a white scratch picture in these two colours, which tell its cells
// from its glyphs.
constexpr TColor kCellMark = 0x000001, kGlyphMark = 0x000002;

// The cache files in the cache folder.
constexpr char kLetteringFile[] = "lettering";
constexpr char kFacesFile[] = "faces";
constexpr std::size_t kLargestFacesFile = 64 * 1024;

// The program draws on one thread only, and so does the front: nothing here is locked.
class Front {
 public:
  static Front& Instance() {
    static Front* front = new Front;  // never destroyed: the module stays loaded to the end
    return *front;
  }

  void SetFolder(std::string folder, std::string home) {
    folder_path_ = std::move(folder);
    home_ = std::move(home);
    folder_.reset();
    looked_for_folder_ = false;
    lettering_.reset();
    faces_.reset();
  }

  void Save() {
    if (lettering_) Write(kLetteringFile, lettering_->Changed());
    if (faces_) Write(kFacesFile, faces_->Changed());
  }

  void Draw(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
            TColor color, std::optional<TColor> cell_fill) {
    if (text.empty()) return;
    const std::string key =
        LetteringKey(record, text, x, y, bitmap.Width(), bitmap.Height(), cell_fill.has_value());
    if (!warned_) {
      if (const ::Lettering* kept = Lettering().Find(key)) {
        PaintLettering(bitmap, *kept, color, cell_fill);
        return;
      }
    }
    const TextEngineCalls* engine = Engine();
    if (!engine) return;
    // A scratch picture of the same size, so that the engine clips as it would on the picture;
    // given back at once, since fontconfig and the face already take much of the memory.
    std::optional<Bitmap> scratch(std::in_place, bitmap.Width(), bitmap.Height());
    const std::string face = record.Face();
    const TextPicture picture{scratch->Data(), scratch->Width(), scratch->Height()};
    const TextRequest request{x,
                              y,
                              text.data(),
                              text.size(),
                              face.data(),
                              face.size(),
                              record.Height,
                              record.Escapement,
                              kGlyphMark,
                              cell_fill.has_value(),
                              kCellMark};
    const char* drawn_with = engine->draw(&picture, &request);
    const ::Lettering lettering = LetteringOf(*scratch, kCellMark, kGlyphMark);
    scratch.reset();
    PaintLettering(bitmap, lettering, color, cell_fill);
    // Only lettering drawn as it should be is kept: a start after a warning warns again.
    if (!warned_ && drawn_with) Lettering().Remember(key, drawn_with, lettering);
  }

 private:
  Front() = default;

  // The cache folder, when it is the user's alone; made (with `make`) where it is missing.
  const PrivateFolder* Folder(bool make) {
    if (!folder_ && (make || !looked_for_folder_) && !folder_path_.empty()) {
      folder_ = PrivateFolder::Open(folder_path_, home_, make);
    }
    looked_for_folder_ = true;
    return folder_ ? &*folder_ : nullptr;
  }

  std::optional<std::string> Read(const char* name, std::size_t largest) {
    const PrivateFolder* folder = Folder(false);
    return folder ? folder->Read(name, largest) : std::nullopt;
  }

  void Write(const char* name, const std::optional<std::string>& bytes) {
    if (!bytes) return;
    // A cache that cannot be written is only slower next time: failure is quiet.
    if (const PrivateFolder* folder = Folder(true)) {
      [[maybe_unused]] const bool written = folder->Replace(name, *bytes);
    }
  }

  LetteringCache& Lettering() {
    if (!lettering_) lettering_.emplace(Read(kLetteringFile, LetteringCache::kLargestFile));
    return *lettering_;
  }

  FaceCache& Faces() {
    if (!faces_) faces_.emplace(Read(kFacesFile, kLargestFacesFile));
    return *faces_;
  }

  const TextEngineCalls* Engine() {
    if (!tried_) {
      tried_ = true;
      Load();
    }
    return calls_.draw ? &calls_ : nullptr;
  }

  void Load() {
    const TextModule module = LoadTextModule();
    if (!module.entry) {
      warned_ = true;
      WarnOnce({.kind = TextWarning::Kind::kNoTextEngine,
                .file = module.path,
                .reason = module.why_not});
      return;
    }
    const TextEngineHost host{this, &Front::Warn, &Front::Remembered, &Front::Found};
    module.entry(&host, &calls_);
  }

  // The engine's side of the host (TextModule.h).
  static void Warn(void* context, TextEngineWarning engine_warning, const char* file,
                   const char* family) {
    static_cast<Front*>(context)->warned_ = true;
    const TextWarning::Kind kind =
        engine_warning == TextEngineWarning::kNoJapaneseFace   ? TextWarning::Kind::kNoJapaneseFace
        : engine_warning == TextEngineWarning::kUnreadableFont ? TextWarning::Kind::kUnreadableFont
        : engine_warning == TextEngineWarning::kNoMemory       ? TextWarning::Kind::kNoMemory
                                                               : TextWarning::Kind::kNoFace;
    WarnOnce({.kind = kind, .file = file, .family = family});
  }

  static bool Remembered(void* context, const char* name, TextFace* face) {
    auto* front = static_cast<Front*>(context);
    front->remembered_ = front->Faces().Find(name);
    if (!front->remembered_) return false;
    *face = {front->remembered_->path.c_str(), front->remembered_->index,
             front->remembered_->family.c_str()};
    return true;
  }

  static void Found(void* context, const char* name, const TextFace* face) {
    static_cast<Front*>(context)->Faces().Remember(name, {face->path, face->index, face->family});
  }

  std::string folder_path_;
  std::string home_;
  std::optional<PrivateFolder> folder_;
  bool looked_for_folder_ = false;
  std::optional<LetteringCache> lettering_;
  std::optional<FaceCache> faces_;
  std::optional<RememberedFace> remembered_;  // the last face handed to the engine
  bool tried_ = false;
  bool warned_ = false;  // the text has not been drawn as it should be, somewhere
  TextEngineCalls calls_{};
};

}  // namespace

void SetTextCacheFolder(std::string folder, std::string home) {
  Front::Instance().SetFolder(std::move(folder), std::move(home));
}

void SaveTextCaches() { Front::Instance().Save(); }

void LetterText(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
                TColor color, std::optional<TColor> cell_fill) {
  Front::Instance().Draw(bitmap, x, y, text, record, color, cell_fill);
}
