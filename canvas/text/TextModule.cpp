// The text engine's module: its entry point, the only symbol it shows.

#include "canvas/text/TextModule.h"

#include "canvas/text/TextEngine.h"

namespace yokudeki {

namespace {

TextEngine* Make(const TextEngineHost* host) { return new TextEngine(*host); }

const char* Draw(TextEngine* engine, const TextPicture* picture, const TextRequest* request) {
  const FaceFile* drawn_with = engine->Draw(*picture, *request);
  return drawn_with ? drawn_with->path.c_str() : nullptr;
}

void End(TextEngine* engine) { delete engine; }

}  // namespace

extern "C" __attribute__((visibility("default"))) void yokudeki_text_engine(
    TextEngineCalls* calls) {
  *calls = {&Make, &Draw, &End};
}

}  // namespace yokudeki
