// The text engine's module: its entry point, the only symbol it shows.

#include "canvas/text/TextModule.h"

#include "canvas/text/TextEngine.h"

namespace {

const char* Draw(const TextPicture* picture, const TextRequest* request) {
  const FaceFile* drawn_with = DrawText(*picture, *request);
  return drawn_with ? drawn_with->path.c_str() : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void yokudeki_text_engine(
    const TextEngineHost* host, TextEngineCalls* calls) {
  SetEngineHost(*host);
  calls->draw = &Draw;
}
