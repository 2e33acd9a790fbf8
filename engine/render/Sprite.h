#pragma once

// Sprite lives beside Texture (one small family); this header is for readers who look for it.
#include "engine/render/Texture.h"
