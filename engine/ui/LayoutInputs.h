#pragma once

// What the layout of a canvas reads, written down as a list of words: the active objects in
// order, their rectangles and the Transform positions a sync reads back, and the settings of
// every layout element, group and fitter (a label's text and font, a picture's sprite). Two
// equal lists lay out alike: a canvas whose list is the one its last layout left behind, and
// whose last layout moved nothing, needs no layout.

#include "engine/ui/InputWords.h"

namespace engine {

class LayoutGroup;
class SceneObject;

class LayoutInputs : public InputWords {
public:
    // Reads the inputs of the active part of the subtree under `root`.
    void Read(const SceneObject* root);
    // False when the subtree holds a layout part whose settings are not read here: such a
    // canvas is laid out every time.
    bool Known() const { return known_; }
    bool operator==(const LayoutInputs& other) const {
        return known_ && other.known_ && InputWords::operator==(other);
    }

private:
    void ReadObject(const SceneObject* o);
    void AddGroup(const LayoutGroup& group);

    bool known_ = true;
};

}  // namespace engine
