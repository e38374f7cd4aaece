#pragma once

// How the Linux canvas puts text down, from the praise's TextOut to its pixels. The files of
// this folder, in the order a TextOut meets them:
// - PlatformText (here): the run's text drawing, which the raster device hands every TextOut;
// - LetteringKey: everything the lettering depends on, which finds it in
// - TextCache: what earlier runs drew and which font file each face was, kept in one file
//   (CacheFile) while the fonts stay as they were (FontSetUp);
// - Lettering: the pixels a TextOut set, as spans, painted in the text's colours;
// - ModuleFile (and ModuleDigest): on a miss, the text engine module (canvas/text/), checked
//   before it is loaded, which draws the text and looks up its faces.
// Either way the pixels are the same: both paint the lettering the engine produced.

#include <optional>
#include <string_view>

#include "base/Bitmap.h"
#include "base/linux/PrivateFolder.h"
#include "canvas/Font.h"
#include "canvas/TextDrawing.h"
#include "canvas/TextWarnings.h"
#include "canvas/lettering/TextCache.h"
#include "canvas/text/TextModule.h"

namespace yokudeki {

class PlatformText {
 public:
  explicit PlatformText(TextSettings settings);
  // Ends its text engine, if it made one.
  ~PlatformText();
  PlatformText(const PlatformText&) = delete;
  PlatformText& operator=(const PlatformText&) = delete;

  // Draws as the text engine's DrawText does (canvas/text/TextEngine.h).
  void Draw(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
            TColor color, std::optional<TColor> cell_fill);
  // Writes the cache file, when anything in it is new.
  void SaveCache();

 private:
  // The cache folder, when it is the user's alone; made (with `make`) where it is missing.
  const PrivateFolder* Folder(bool make);
  TextCache& Cache();
  // This drawing's own engine, made on first use; null where the module cannot be loaded.
  TextEngine* Engine();
  void LoadEngine();
  // The engine's side of the host (canvas/text/TextModule.h).
  static void OnEngineWarning(void* context, TextEngineWarning warning, const char* file,
                              const char* family);
  static bool OnRememberedFace(void* context, const char* name, TextFace* face);
  static void OnFoundFace(void* context, const char* name, const TextFace* face);

  std::string folder_path_;
  std::string home_;
  TextWarnings warnings_;
  std::optional<PrivateFolder> folder_;
  bool looked_for_folder_ = false;
  std::optional<TextCache> cache_;
  std::optional<RememberedFace> remembered_;  // the last face handed to the engine
  bool tried_engine_ = false;
  TextEngineCalls calls_{};
  TextEngine* engine_ = nullptr;  // ended with this drawing, and never before
};

}  // namespace yokudeki
