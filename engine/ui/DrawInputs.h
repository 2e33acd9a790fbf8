#pragma once

// What a canvas's triangles are made from, written down as a list of words: the active
// objects in order, where each rectangle lands on screen, the groups' alphas and the masks,
// and every setting a picture or a label draws with (colour and tint, sprite and its pixels'
// version, fill, the text shown and its font and sizes), with what every canvas shares (the
// window's size, the player's text size, the glyph atlases' growths and the atlas pages'
// moves). Two equal readings give the same triangles: a canvas whose reading is the one its
// kept draw list was built from draws that list again.

#include <cstdint>

#include "engine/ui/InputWords.h"

namespace engine {

class SceneObject;

class DrawInputs : public InputWords {
public:
    // What every canvas of a frame draws with besides its own objects.
    struct Shared {
        int width = 0, height = 0;
        float textScale = 1;
        unsigned glyphGrowths = 0, atlasMoves = 0;
        bool packed = false;
    };
    // Reads the active part of the subtree under `root`.
    void Read(const SceneObject* root, const Shared& shared);
    // False when the subtree holds a graphic of a kind not read here: such a canvas builds its
    // list every time.
    bool Known() const { return known_; }
    bool operator==(const DrawInputs& other) const {
        return known_ && other.known_ && InputWords::operator==(other);
    }

private:
    void ReadObject(const SceneObject* o);
    bool known_ = true;
};

}  // namespace engine
