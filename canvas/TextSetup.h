#pragma once

// What the program tells the platform's text drawing before any text is drawn, and what that
// drawing warns of. The text is always drawn; a warning says it is not drawn as it should be.

#include <functional>
#include <string>

// Where the text drawing remembers, between runs, which font file each face name resolved to;
// empty, the default, for nowhere. Only Linux's text engine keeps such a cache (see
// canvas/text/FaceCache.h); GDI finds its faces by itself.
void SetFaceCacheFile(std::string path);

struct TextWarning {
  enum class Kind {
    kNoJapaneseFace,   // no Japanese face can draw the text: `family` draws it as well as it can
    kUnreadableFont,   // the font `file` could not be read: `family` draws instead, if not empty
    kNoFace,           // no face at all can be read: text is left out
    kSubstitutedFace,  // the face `file` names is not installed: the Japanese `family` stands in
  };
  Kind kind;
  std::string file;
  std::string family;
};
// Where the text drawing sends its one warning. Without a handler the warning is kept silent.
void SetTextWarningHandler(std::function<void(const TextWarning&)> handler);
