/*
 * Turns ad settings into typed values with a fallback for each lookup. Load fills a map of plain
 * texts from the JSON asset, and the GetValue overloads fetch a text through Find, which asks the
 * stored settings before that map, and convert it on every call. A text that does not convert
 * yields the caller's default and goes to ReportBad.
 */
#include "engine/ads/AdsSettings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"

namespace engine::ads {

namespace {

// A string gives its bare content, since dump would wrap it in quotes. Numbers and bools give
// their JSON spelling, so true becomes "true", which the bool lookup accepts.
std::string AsText(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace

AdsSettings AdsSettings::Load(const std::string& path, Prefs* overrides) {
    AdsSettings s;
    // Kept as a plain pointer and read at every lookup, so the Prefs must outlive these settings
    // and their copies. Null means that only the asset answers.
    s.overrides_ = overrides;
    const std::string file = Resources::Current().FileFor(path, ".json");
    s.source_ = file;
    std::ifstream in(file);
    if (!in) {
        Log::Error(file + ": ads settings not found; every ad setting takes its default");
        return s;
    }
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        if (!j.is_object() || !j.contains("values") || !j["values"].is_object())
            throw std::runtime_error("values: expected an object of settings");
        for (const auto& [key, value] : j["values"].items()) {
            // One bad value rejects the whole asset: the catch block also drops the keys read
            // before it, so the settings are never half loaded.
            if (value.is_object() || value.is_array() || value.is_null())
                throw std::runtime_error("values." + key + ": expected a text, number or bool");
            s.values_[key] = AsText(value);
        }
    } catch (const std::exception& e) {
        // nlohmann's own messages already say where in the file; ours name the field.
        s.values_.clear();
        Log::Error(file + ": " + e.what() + "; every ad setting takes its default");
    }
    return s;
}

bool AdsSettings::Find(std::string_view key, std::string& out) const {
    if (overrides_) {
        if (auto stored = overrides_->GetAsText(key)) {
            out = *stored;
            return true;
        }
    }
    // Reached only when no stored setting has the key. On a miss, out stays untouched.
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    out = it->second;
    return true;
}

bool AdsSettings::HasKey(std::string_view key) const {
    std::string ignored;
    return Find(key, ignored);
}

void AdsSettings::ReportBad(std::string_view key, const std::string& text,
                            const char* wanted) const {
    // Providers read their keys at every Init; say so once per key.
    static std::set<std::string> reported;
    // The source is part of the entry because the set is shared by all settings objects: the same
    // bad key in two assets is reported for each.
    std::string k = source_ + "|" + std::string(key);
    if (!reported.insert(k).second) return;
    Log::Error(source_ + ": setting '" + std::string(key) + "' is not " + wanted + " ('" + text +
               "'); using the default");
}

std::string AdsSettings::GetValue(std::string_view key, const std::string& defaultValue) const {
    std::string text;
    return Find(key, text) ? text : defaultValue;
}

bool AdsSettings::GetValue(std::string_view key, bool defaultValue) const {
    std::string text;
    if (!Find(key, text)) return defaultValue;
    // The whole text must match one of these spellings. A JSON 1 arrives as "1" and counts as
    // true, while "TRUE" or "yes" is reported and gives the default.
    if (text == "true" || text == "True" || text == "1") return true;
    if (text == "false" || text == "False" || text == "0") return false;
    ReportBad(key, text, "true or false");
    return defaultValue;
}

float AdsSettings::GetValue(std::string_view key, float defaultValue) const {
    std::string text;
    if (!Find(key, text)) return defaultValue;
    float v = 0;
    if (!ParseFloat(text, v) || !std::isfinite(v)) {
        ReportBad(key, text, "a number");
        return defaultValue;
    }
    return v;
}

int AdsSettings::GetValue(std::string_view key, int defaultValue) const {
    std::string text;
    if (!Find(key, text)) return defaultValue;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so success alone is not enough:
    // "12.5" reads 12 and stops at the dot, which makes it a bad value. Empty and overflowing
    // texts set ec.
    if (ec != std::errc() || end != text.data() + text.size()) {
        ReportBad(key, text, "a whole number");
        return defaultValue;
    }
    return v;
}

}  // namespace engine::ads
