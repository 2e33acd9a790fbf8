#pragma once

// A screen's hold on the game while it is open (settings, the shop, the how-to card): game time
// stands still and the game's sounds are paused with it (GamePause), so nobody is caught or shot
// behind it. One request per owner, counted like every pause request; dropping the hold (or
// destroying it) takes the request back.

namespace game {

class ModalPause {
public:
    explicit ModalPause(const void* owner) : owner_(owner) {}
    ~ModalPause() { Hold(false); }
    ModalPause(const ModalPause&) = delete;
    ModalPause& operator=(const ModalPause&) = delete;

    // Asks for the pause (true) or takes it back (false); repeats change nothing.
    void Hold(bool hold);
    bool IsHeld() const { return held_; }

private:
    const void* owner_;
    bool held_ = false;
};

}  // namespace game
