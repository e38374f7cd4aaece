// The text engine's module: its entry point, the only symbol it shows.

#include "TextModule.h"

extern "C" __attribute__((visibility("default"))) void YOKUDEKI_TEXT_ENTRY(
    const TextEngineHost& host, TextEngineCalls& calls) {
  SetEngineFaceCacheFile(host.face_cache);
  SetTextWarningHandler(host.warn);
  calls.draw = &DrawText;
  calls.measure = &MeasureText;
  calls.save = &SaveEngineFaceCache;
}
