/*
 * Saves an edited document by scanning the old text into a tree of byte offsets, then walking the
 * updated value, the old value and those offsets together. Where old and new values are equal the
 * old bytes are copied. Where both are objects or both lists, the writer goes one level down and
 * reuses the spacing found around the old members. Anything without a usable counterpart is laid
 * out from the indentation and list style detected in the text. The offsets mean something only
 * for the exact text that was scanned, so text, original and spans have to belong together.
 */
#include "tools/editor/JsonLayout.h"

#include <charconv>
#include <memory>
#include <utility>
#include <vector>

namespace editor {

namespace {

// Where each value of the original text lies, with its members in the order written.
struct Span {
    // Half-open byte range: `end` is one past the last character, and the whitespace around the
    // value is outside it.
    size_t begin = 0, end = 0;
    std::vector<std::pair<std::string, Span>> members;  // objects: key and value
    std::vector<Span> items;                            // lists
    // Runs parallel to `members`: entry i is where the key of member i starts, so the gaps before
    // and after a key can be measured.
    std::vector<size_t> memberStarts;                   // offset of each key's opening quote
};

// Checks no syntax of its own beyond parsing keys, because the text is expected to have been
// parsed already. It keeps a reference to the text, which must outlive it.
class SpanScanner {
public:
    explicit SpanScanner(const std::string& s) : s_(s) {}

    // Recursive descent that leaves i_ just past the value. For `{"a": [1, 2]}` the object spans 0
    // to 13, its key starts at 1, the list spans 6 to 12 and its items 7 to 8 and 10 to 11.
    Span Value() {
        Ws();
        Span span;
        span.begin = i_;
        const char c = Peek();
        if (c == '{') {
            ++i_;
            Ws();
            // Peek gives '\0' at the end of the text, so the size test is what stops the loop on
            // an unclosed object.
            while (Peek() != '}' && i_ < s_.size()) {
                span.memberStarts.push_back(i_);
                // The key goes through the JSON parser so that its escapes are decoded;
                // WriteObject compares it with the decoded keys of the updated value.
                std::string key = Json::parse(s_.substr(i_, StringEnd() - i_)).get<std::string>();
                i_ = StringEnd();
                Ws();
                ++i_;  // ':'
                span.members.emplace_back(std::move(key), Value());
                Ws();
                if (Peek() == ',') ++i_;
                Ws();
            }
            ++i_;
        } else if (c == '[') {
            ++i_;
            Ws();
            while (Peek() != ']' && i_ < s_.size()) {
                span.items.push_back(Value());
                Ws();
                if (Peek() == ',') ++i_;
                Ws();
            }
            ++i_;
        } else if (c == '"') {
            i_ = StringEnd();
        } else {
            while (i_ < s_.size() && !IsDelimiter(s_[i_])) ++i_;
        }
        span.end = i_;
        return span;
    }

private:
    // Ends a number, true, false or null, which have no closing character of their own.
    static bool IsDelimiter(char c) {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void Ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Expects i_ on the opening quote and returns the offset after the closing one. A backslash
    // skips two characters, so in `"a\"b"` the escaped quote is passed over and the result is 6.
    size_t StringEnd() const {
        size_t j = i_ + 1;
        while (j < s_.size() && s_[j] != '"') j += s_[j] == '\\' ? 2 : 1;
        return j + 1;
    }
    const std::string& s_;
    size_t i_ = 0;
};

class LayoutWriter {
public:
    // Detection runs in the body because it also sets compactLists_; called from the initializer
    // list for indentUnit_, its result would be overwritten by the default of that later member.
    LayoutWriter(const std::string& text) : text_(text) { indentUnit_ = DetectIndentUnit(); }

