#include "TextFront.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "Lettering.h"
#include "LetteringCache.h"
#include "TextModule.h"
#include "TextWarnings.h"
#include "Translation.h"

namespace {

// The engine draws into a white scratch picture in these two colours, which tell its cells
// from its glyphs.
constexpr TColor kCellMark = 0x000001, kGlyphMark = 0x000002;

// The module beside the program (in the build tree, and wherever an installed tree was moved
// to), else where it was installed.
std::string ModulePath() {
  const std::string beside = BesideProgram(YOKUDEKI_TEXT_MODULE_FROM_PROGRAM);
  struct stat status {};
  if (!beside.empty() && stat(beside.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    return beside;
  }
  return YOKUDEKI_TEXT_MODULE;
}

// The program draws on one thread only, and so does the front: nothing here is locked.
class Front {
 public:
  static Front& Instance() {
    static Front* front = new Front;  // never destroyed: the module stays loaded to the end
    return *front;
  }

  void SetFolder(std::string folder) {
    folder_ = std::move(folder);
    cache_ = LetteringCache(folder_.empty() ? "" : folder_ + "/lettering");
  }

  void Save() {
    cache_.Save();
    if (calls_.save) calls_.save();
  }

  void Draw(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
            TColor color, std::optional<TColor> cell_fill) {
    if (text.empty()) return;
    const std::string key = LetteringKey(record, text, x, y, bitmap.Width(), bitmap.Height(),
                                         cell_fill.has_value());
    if (!warned_) {
      if (const Lettering* kept = cache_.Find(key)) {
        PaintLettering(bitmap, *kept, color, cell_fill);
        return;
      }
    }
    const TextEngineCalls* engine = Engine();
    if (!engine) return;
    // A scratch picture of the same size, so that the engine clips as it would on the picture;
    // given back at once, since fontconfig and the face already take much of the memory.
    std::optional<Bitmap> scratch(std::in_place, bitmap.Width(), bitmap.Height());
    engine->draw(*scratch, x, y, text, record, kGlyphMark,
                 cell_fill ? std::optional<TColor>(kCellMark) : std::nullopt);
    const Lettering lettering = LetteringOf(*scratch, kCellMark, kGlyphMark);
    scratch.reset();
    PaintLettering(bitmap, lettering, color, cell_fill);
    // Only lettering drawn as it should be is kept: a start after a warning warns again.
    if (warned_ || key.empty()) return;
    if (std::optional<TextMetrics> drawn_with = engine->measure(record.Face(), record.Height, text)) {
      cache_.Remember(key, drawn_with->file, lettering);
    }
  }

 private:
  Front() = default;

  const TextEngineCalls* Engine() {
    if (!tried_) {
      tried_ = true;
      Load();
    }
    return calls_.draw && calls_.measure && calls_.save ? &calls_ : nullptr;
  }

  void Load() {
    const std::string path = ModulePath();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<TextEngineEntry>(dlsym(module, kTextEntryName)) : nullptr;
    if (!entry) {
      PrepareMessages();  // dlerror speaks the user's language
      const char* why = dlerror();
      warned_ = true;
      WarnOnce({TextWarning::Kind::kNoTextEngine, path, why ? why : ""});
      return;
    }
    const TextEngineHost host{folder_.empty() ? "" : folder_ + "/faces",
                              [this](const TextWarning& warning) {
                                warned_ = true;
                                WarnOnce(warning);
                              }};
    entry(host, calls_);
  }

  std::string folder_;
  LetteringCache cache_{""};
  bool tried_ = false;
  bool warned_ = false;  // the text has not been drawn as it should be, somewhere
  TextEngineCalls calls_;
};

}  // namespace

void SetTextCacheFolder(std::string folder) { Front::Instance().SetFolder(std::move(folder)); }

void SaveTextCaches() { Front::Instance().Save(); }

void LetterText(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
                TColor color, std::optional<TColor> cell_fill) {
  Front::Instance().Draw(bitmap, x, y, text, record, color, cell_fill);
}
