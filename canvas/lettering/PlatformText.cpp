#include "canvas/lettering/PlatformText.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "canvas/lettering/LetteringKey.h"
#include "canvas/lettering/ModuleFile.h"

namespace yokudeki {

namespace {

struct FreeMemory {
  void operator()(void* block) const { std::free(block); }
};

// The engine marks what it draws in a scratch picture with these, which tell its cells from
// its glyphs.
constexpr std::uint8_t kCellMark = 1, kGlyphMark = 2;

// The cache file in the cache folder.
constexpr char kCacheFile[] = "text";

}  // namespace

TextDrawing::TextDrawing(TextSettings settings)
    : platform_(std::make_unique<PlatformText>(std::move(settings))) {}

TextDrawing::~TextDrawing() = default;

void TextDrawing::SaveCaches() { platform_->SaveCache(); }

PlatformText::PlatformText(TextSettings settings)
    : folder_path_(std::move(settings.cache_folder)),
      home_(std::move(settings.home)),
      warnings_(std::move(settings.warn)) {}

PlatformText::~PlatformText() {
  if (engine_) calls_.end(engine_);
}

void PlatformText::Draw(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
                        TColor color, std::optional<TColor> cell_fill) {
  if (text.empty()) return;
  const LetteringKey key{record,          std::string(text),    x, y, bitmap.Width(),
                         bitmap.Height(), cell_fill.has_value()};
  if (!warnings_.Sent()) {
    if (const Lettering* kept = Cache().FindLettering(key)) {
      PaintLettering(bitmap, *kept, color, cell_fill);
      return;
    }
  }
  Cache().BeforeDrawing();
  TextEngine* engine = Engine();
  if (!engine) return;
  // A scratch picture of the same size, so that the engine clips as it would on the picture:
  // a byte a pixel, the memory's own zeros its "nothing drawn", since fontconfig and the face
  // already take much of the memory; given back at once.
  const std::size_t pixels =
      static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
  std::unique_ptr<std::uint8_t, FreeMemory> scratch(
      static_cast<std::uint8_t*>(std::calloc(pixels ? pixels : 1, 1)));
  if (!scratch) throw std::bad_alloc();
  const std::string face = record.Face();
  const TextPicture picture{scratch.get(), bitmap.Width(), bitmap.Height()};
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
  const char* drawn_with = calls_.draw(engine, &picture, &request);
  const Lettering lettering =
      LetteringOf(scratch.get(), bitmap.Width(), bitmap.Height(), kCellMark, kGlyphMark);
  scratch.reset();
  PaintLettering(bitmap, lettering, color, cell_fill);
  // Only lettering drawn as it should be is kept: a start after a warning warns again.
  if (!warnings_.Sent() && drawn_with) Cache().RememberLettering(key, drawn_with, lettering);
}

void PlatformText::SaveCache() {
  try {
    const std::optional<std::string> bytes = cache_ ? cache_->TakeChanges() : std::nullopt;
    if (!bytes) return;
    if (const PrivateFolder* folder = Folder(true)) {
      // A cache that cannot be written is only slower next time: failure is quiet.
      [[maybe_unused]] const Outcome written = folder->Replace(kCacheFile, *bytes);
    }
  } catch (const std::bad_alloc&) {
    // The picture is drawn already; only the next start is slower for it.
    warnings_.Send({.kind = TextWarning::Kind::kNoMemoryForCache});
  }
}

const PrivateFolder* PlatformText::Folder(bool make) {
  if (!folder_ && (make || !looked_for_folder_) && !folder_path_.empty()) {
    folder_ = PrivateFolder::Open(folder_path_, home_, make);
  }
  looked_for_folder_ = true;
  return folder_ ? &*folder_ : nullptr;
}

TextCache& PlatformText::Cache() {
  if (!cache_) {
    // A cache file there is no memory to read is one not there: the text is drawn anew.
    try {
      const PrivateFolder* folder = Folder(false);
      cache_.emplace(folder ? folder->Read(kCacheFile, TextCache::kLargestFile) : std::nullopt);
    } catch (const std::bad_alloc&) {
      cache_.emplace();
    }
  }
  return *cache_;
}

TextEngine* PlatformText::Engine() {
  if (!tried_engine_) {
    tried_engine_ = true;
    LoadEngine();
  }
  return engine_;
}

void PlatformText::LoadEngine() {
  const std::string path = TextModulePath();
  const Result<TextEngineEntry> entry = LoadTextModule(path);
  if (!entry.Ok()) {
    warnings_.Send(
        {.kind = TextWarning::Kind::kNoTextEngine, .file = path, .reason = entry.Error()});
    return;
  }
  (*entry)(&calls_);
  // The engine calls back into this drawing, which ends it before it goes.
  const TextEngineHost host{this, &PlatformText::OnEngineWarning, &PlatformText::OnRememberedFace,
                            &PlatformText::OnFoundFace};
  engine_ = calls_.make(&host);
}

void PlatformText::OnEngineWarning(void* context, TextEngineWarning warning, const char* file,
                                   const char* family) {
  const TextWarning::Kind kind =
      warning == TextEngineWarning::kNoJapaneseFace   ? TextWarning::Kind::kNoJapaneseFace
      : warning == TextEngineWarning::kUnreadableFont ? TextWarning::Kind::kUnreadableFont
      : warning == TextEngineWarning::kNoMemory       ? TextWarning::Kind::kNoMemory
                                                      : TextWarning::Kind::kNoFace;
  static_cast<PlatformText*>(context)->warnings_.Send(
      {.kind = kind, .file = file, .family = family});
}

bool PlatformText::OnRememberedFace(void* context, const char* name, TextFace* face) {
  auto* text = static_cast<PlatformText*>(context);
  text->remembered_ = text->Cache().FindFace(name);
  if (!text->remembered_) return false;
  *face = {text->remembered_->path.c_str(), text->remembered_->index,
           text->remembered_->family.c_str()};
  return true;
}

void PlatformText::OnFoundFace(void* context, const char* name, const TextFace* face) {
  static_cast<PlatformText*>(context)->Cache().RememberFace(
      name, {face->path, face->index, face->family});
}

}  // namespace yokudeki