    std::string Write(const Json& value, const Json* original, const Span* span) {
        // Numbers compare by value, so 1.0 in the text stays "1.0" when the updated value holds
        // the integer 1.
        if (original && span && *original == value)
            return text_.substr(span->begin, span->end - span->begin);
        // An object or list that was empty has no spacing to imitate, and a value whose kind
        // changed has none that fits, so both fall through to Fresh.
        if (original && span && value.is_object() && original->is_object() &&
            !span->members.empty())
            return WriteObject(value, *original, *span);
        if (original && span && value.is_array() && original->is_array() && !span->items.empty())
            return WriteArray(value, *original, *span);
        return Fresh(value, span ? LineIndent(span->begin) : std::string());
    }

private:
    // Takes its spacing from samples in the old text: before the first key, after the first comma,
    // around the first colon and before the closing brace. In `{ "a": 1, "b": 2 }` the first,
    // second and last are one space, so setting b to 3 gives `{ "a": 1, "b": 3 }`.
    std::string WriteObject(const Json& value, const Json& original, const Span& span) {
        const std::string lead = Lead(span.memberStarts.front(), span.begin + 1);
        const std::string close = Between(LastValueEnd(span), span.end - 1);
        const std::string colon =
            Between(span.memberStarts.front(), span.members.front().second.begin);
        const std::string memberIndent = IndentOf(lead);
        // With a single old member there is no comma to sample, so a second member gets the same
        // break as the first.
        const std::string sep = span.members.size() > 1
                                    ? AfterComma(span.members[0].second.end, span.memberStarts[1])
                                    : lead;
        std::string out = "{";
        bool first = true;
        // Follows the updated value's order: removed keys drop out, and a new key has no span and
        // is written afresh.
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? lead : "," + sep;
            first = false;
            const Span* child = nullptr;
            // The search runs to the end, so a key repeated in the text takes its last span.
            for (const auto& [k, s] : span.members)
                if (k == it.key()) child = &s;
            const Json* orig = original.contains(it.key()) ? &original.at(it.key()) : nullptr;
            out += Json(it.key()).dump() + ColonOf(colon);
            out += child ? Write(*it, orig, child) : Fresh(*it, memberIndent);
        }
        out += value.empty() ? "" : close;
        return out + "}";
    }

    // Items are matched by position. After removing the first item of `[1, 2, 3]`, the 2 is
    // compared with the old 1 and the 3 with the old 2, and both are written anew.
    std::string WriteArray(const Json& value, const Json& original, const Span& span) {
        const std::string lead = Between(span.begin + 1, span.items.front().begin);
        const std::string close = Between(span.items.back().end, span.end - 1);
        // Lists written on one line ("[0, 1, 0]") keep a space after each comma.
        const std::string sep = lead.find('\n') == std::string::npos && span.items.size() > 1
                                    ? AfterComma(span.items[0].end, span.items[1].begin)
                                    : lead;
        // On a one-line list a new item starts on the list's own line, so its later lines align
        // with that line; otherwise they align with the items.
        const std::string itemIndent =
            lead.find('\n') == std::string::npos ? LineIndent(span.begin) : IndentOf(lead);
        std::string out = "[";
        for (size_t i = 0; i < value.size(); ++i) {
            out += i == 0 ? lead : "," + sep;
            if (i < span.items.size() && i < original.size())
                out += Write(value[i], &original[i], &span.items[i]);
            else
                out += Fresh(value[i], itemIndent);
        }
        out += value.empty() ? "" : close;
        return out + "]";
    }

    // A new value, laid out with the file's indentation unit, its later lines starting at
    // `indent` (the indentation of the line it starts on).
    std::string Fresh(const Json& value, const std::string& indent) const {
        // A negative unit means no indented line was found, so even nested objects go on one line.
        const bool compact =
            indentUnit_ < 0 || (!value.is_object() && !value.is_array()) || IsSmallList(value);
        std::string text = compact ? CompactDump(value) : value.dump(indentUnit_);
        std::string out;
        // Strings escape their newlines in JSON, so each '\n' here is a break made by dump. With
        // unit 2 and a four-space indent, members land at column 6 and the closing brace at column
        // 4.
        for (char c : text) {
            out += c;
            if (c == '\n') out += indent;
        }
        return out;
    }

