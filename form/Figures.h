#pragma once

// The figures, in one table: a figure's number is its place in it, which the generator draws
// below the table's size and the window's Caption carries; its name is what the help and the
// messages call it, translated where it is shown; its routine draws it. A new figure is an entry
// here, its drawing file and its golden picture; the options, the help, the completion and the
// manual pages follow. (The generator's draw then picks among five, so the figure a given seed
// shows changes with it.)

#include <array>

#include "base/Translation.h"
#include "form/Unit5.h"

namespace yokudeki {

struct Figure {
  const char* name;  // English, marked for translation
  void (TForm5::*draw)(TCanvas& Canvas, int size);
};

inline constexpr std::array<Figure, 4> kFigures = {{
    {N_("crown"), &TForm5::DrawCrown},
    {N_("cherry blossom"), &TForm5::DrawBlossom},
    {N_("spiral flower"), &TForm5::DrawFlowerSpiral},
    {N_("flower ring"), &TForm5::DrawFlowerRing},
}};

// The number of figures, as the generator draws below it.
inline constexpr int kFigureCount = static_cast<int>(kFigures.size());

}  // namespace yokudeki
