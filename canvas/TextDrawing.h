#pragma once

// Everything text needs for one run of the program, owned by one object: made in main, handed
// to every canvas that may write text, and kept until the last of them is gone. What the
// program tells it (where its caches go, where its warning goes) is given when it is made.
// The text is always drawn; a warning says it is not drawn as it should be.

#include <functional>
#include <memory>
#include <string>

namespace yokudeki {

struct TextWarning {
  enum class Kind {
    kNoJapaneseFace,    // no Japanese face can draw the text: `family` draws it as well as it can
    kUnreadableFont,    // the font `file` could not be read: `family` draws instead, if not empty
    kNoFace,            // no face at all can be read: text is left out
    kNoTextEngine,      // the text engine `file` cannot be loaded, for the `reason`: no text
    kNoMemory,          // as kUnreadableFont, but what was missing to open `file` was memory
    kNoMemoryForCache,  // the text was drawn, but there was no memory to keep it for next time
  };
  Kind kind = Kind::kNoFace;
  std::string file = {};    // a font file, or the text engine's module
  std::string family = {};  // the face that draws instead
  std::string reason = {};  // why, in the user's language
};

struct TextSettings {
  // The folder where the text drawing keeps, between runs, which font file each face name
  // resolved to and the lettering it drew, in the user's `home` (base/linux/PrivateFolder.h);
  // empty for nowhere. Only Linux's text keeps such a cache; GDI finds its faces and draws its
  // text by itself.
  std::string cache_folder = {};
  std::string home = {};
  // Where the run's one warning goes, the first there is; without it warnings stay silent.
  std::function<void(const TextWarning&)> warn = {};
};

// The part of the text drawing that is the platform's own, which only its canvas device uses:
// canvas/lettering/PlatformText.h on Linux, canvas/gdi/GdiText.h on Windows.
class PlatformText;

// The text drawing of a run. One thread draws with it at a time.
class TextDrawing {
 public:
  explicit TextDrawing(TextSettings settings = {});
  ~TextDrawing();
  TextDrawing(const TextDrawing&) = delete;
  TextDrawing& operator=(const TextDrawing&) = delete;

  // Writes what the text drawing learnt in this run to the cache folder, if anything: a file
  // write, best left until the picture is up. A cache that cannot be written is only slower
  // next time, so this is quiet.
  void SaveCaches();

  PlatformText& OnPlatform() { return *platform_; }

 private:
  std::unique_ptr<PlatformText> platform_;
};

}  // namespace yokudeki
