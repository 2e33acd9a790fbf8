#pragma once

// stb_vorbis's declarations (its code is compiled once, in StbVorbis.cpp).
#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
#undef STB_VORBIS_HEADER_ONLY
