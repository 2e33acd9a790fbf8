#pragma once

// The ad layer's settings: ad unit ids, provider weights and the simulated network's knobs, by
// key. Values come from a settings asset (a JSON object of keys under "values") and a stored
// setting of the same key, as --pref presets it, overrides the asset. A value that does not read
// as the requested type gives the default and one error line naming the file and the key.
//
// Settings may arrive late (a remote source on a phone); the layer waits for IsReady() before it
// hands them to the providers. The local asset is ready as soon as it is read.

#include <map>
#include <string>
#include <string_view>

namespace engine {
class Prefs;
}

namespace engine::ads {

class AdsSettings {
public:
    AdsSettings() = default;
    // Reads assets/<path>.json. A missing or broken file logs one error line and leaves the
    // settings empty (every lookup gives its default); they are ready either way.
    static AdsSettings Load(const std::string& path, Prefs* overrides);

    std::string GetValue(std::string_view key, const std::string& defaultValue) const;
    std::string GetValue(std::string_view key, const char* defaultValue) const {
        return GetValue(key, std::string(defaultValue));
    }
    bool GetValue(std::string_view key, bool defaultValue) const;
    float GetValue(std::string_view key, float defaultValue) const;
    int GetValue(std::string_view key, int defaultValue) const;
    bool HasKey(std::string_view key) const;

    void Set(std::string_view key, std::string value) {
        values_[std::string(key)] = std::move(value);
    }
    bool IsReady() const { return ready_; }
    void SetReady(bool ready) { ready_ = ready; }
    const std::string& Source() const { return source_; }

private:
    // The text stored under key (a stored setting first), or false when there is none.
    bool Find(std::string_view key, std::string& out) const;
    void ReportBad(std::string_view key, const std::string& text, const char* wanted) const;

    std::map<std::string, std::string, std::less<>> values_;
    Prefs* overrides_ = nullptr;
    std::string source_ = "ads settings";
    bool ready_ = true;
};

}  // namespace engine::ads
