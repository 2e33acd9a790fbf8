#pragma once

// The game's bus events by name. Code raises and listens with these constants, never with a
// text of its own; the scenes' EventHandlers listen by the same texts, and a test checks that
// every name a scene listens for is raised here and every name here is raised somewhere.

#include <array>
#include <string_view>
#include <utility>

#include "game/core/EventManager.h"

namespace game::events {

// The level run (GameController): loaded, lives, a hit, the run lost or won.
inline constexpr const char* OnLevelLoaded = "OnLevelLoaded";
inline constexpr const char* OnLivesCountChanged = "OnLivesCountChanged";  // payload int
inline constexpr const char* OnLoseLife = "OnLoseLife";
inline constexpr const char* OnFail = "OnFail";
inline constexpr const char* OnWin = "OnWin";
// Carrying (Holder, HoldableObject) and the level's things.
inline constexpr const char* OnGetObject = "OnGetObject";    // payload HolderObjectPair
inline constexpr const char* OnLoseObject = "OnLoseObject";  // payload HolderObjectPair
inline constexpr const char* OnWasInstalled = "OnWasInstalled";  // payload HoldableObject*
inline constexpr const char* OnWaterEnter = "OnWaterEnter";
// The screens.
inline constexpr const char* OnTutorialStart = "OnTutorialStart";
inline constexpr const char* OnTutorialFinish = "OnTutorialFinish";
inline constexpr const char* OnWinPanelFinish = "OnWinPanelFinish";
inline constexpr const char* OnContinue = "OnContinue";
inline constexpr const char* OnGameOver = "OnGameOver";
// The shop.
inline constexpr const char* OnShopOpen = "OnShopOpen";
inline constexpr const char* OnShopClose = "OnShopClose";
inline constexpr const char* OnStartGetAward = "OnStartGetAward";
inline constexpr const char* OnFinishGetAward = "OnFinishGetAward";
inline constexpr const char* StartRoulette = "StartRoulette";
inline constexpr const char* FinishRoulette = "FinishRoulette";

inline constexpr std::array<std::string_view, 20> All = {
    OnLevelLoaded,   OnLivesCountChanged, OnLoseLife,      OnFail,           OnWin,
    OnGetObject,     OnLoseObject,        OnWasInstalled,  OnWaterEnter,     OnTutorialStart,
    OnTutorialFinish, OnWinPanelFinish,   OnContinue,      OnGameOver,       OnShopOpen,
    OnShopClose,     OnStartGetAward,     OnFinishGetAward, StartRoulette,   FinishRoulette};

}  // namespace game::events

namespace game {

// Raises a bus event; a scene without a bus simply has nobody listening.
inline void Raise(const char* eventName) {
    if (EventManager* bus = EventManager::Instance()) bus->InvokeEvent(eventName);
}
template <class T>
void Raise(const char* eventName, T payload) {
    if (EventManager* bus = EventManager::Instance()) bus->InvokeEvent(eventName, std::move(payload));
}

}  // namespace game
