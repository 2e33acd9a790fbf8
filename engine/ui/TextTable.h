#pragma once

// The words of the interface in the player's language. Every text a player can see is named by
// a key ("win.title"); the tables Text/<language>.json under the resources root map each key to
// its text, or, where a number is shown, to its plural forms ({"one": "{0} heart", "other":
// "{0} hearts"}, the categories of the language's plural rule). English is complete by
// definition: a key missing from another table shows its English text and logs one line, once.
//
// The language is the stored setting "Language" when it names a shipped table, else the
// system's preferred locale (as SDL reports it) matched to a shipped table, else English. The
// table also carries the interface's text size (1, 1.25 or 1.5 of the authored sizes), which
// Text applies as far as each label's box allows.

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Subsystem.h"

namespace engine {

class TextTable : public Subsystem {
public:
    static constexpr const char* kFallbackLanguage = "en";
    static constexpr const char* kLanguageKey = "Language";  // the stored settings
    static constexpr const char* kTextSizeKey = "TextSize";  // percent of the authored sizes
    static constexpr const char* kFolder = "Text";

    explicit TextTable(Runtime& runtime);
    // The current runtime's table (made on first use), or none without a runtime.
    static TextTable* Current();

    // The shipped languages (the tables under Text/), English first, then by code.
    const std::vector<std::string>& Languages() const { return languages_; }
    const std::string& Language() const { return language_; }
    // Switches to a shipped language and stores the choice; false (and nothing changes) for a
    // language that is not shipped.
    bool SetLanguage(const std::string& code);

    // The text of a key in the current language. A key with plural forms gives its "other"
    // form. An unknown key gives the key itself (and one log line).
    std::string Get(std::string_view key) const;
    // The form of a plural key for n, with "{0}" replaced by n; PluralForm leaves "{0}" in.
    std::string Plural(std::string_view key, long long n) const;
    std::string PluralForm(std::string_view key, long long n) const;
    // The key's text with {0}, {1}... replaced by the arguments.
    std::string Format(std::string_view key, const std::vector<std::string>& args) const;
    bool Has(std::string_view key) const;

    // The plural category ("one" or "other") of n in a language, and the categories its plural
    // keys must have.
    static std::string PluralCategory(std::string_view language, long long n);
    static std::vector<std::string> PluralCategories(std::string_view language);
    // The best shipped language for preferred locales, most preferred first, each a language
    // and an optional country ("pt", "BR"); English when none matches.
    static std::string MatchLocale(const std::vector<std::pair<std::string, std::string>>& locales,
                                   const std::vector<std::string>& shipped);
    // The system's preferred locales, as SDL reports them.
    static std::vector<std::pair<std::string, std::string>> SystemLocales();

    // Changes every time any table's language changes, so labels know to look again.
    unsigned Version() const { return version_; }

    // The player's text size, a factor of the authored sizes (clamped to 1..1.5).
    float TextScale() const { return textScale_; }
    void SetTextScale(float scale);

private:
    struct Entry {
        std::string text;                          // the text, or the "other" form
        std::map<std::string, std::string> forms;  // plural forms by category
    };
    using Table = std::unordered_map<std::string, Entry>;

    // Lists the tables; false when there are none.
    bool FindLanguages();
    // Reads Text/<code>.json; a broken file logs one line naming it and gives an empty table.
    Table Load(const std::string& code) const;
    // The entry of a key: the current table's, else English's (logged once), else none.
    const Entry* Find(std::string_view key) const;
    void Bump();

    std::vector<std::string> languages_;
    std::string language_ = kFallbackLanguage;
    Table english_, current_;
    float textScale_ = 1;
    bool hasTables_ = false;
    unsigned version_ = 0;
    mutable std::set<std::string, std::less<>> reported_;
    static inline std::atomic<unsigned> versions_{0};
};

}  // namespace engine
