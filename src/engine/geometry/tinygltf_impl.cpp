// The glTF reader library's code, compiled once here (its header is large; model_file_read.cpp
// includes the declarations only). Images are never decoded: the engine takes a texture as the
// file a material names, so the reader gets a loader that keeps nothing and reads no image file.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
