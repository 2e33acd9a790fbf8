/*
 * Supplies the shared state, the fallback answers and the helpers that the concrete providers
 * build on. Settings come in through SetSettings and have to be there before an Init that reads
 * them: without them ReadChance keeps the current chance and Network leaves the SDK's config as it
 * is.
 */
#include "game/ads/AdsProvider.h"

#include "engine/ads/Logger.h"
#include "engine/ads/SimAdNetwork.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

namespace game {

void AdsProvider::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("provider", provider);
    v("chance", chance);
    v("onOdd", onOdd);
    v("onEven", onEven);
}

void AdsProvider::SetSettings(std::shared_ptr<engine::ads::AdsSettings> settings) {
    adsSettings = std::move(settings);
}

void AdsProvider::Init() {
    inited = true;
}

void AdsProvider::ShowAd(AdType /*type*/, std::function<void(bool)> /*onFinish*/) {
    if (!inited) Init();
}

void AdsProvider::HideAd(AdType /*type*/) {}
bool AdsProvider::IsAdReady(AdType /*type*/) {
    return false;
}
bool AdsProvider::IsBannerShowing() {
    return false;
}
void AdsProvider::HideBanner() {}

void AdsProvider::ReadChance() {
    if (adsSettings) chance = adsSettings->GetValue(GetName() + "CHANCE", chance);
}

engine::ads::SimAdNetwork& AdsProvider::Network() {
    engine::ads::SimAdNetwork& sdk = engine::ads::SimAdNetwork::Current();
    // The config is rebuilt from the settings on every call, so values written straight into it do
    // not survive the next one.
    if (adsSettings) sdk.config = engine::ads::SimAdConfig::FromSettings(*adsSettings);
    return sdk;
}

void AdsProvider::LogLine(const std::string& message) const {
    engine::ads::Logger::Instance().Log(message + " | " + provider);
}

}  // namespace game
