// KWOX2, the Lanternbook font converter.
#include "fontconv/FontConverterProgram.h"

int main(int argc, char** argv) { return fontconv::RunFontConverter(argc, argv); }
