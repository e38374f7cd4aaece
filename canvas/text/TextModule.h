#pragma once

// The line between the program and its text engine. The engine (this folder) is built as a
// module of its own, yokudeki-text.so, so that a start whose lettering is already in the
// lettering cache (canvas/lettering/) never loads fontconfig, FreeType, HarfBuzz and the
// libraries they bring. The program loads the module when it first has to draw text itself,
// once it has checked that the file is whole and is the module built with it (its build
// identity: canvas/lettering/ModuleFile.h), and calls it through this table.
//
// The rule: the module owns none of the program's state. It links none of the program's own
// libraries, so nothing of the program's exists twice (a warning said once, the messages in
// the user's language, the files kept between runs and their clean-up on a signal). What the
// engine needs of the program comes through the host below; the engine keeps only what is its
// own: the faces it has opened. Everything crosses as plain data (numbers, pointers with
// lengths, functions of C linkage), never as a type of either side's libraries.

#include <cstddef>
#include <cstdint>

namespace yokudeki {

extern "C" {

// Where the engine marks what it draws: `width` × `height` pixels, row after row from the top
// left, one byte each: 0 where nothing is drawn, else the mark of what is.
struct TextPicture {
  std::uint8_t* marks;
  std::int32_t width, height;
};

// A face inside a font file.
struct TextFace {
  const char* path;    // UTF-8, NUL-terminated
  std::int32_t index;  // the face's number inside the file
  const char* family;  // its family name
};

// What the engine warns of: the text is drawn, but not as it should be.
enum class TextEngineWarning : std::int32_t {
  kNoJapaneseFace,  // no Japanese face can draw the text: `family` draws it as well as it can
  kUnreadableFont,  // the font `file` cannot be read: `family` draws instead, if not empty
  kNoFace,          // no face at all can be read: the text is left out
  kNoMemory,        // as kUnreadableFont, but what was missing to open `file` was memory
};

// What the program gives an engine when it makes one. The engine calls these on the thread
// that draws, and keeps them until it is ended: each text drawing of the program makes an
// engine of its own, which it ends before it goes itself.
struct TextEngineHost {
  void* context;  // handed back in every call
  void (*warn)(void* context, TextEngineWarning warning, const char* file, const char* family);
  // The face the program remembers for the face name `name` from an earlier run, while it is
  // still right: fills `face` (its strings last until the next call) and gives true.
  bool (*remembered)(void* context, const char* name, TextFace* face);
  // A face that fontconfig found for `name` without trouble, for the program to remember.
  void (*found)(void* context, const char* name, const TextFace* face);
};

// One piece of text to draw.
struct TextRequest {
  std::int32_t x, y;  // the top-left corner of the first character cell, in the text's frame
  const char* text;   // UTF-8
  std::size_t text_size;
  const char* face;  // the face name; "@" first for vertical writing
  std::size_t face_size;
  std::int32_t height;      // > 0: the character cell; < 0: the em; in pixels
  std::int32_t escapement;  // turns the baseline, in tenths of a degree counter-clockwise
  std::uint8_t glyph_mark;  // the mark of the glyphs' pixels
  bool fill_cells;          // mark the character cells with `cell_mark` first
  std::uint8_t cell_mark;
};

// The engine of one text drawing (TextEngine.h), which only the module sees inside.
class TextEngine;

// What the engine does for the program.
struct TextEngineCalls {
  // A new engine that tells `host` (copied) what it warns of and finds.
  TextEngine* (*make)(const TextEngineHost* host);
  // Draws as TextEngine::Draw does (TextEngine.h); the path of the font file that drew it
  // (lasting as long as the engine), or null where no face could.
  const char* (*draw)(TextEngine* engine, const TextPicture* picture, const TextRequest* request);
  // Ends `engine`, closing its faces; nothing of it is called after this.
  void (*end)(TextEngine* engine);
};

// The module's one entry point: fills in `calls`. It keeps nothing of the caller's.
using TextEngineEntry = void (*)(TextEngineCalls* calls);

}  // extern "C"

// The entry point's name, the one symbol the module shows.
inline constexpr char kTextEntryName[] = "yokudeki_text_engine";

}  // namespace yokudeki
