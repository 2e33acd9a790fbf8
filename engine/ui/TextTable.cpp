/*
 * Finds the language tables among the resources, picks a language from the stored setting or the
 * system's locales, and answers text lookups with English as the fallback. English stays loaded in
 * one table while a second holds the chosen language; the second is empty when English is chosen.
 * Get, Format and the plural methods go through Find, which makes the fallback and reports gaps. A
 * change of language ends in Bump, whose new version tells labels to look their text up again.
 */
#include "engine/ui/TextTable.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "pt-BR" -> ("pt", "br"); "en" -> ("en", "").
std::pair<std::string, std::string> Split(const std::string& code) {
    // Only the first separator splits, and either sign will do: "pt_BR" gives ("pt", "br"),
    // "zh-Hant-TW" gives ("zh", "hant-tw").
    const size_t dash = code.find_first_of("-_");
    if (dash == std::string::npos) return {Lower(code), ""};
    return {Lower(code.substr(0, dash)), Lower(code.substr(dash + 1))};
}

// The search resumes after the inserted text, so a replacement that contains the pattern isn't
// expanded again. The pattern must not be empty, or the search would never end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

TextTable::TextTable(Runtime& runtime) : Subsystem(runtime) {
    // A resources root without tables at all (a tool's, a test's) shows keys and says nothing.
    hasTables_ = FindLanguages();
    if (hasTables_) english_ = Load(kFallbackLanguage);
    const std::string stored = runtime.GetPrefs().GetString(kLanguageKey, "");
    // FindLanguages must have run by now, since the match is made against its list. A stored
    // language that is in the list overrides this choice; any other is reported and the system's
    // choice stands.
    std::string chosen = MatchLocale(SystemLocales(), languages_);
    if (!stored.empty()) {
        if (std::find(languages_.begin(), languages_.end(), stored) != languages_.end())
            chosen = stored;
        else
            Log::Error("Settings: Language '" + LogValue(stored) + "' is not a shipped language");
    }
    // English needs no second load, because it already sits in its own table.
    if (chosen != kFallbackLanguage) {
        language_ = chosen;
        current_ = Load(chosen);
    }
    // The game checks the stored value and reports a bad one; here it only must not break text.
    const int percent = runtime.GetPrefs().GetInt(kTextSizeKey, 100);
    // Only these two values change the scale, 125 giving 1.25; others leave it at its initial
    // value.
    if (percent == 125 || percent == 150) textScale_ = static_cast<float>(percent) / 100.f;
    Bump();
}

TextTable* TextTable::Current() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Get<TextTable>() : nullptr;
}

bool TextTable::FindLanguages() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(GetRuntime().GetResources().Root()) / kFolder;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing; the loop then just ends
    // with the names found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") languages_.push_back(it->path().stem().string());
    // Directory order is unspecified, so sorting makes the choice repeatable: MatchLocale takes
    // the first table that suits. English leads, as in en, de, ja.
    std::sort(languages_.begin(), languages_.end(), [](const std::string& a, const std::string& b) {
        if ((a == kFallbackLanguage) != (b == kFallbackLanguage)) return a == kFallbackLanguage;
        return a < b;
    });
    // Taken before English is added below, so the result tells whether real files exist. The list
    // itself always holds English, even without a file.
    const bool any = !languages_.empty();
    if (languages_.empty() || languages_.front() != kFallbackLanguage)
        languages_.insert(languages_.begin(), kFallbackLanguage);
    return any;
}

// An unreadable file or a document that isn't an object gives an empty table, and a bad entry is
// skipped alone, so lookups fall back to English or the key.
TextTable::Table TextTable::Load(const std::string& code) const {
    const std::string file =
        GetRuntime().GetResources().Root() + "/" + kFolder + "/" + code + ".json";
    Table table;
    nlohmann::json doc;
    try {
        doc = ReadJsonFile(file, 1u << 20);
    } catch (const std::exception& e) {
        Log::Error(DescribeReadFailure(file, e));
        return table;
    }
    if (!doc.is_object()) {
        Log::Error(file + ": a text table is one object from key to text");
        return table;
    }
    for (auto& [key, value] : doc.items()) {
        Entry entry;
        if (value.is_string()) {
            entry.text = value.get<std::string>();
        } else if (value.is_object() && value.contains("other") && value["other"].is_string()) {
            // Forms that aren't strings are dropped. The "other" form doubles as the plain text,
            // so Get also works on a key with plural forms.
            for (auto& [form, text] : value.items())
                if (text.is_string()) entry.forms[form] = text.get<std::string>();
            entry.text = entry.forms["other"];
        } else {
            Log::Error(file + ": " + key + ": not a text or plural forms with \"other\"");
            continue;
        }
        table.emplace(key, std::move(entry));
    }
    return table;
}

bool TextTable::SetLanguage(const std::string& code) {
    // The code must match a listed name exactly, case included. A refusal changes nothing, neither
    // the language nor the stored setting.
    if (std::find(languages_.begin(), languages_.end(), code) == languages_.end()) return false;
    language_ = code;
    current_ = code == kFallbackLanguage ? Table{} : Load(code);
    // Gaps are reported once for each language chosen, so the record starts afresh.
    reported_.clear();
    GetRuntime().GetPrefs().SetString(kLanguageKey, code);
    Bump();
    return true;
}

void TextTable::Bump() {
    // Text::GetText keeps its string until this number differs from the one it saw, so the tables
    // must be in place before the bump.
    version_ = ++versions_;
}

