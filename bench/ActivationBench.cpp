// One activation per figure, headless, with the fonts already loaded: the clearing, the
// figure, the lettering and the prompt.

#include <benchmark/benchmark.h>

#include "form/Unit5.h"

namespace yokudeki {

namespace {

void Activation(benchmark::State& state) {
  FixedClock clock(0);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  form.SetFigureOverride(static_cast<int>(state.range(0)));
  form.FormActivate(nullptr);  // loads the faces and makes the picture
  for (auto _ : state) {
    form.FormActivate(nullptr);
    benchmark::DoNotOptimize(form.Image1.Picture());
  }
}
BENCHMARK(Activation)->DenseRange(0, 3)->ArgName("figure")->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace yokudeki

BENCHMARK_MAIN();
