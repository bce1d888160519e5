// Albumforge, the image collection maker for the REred V8 reader.
#include "albumforge/ui/AlbumforgeProgram.h"

int main(int argc, char** argv) { return albumforge::RunAlbumforge(argc, argv); }
