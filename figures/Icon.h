#pragma once

#include "Bitmap.h"

// The program's icon, `size` pixels square: the spiral flower mark in red on white (the ground
// is transparent wherever the icon is shown or saved).
Bitmap DrawIcon(int size);