    // Short lists of numbers are written on one line in compact files.
    bool IsSmallList(const Json& v) const {
        // An empty list passes and is written as "[]"; a list holding another list or a string
        // does not.
        if (!v.is_array() || v.size() > 4 || !compactLists_) return false;
        for (const auto& e : v)
            if (!e.is_number()) return false;
        return true;
    }
    // One-line form with a space after commas and colons and inside braces, as in `{ "a": [1, 2]
    // }`, which dump alone cannot produce.
    static std::string CompactDump(const Json& v) {
        if (v.is_array()) {
            std::string s = "[";
            for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + CompactDump(v[i]);
            return s + "]";
        }
        if (v.is_object()) {
            std::string s = "{ ";
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                s += (first ? "" : ", ") + Json(it.key()).dump() + ": " + CompactDump(*it);
                first = false;
            }
            return s + (v.empty() ? "}" : " }");
        }
        return v.dump();
    }

    size_t LastValueEnd(const Span& s) const { return s.members.back().second.end; }
    std::string Between(size_t a, size_t b) const { return b > a ? text_.substr(a, b - a) : ""; }
    // The spacing between a comma and the next member.
    std::string AfterComma(size_t a, size_t b) const {
        // The range starts after a value, so the first comma is the separator itself. From ",\n
        // " the line break and indentation remain, and whitespace before the comma is dropped.
        const std::string s = Between(a, b);
        const size_t comma = s.find(',');
        return comma == std::string::npos ? s : s.substr(comma + 1);
    }
    // Whitespace between an opening bracket and its first member.
    std::string Lead(size_t firstMember, size_t afterOpen) const {
        return Between(afterOpen, firstMember);
    }
    // The text from the key's closing quote to its value: ": " or ":".
    std::string ColonOf(const std::string& keyToValue) const {
        // The sample begins at the key's opening quote, so the last quote is the closing one even
        // if the key contains escaped quotes: `"a": ` yields ": ".
        const size_t q = keyToValue.rfind('"');
        return q == std::string::npos ? ": " : keyToValue.substr(q + 1);
    }
    static std::string IndentOf(const std::string& lead) {
        const size_t nl = lead.rfind('\n');
        return nl == std::string::npos ? std::string() : lead.substr(nl + 1);
    }
    // Finds the start of the line holding `at` and returns its leading spaces and tabs, whatever
    // stands between them and `at`.
    std::string LineIndent(size_t at) const {
        size_t start = text_.rfind('\n', at == 0 ? 0 : at - 1);
        start = start == std::string::npos ? 0 : start + 1;
        size_t end = start;
        while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
        return text_.substr(start, end - start);
    }
    // The indentation of the first indented line: one unit of the file's nesting. -1 for a
    // file on one line.
    int DetectIndentUnit() {
        compactLists_ =
            text_.find("[0,") != std::string::npos || text_.find(", ") != std::string::npos;
        // Counts spaces alone, so a text indented purely with tabs also gives -1. Lines of nothing
        // but spaces are passed over.
        for (size_t nl = text_.find('\n'); nl != std::string::npos; nl = text_.find('\n', nl + 1)) {
            size_t j = nl + 1;
            while (j < text_.size() && text_[j] == ' ') ++j;
            if (j > nl + 1 && j < text_.size() && text_[j] != '\n')
                return static_cast<int>(j - nl - 1);
        }
        return -1;
    }

    const std::string& text_;
    int indentUnit_ = 1;
    bool compactLists_ = false;
};

}  // namespace

std::string WriteKeepingLayout(const std::string& text, const Json& original, const Json& updated) {
    SpanScanner scanner(text);
    const Span root = scanner.Value();
    LayoutWriter writer(text);
    std::string body = writer.Write(updated, &original, &root);
    // What lies outside the root value, such as a final newline, is carried over as it was.
    return text.substr(0, root.begin) + body + text.substr(root.end);
}

Json FloatToJson(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return static_cast<double>(value);
    const std::string s(buf, end);
    // stoll stops at the first character that is not a digit, so "0.4" would become 0 and "1e+20"
    // would become 1; those spellings go through stod. 2.0f is spelled "2" and becomes an integer.
    if (s.find_first_of(".eE") == std::string::npos && s.find("inf") == std::string::npos &&
        s.find("nan") == std::string::npos)
        return std::stoll(s);
    return std::stod(s);
}

}  // namespace editor
