#include "Window.h"

std::string ShowForm(TForm5&, Transparency) { return "the window is not built yet; use --output"; }