void TextTable::SetTextScale(float scale) {
    // No bump is needed: the scale changes no text, and labels read it each time they work out
    // their fit.
    textScale_ = std::clamp(scale, 1.f, 1.5f);
}

const TextTable::Entry* TextTable::Find(std::string_view key) const {
    const std::string k(key);
    if (language_ != kFallbackLanguage) {
        if (auto it = current_.find(k); it != current_.end()) return &it->second;
    }
    auto it = english_.find(k);
    if (it != english_.end() && language_ == kFallbackLanguage) return &it->second;
    // Reached when the current language lacks the key, even if English has it. The record of
    // reported keys keeps a label that asks repeatedly from filling the log.
    if (hasTables_ && !reported_.count(key)) {
        reported_.insert(k);
        if (it == english_.end())
            Log::Error("Text key " + k + " is in no table");
        else
            Log::Error("Text key " + k + " is missing from " + language_ + ".json; English shown");
    }
    return it == english_.end() ? nullptr : &it->second;
}

// Unlike Find, this neither logs nor records a gap, so it suits asking whether a key exists.
bool TextTable::Has(std::string_view key) const {
    const std::string k(key);
    return current_.count(k) || english_.count(k);
}

std::string TextTable::Get(std::string_view key) const {
    const Entry* e = Find(key);
    return e ? e->text : std::string(key);
}

std::string TextTable::PluralForm(std::string_view key, long long n) const {
    const Entry* e = Find(key);
    if (!e) return std::string(key);
    // English's entry (for a key the language lacks) takes English's rule; a missing form is
    // the "other" one.
    const bool own = language_ != kFallbackLanguage && current_.count(std::string(key)) > 0;
    const std::string category = PluralCategory(own ? language_ : kFallbackLanguage, n);
    auto it = e->forms.find(category);
    // An entry written as a plain string has no forms, so it gives the same text for any number.
    return it != e->forms.end() ? it->second : e->text;
}

std::string TextTable::Plural(std::string_view key, long long n) const {
    std::string text = PluralForm(key, n);
    ReplaceAll(text, "{0}", std::to_string(n));
    return text;
}

// Placeholders count from zero: "{0} of {1}" with "3" and "10" becomes "3 of 10". One without an
// argument stays in the text as written.
std::string TextTable::Format(std::string_view key, const std::vector<std::string>& args) const {
    std::string text = Get(key);
    for (size_t i = 0; i < args.size(); ++i)
        ReplaceAll(text, "{" + std::to_string(i) + "}", args[i]);
    return text;
}

std::string TextTable::PluralCategory(std::string_view language, long long n) {
    const std::string lang = Split(std::string(language)).first;
    if (lang == "ja" || lang == "zh" || lang == "ko") return "other";
    // Portuguese counts 0 and 1 as one ("0 moeda", "1 moeda"); English, German and Spanish only 1.
    if (lang == "pt") return n == 0 || n == 1 ? "one" : "other";
    return n == 1 ? "one" : "other";
}

// Must list exactly what PluralCategory can return for the language; a new rule there needs its
// categories here.
std::vector<std::string> TextTable::PluralCategories(std::string_view language) {
    const std::string lang = Split(std::string(language)).first;
    if (lang == "ja" || lang == "zh" || lang == "ko") return {"other"};
    return {"one", "other"};
}

std::string TextTable::MatchLocale(const std::vector<std::pair<std::string, std::string>>& locales,
                                   const std::vector<std::string>& shipped) {
    // A locale is tried in full before the next one, so preference outranks an exact country:
    // pt_PT before en_US picks "pt-BR" even when "en-US" is shipped.
    for (const auto& [language, country] : locales) {
        const std::string lang = Lower(language), land = Lower(country);
        // The exact table first ("pt-BR" for pt_BR), then any table of the language
        // ("pt-BR" for pt_PT, "es" for es_MX).
        for (const std::string& code : shipped)
            if (Split(code) == std::make_pair(lang, land)) return code;
        for (const std::string& code : shipped)
            if (Split(code).first == lang) return code;
    }
    return kFallbackLanguage;
}

#ifdef __EMSCRIPTEN__
std::vector<std::pair<std::string, std::string>> TextTable::SystemLocales() {
    std::vector<std::pair<std::string, std::string>> out;
    // The browser's languages in order of preference ("pt-BR", "ja"), one a line.
    const char* text = emscripten_run_script_string(
        "(navigator.languages && navigator.languages.length ? navigator.languages"
        " : [navigator.language || '']).join('\\n')");
    // Copied at once, because the returned pointer refers to a buffer that a later script call may
    // reuse.
    const std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        // The last line has no newline, so its end is clamped to the length. For "pt-BR" and "ja"
        // the starts are 0 and 6, and 9 ends the loop.
        const size_t end = std::min(all.find('\n', start), all.size());
        const std::string tag = all.substr(start, end - start);
        const size_t dash = tag.find('-');
        if (!tag.empty())
            out.emplace_back(tag.substr(0, dash),
                             dash == std::string::npos ? "" : tag.substr(dash + 1));
        start = end + 1;
    }
    return out;
}
#else
std::vector<std::pair<std::string, std::string>> TextTable::SystemLocales() {
    std::vector<std::pair<std::string, std::string>> out;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return out;
    // The array ends with an entry whose language is null, and a country may be null as well. The
    // strings are copied before the single free releases the whole array.
    for (SDL_Locale* l = locales; l->language; ++l)
        out.emplace_back(l->language, l->country ? l->country : "");
    SDL_free(locales);
    return out;
}
#endif

}  // namespace engine
