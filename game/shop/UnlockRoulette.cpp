/*
 * Runs a paid random unlock on the shop's first page. StartRoulette reserves the price in the
 * shop's wallet and starts Roll, which lights one locked tile after another until `duration` has
 * passed. Finish then hands the tile in lit_ and the price to ShopPanel::BuyItem; FinishNow takes
 * the same way out early when focus is lost or the game quits. rolling_ spans all of this, so a
 * second roll cannot start during the first.
 */
#include "game/shop/UnlockRoulette.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Events.h"
#include "game/core/PlayerSettings.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopPanel.h"

namespace game {

TIPTOE_COMPONENT(UnlockRoulette);
TIPTOE_METHOD(UnlockRoulette, StartRoulette);
TIPTOE_METHOD(UnlockRoulette, UpdateButton);

void UnlockRoulette::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("unlockButton", unlockButton);
    v("unlockCost", unlockCost);
    v("unlockButtonCostText", unlockButtonCostText);
    v("duration", duration);
    v("curve", curve);
    v("selectElementTime", selectElementTime);
    v("pulseAnimationSpeed", pulseAnimationSpeed);
}

void UnlockRoulette::Awake() {
    if (unlockButtonCostText) unlockButtonCostText->SetText(std::to_string(unlockCost));
    Connect();
}

// Awake calls this and StartRoulette tries again, since the shop may not exist yet at Awake.
// connected_ keeps the listeners from being added twice.
void UnlockRoulette::Connect() {
    ShopPanel* shop = ShopPanel::Instance();
    if (connected_ || !shop) return;
    shop->onCoinsCountChanged.Add(this, &UnlockRoulette::OnCoinsCountChanged);
    shop->onActivate.AddListener(engine::Delegate<void()>([this] { UpdateButton(); }, this));
    connected_ = true;
}

std::vector<ShopItem*> UnlockRoulette::GetClosedShopItems() const {
    std::vector<ShopItem*> closed;
    ShopPanel* shop = ShopPanel::Instance();
    if (!shop || shop->merch.empty()) return closed;
    for (const auto& tile : shop->merch[0].items)
        if (tile && !tile->isOpened) closed.push_back(tile.Get());
    return closed;
}

void UnlockRoulette::UpdateButton() {
    ShopPanel* shop = ShopPanel::Instance();
    OnCoinsCountChanged(shop ? shop->Coins() : 0);
}

void UnlockRoulette::OnCoinsCountChanged(int count) {
    if (!unlockButton) return;
    unlockButton->SetInteractable(!rolling_ && !GetClosedShopItems().empty() &&
                                  count >= unlockCost);
}

void UnlockRoulette::StartRoulette() {
    Connect();
    ShopPanel* shop = ShopPanel::Instance();
    // A click that reaches us past the button's own rule changes nothing.
    if (!shop || rolling_ || GetClosedShopItems().empty()) return;
    // Comes after the other checks because it takes the price: a return below this point would
    // leave coins reserved with no roll to settle them.
    if (!shop->GetWallet().Reserve(unlockCost)) return;
    // Must be set before the routine starts: with a single candidate Roll reaches Finish without
    // waiting a frame, and Finish does nothing while rolling_ is false.
    rolling_ = true;
    roll_ = StartRoutine(Roll());
}

// Draws without replacement, so each index appears exactly once. For count 3, picking k = 1, 1, 0
// takes 1 from {0,1,2}, 2 from {0,2} and then 0, giving {1,2,0}. Range must exclude its upper
// bound, or pool[k] could run past the end.
std::vector<int> UnlockRoulette::Permutation(int count) const {
    std::vector<int> pool(count), sequence;
    for (int i = 0; i < count; ++i) pool[i] = i;
    while (!pool.empty()) {
        const int k = engine::Random::Range(0, static_cast<int>(pool.size()));
        sequence.push_back(pool[k]);
        pool.erase(pool.begin() + k);
    }
    return sequence;
}

engine::Routine UnlockRoulette::Roll() {
    engine::Log::Info("Start roulette");
    Raise(events::StartRoulette);
    float timer = 0;
    const std::vector<ShopItem*> found = GetClosedShopItems();
    std::vector<engine::Ref<ShopItem>> candidates(found.begin(), found.end());
    std::vector<int> sequence;
    // front() needs at least one candidate, which StartRoulette has checked. A lone candidate is
    // already the result, and the timed loop is skipped.
    lit_ = candidates.front();
    if (candidates.size() >= 2) {
        float selectTimer = 0;
        while (timer < duration) {
            if (selectTimer <= 0) {
                // A fresh order is drawn only when the last one is used up, so every candidate
                // lights once per round; the last of one round may also open the next.
                if (sequence.empty()) sequence = Permutation(static_cast<int>(candidates.size()));
                Light(candidates[sequence.back()]);
                sequence.pop_back();
                // The curve is read at the elapsed share of the roll: at 1.5 s of 3 it is read at
                // 0.5, and a value of 0.4 with selectElementTime 1 waits 0.4 s. The loop condition
                // keeps `duration` above zero here.
                selectTimer = curve.Evaluate(timer / duration) * selectElementTime;
            } else {
                selectTimer -= engine::Time::UnscaledDeltaTime();
            }
            timer += engine::Time::UnscaledDeltaTime();
            co_await engine::NextFrame();
        }
    }
    Finish();
}

// The tile jumps; with reduced motion it lights in place instead, and the one before goes out.
void UnlockRoulette::Light(engine::Ref<ShopItem> tile) {
    const bool still = PlayerSettings::ReducedMotion();
    if (still && lit_ && lit_ != tile) lit_->onUnlit.Invoke();
    lit_ = tile;
    if (!lit_) return;
    if (still) {
        lit_->onLit.Invoke();
    } else if (lit_->anim) {
        lit_->anim->SetTrigger("Pulse");
        lit_->anim->SetFloat("PulseSpeed", pulseAnimationSpeed);
    }
}

void UnlockRoulette::Finish() {
    if (!rolling_) return;
    // Cleared before any callback or the purchase runs, so a nested call to Finish or FinishNow
    // returns at once and the price is not handed over twice.
    rolling_ = false;
    if (lit_) lit_->onUnlit.Invoke();
    roll_ = {};
    ShopPanel* shop = ShopPanel::Instance();
    if (shop) shop->BuyItem(lit_.Get(), unlockCost);  // an entry that went away: no sale
    // Comes after the purchase, so the button is judged by the new balance and the tiles still
    // locked.
    UpdateButton();
    Raise(events::FinishRoulette);
    engine::Log::Info("Finish roulette");
}

void UnlockRoulette::FinishNow() {
    if (!rolling_) return;
    // The routine is stopped before the sale, so it cannot resume later and light further tiles.
    if (roll_) StopRoutine(roll_);
    Finish();
}

void UnlockRoulette::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) FinishNow();
}

}  // namespace game
