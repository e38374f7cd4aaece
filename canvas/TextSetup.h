#pragma once

// What the program tells the platform's text drawing before any text is drawn, and what that
// drawing warns of. The text is always drawn; a warning says it is not drawn as it should be.

#include <functional>
#include <string>

// The folder where the text drawing keeps, between runs, which font file each face name
// resolved to and the lettering it drew, in the user's `home` (see PrivateFolder.h); empty, the
// default, for nowhere. Only Linux's text
// drawing keeps such caches (canvas/text/FaceCache.h, canvas/lettering/LetteringCache.h); GDI
// finds its faces and draws its text by itself.
void SetTextCacheFolder(std::string folder, std::string home = {});
// Writes what the text drawing learnt in this run to that folder, if anything: a file write,
// best left until the picture is up.
void SaveTextCaches();

struct TextWarning {
  enum class Kind {
    kNoJapaneseFace,  // no Japanese face can draw the text: `family` draws it as well as it can
    kUnreadableFont,  // the font `file` could not be read: `family` draws instead, if not empty
    kNoFace,          // no face at all can be read: text is left out
    kNoTextEngine,    // the text engine `file` cannot be loaded, for the `reason`: no text
    kNoMemory,        // as kUnreadableFont, but what was missing to open `file` was memory
  };
  Kind kind = Kind::kNoFace;
  std::string file = {};    // a font file, or the text engine's module
  std::string family = {};  // the face that draws instead
  std::string reason = {};  // why, in the user's language
};
// Where the text drawing sends its one warning. Without a handler the warning is kept silent.
void SetTextWarningHandler(std::function<void(const TextWarning&)> handler);
