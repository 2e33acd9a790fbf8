/*
 * Formats a number given as text, by a standard format such as N0 or a custom one such as 000.
 * FormatValue parses the text, returns it unchanged when it is no number or the format is empty,
 * and otherwise hands the number to Standard or Custom. Rounding to decimals happens in Digits,
 * which drops the sign; its callers put the sign back unless the digits left are zero. An empty
 * result means that the format is unknown or does not fit the number.
 */
#include "game/core/NumberFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace game {

namespace {
// A value that is a number: its integer form when it has one.
struct Number {
    double real = 0;
    // Kept beside the double, which holds integers exactly only up to 2^53, while D and X need
    // exact digits.
    std::optional<long long> integer;
};

// A number in fixed notation ("-12.50"), the whole text. The browser build's C++ library has no
// floating-point from_chars, so there the same rule is checked by hand and read by strtod.
bool ParseFixed(const char* begin, const char* end, double& out) {
#ifdef __EMSCRIPTEN__
    const char* c = begin;
    if (c != end && *c == '-') ++c;
    int digits = 0, points = 0;
    // strtod alone would also take leading spaces, a plus sign, exponents and hexadecimal, so the
    // characters are checked first: "-1.5" passes, "1e3" and "1.2.3" do not.
    for (const char* q = c; q != end; ++q) {
        if (*q >= '0' && *q <= '9')
            ++digits;
        else if (*q == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    if (digits == 0) return false;
    out = std::strtod(std::string(begin, end).c_str(), nullptr);
    return true;
#else
    auto [p, ec] = std::from_chars(begin, end, out, std::chars_format::fixed);
    return ec == std::errc() && p == end;
#endif
}

std::optional<Number> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    const char* end = begin + text.size();
    long long i = 0;
    // Integers are tried first. One too large for long long fails here and goes on as a double, so
    // D and X then refuse it.
    if (auto [p, ec] = std::from_chars(begin, end, i); ec == std::errc() && p == end)
        return Number{static_cast<double>(i), i};
    double d = 0;
    // from_chars also reads "inf" and "nan"; the finite check leaves those as plain text.
    if (ParseFixed(begin, end, d) && std::isfinite(d)) return Number{d, std::nullopt};
    return std::nullopt;
}

std::string Grouped(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1234567 gets one with 6 left and one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// |value| rounded to `decimals` places: integer digits and fraction digits.
void Digits(double value, int decimals, std::string& whole, std::string& fraction) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    const std::string text = buf;
    const size_t point = text.find('.');
    // Without decimals there is no point: npos then takes the whole text, and the fraction stays
    // empty.
    whole = text.substr(0, point);
    fraction = point == std::string::npos ? "" : text.substr(point + 1);
}

// Lets callers drop the minus from a value that rounds to nothing: -0.001 with F2 gives "0.00". An
// empty part counts as zero, which Custom relies on after stripping its zeros.
bool IsZero(const std::string& whole, const std::string& fraction) {
    return whole.find_first_not_of('0') == std::string::npos &&
           fraction.find_first_not_of('0') == std::string::npos;
}

std::optional<std::string> Standard(const Number& n, char letter, int precision) {
    std::string whole, fraction;
    switch (letter) {
        case 'D':
        case 'd': {
            if (!n.integer) return std::nullopt;
            // Negated as unsigned, because the smallest long long has no positive counterpart.
            const auto raw = static_cast<unsigned long long>(*n.integer);
            std::string digits = std::to_string(*n.integer < 0 ? 0ULL - raw : raw);
            // A precision of -1 (none given) adds no zeros. The sign is not counted as a digit: -7
            // with D3 gives "-007".
            if (static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return (*n.integer < 0 ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            if (!n.integer || *n.integer < 0) return std::nullopt;
            char buf[32];
            std::snprintf(buf, sizeof buf, letter == 'X' ? "%llX" : "%llx", *n.integer);
            std::string digits = buf;
            if (static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return digits;
        }
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            const int decimals = precision < 0 ? 2 : precision;
            Digits(n.real, decimals, whole, fraction);
            if (letter == 'N' || letter == 'n') whole = Grouped(whole);
            const bool negative = n.real < 0 && !IsZero(whole, fraction);
            return (negative ? "-" : "") + whole + (decimals > 0 ? "." + fraction : "");
        }
        default:
            return std::nullopt;
    }
}

// One piece of a custom format: a digit placeholder ('0' or '#') or literal text.
struct Piece {
    char placeholder = 0;
    std::string literal;
};

// Splits the format into pieces on either side of the point, rounds to the number of fraction
// placeholders, then puts the digits into the pieces. For 1234.5 and "#,##0.00" the digits are
// "1234" and "50", and the result is "1,234.50".
std::optional<std::string> Custom(const Number& n, std::string_view format) {
    std::vector<Piece> whole, fraction;
    bool inFraction = false, grouping = false, sawPlaceholder = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        auto& pieces = inFraction ? fraction : whole;
        if (c == '0' || c == '#') {
            pieces.push_back({c, ""});
            sawPlaceholder = true;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else if (c == ',' && !inFraction) {
            // Between integer placeholders it groups; elsewhere (scaling by 1000) it is unknown.
            const bool nextIsPlaceholder =
                i + 1 < format.size() && (format[i + 1] == '0' || format[i + 1] == '#');
            if (!sawPlaceholder || !nextIsPlaceholder) return std::nullopt;
            grouping = true;
        } else if (c == '%' || c == ';') {  // percent and sections
            return std::nullopt;
        } else if (c == '\\') {
            if (++i >= format.size()) return std::nullopt;
            pieces.push_back({0, std::string(1, format[i])});
        } else if (c == '\'' || c == '"') {
            const size_t close = format.find(c, i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            pieces.push_back({0, std::string(format.substr(i + 1, close - i - 1))});
            i = close;
        } else {
            pieces.push_back({0, std::string(1, c)});
        }
    }
    int wholeSlots = 0, minWhole = 0, fractionSlots = 0, minFraction = 0;
    for (const Piece& p : whole)
        if (p.placeholder) {
            ++wholeSlots;
            // A # after a 0 also demands a digit: "#0#" needs two, so 7 becomes "07".
            if (p.placeholder == '0' || minWhole > 0) ++minWhole;  // from the first 0 on
        }
    for (const Piece& p : fraction)
        if (p.placeholder) {
            ++fractionSlots;
            if (p.placeholder == '0') minFraction = fractionSlots;  // up to the last 0
        }
    std::string digits, decimals;
    Digits(n.real, fractionSlots, digits, decimals);
    // Zeros wanted only by a trailing # go: with "0.0#", 1.5 is rounded to "50" and keeps "5".
    while (static_cast<int>(decimals.size()) > minFraction && decimals.back() == '0')
        decimals.pop_back();
    // A lone "0" is erased too, so 0.5 with "#.0" gives ".5"; the padding below brings back the
    // zeros the format asks for.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (static_cast<int>(digits.size()) < minWhole)
        digits.insert(0, static_cast<size_t>(minWhole) - digits.size(), '0');
    const bool negative = n.real < 0 && !IsZero(digits, decimals);

    std::string out = negative ? "-" : "";
    if (grouping) {
        // Grouped digits stand where the placeholders are; literals around them stay.
        bool placed = false;
        for (const Piece& p : whole) {
            if (!p.placeholder)
                out += p.literal;
            else if (!placed)
                out += Grouped(digits), placed = true;
        }
    } else {
        // Digits fill the placeholders from the right; the first one takes any that are left.
        int slot = 0;
        for (const Piece& p : whole) {
            if (!p.placeholder) {
                out += p.literal;
                continue;
            }
            const int fromRight =
                wholeSlots - 1 - slot;  // this slot's digit, counted from the right
            const int count = static_cast<int>(digits.size());
            // With "0-00" and 1234 there are three slots for four digits: the first takes "12",
            // the others "3" and "4", giving "12-34". A slot with no digit left for it prints
            // nothing.
            if (slot == 0 && count > wholeSlots)
                out += digits.substr(0, static_cast<size_t>(count - wholeSlots + 1));
            else if (fromRight < count)
                out += digits[static_cast<size_t>(count - 1 - fromRight)];
            ++slot;
        }
    }
    // The point appears only when decimals remain: 3 with "0.##" gives "3".
    if (!decimals.empty()) out += '.';
    size_t next = 0;
    for (const Piece& p : fraction) {
        if (!p.placeholder)
            out += p.literal;
        else if (next < decimals.size())
            out += decimals[next++];
    }
    return out;
}
}  // namespace

std::optional<std::string> FormatValue(std::string_view value, std::string_view format) {
    const std::optional<Number> n = ParseNumber(value);
    if (!n || format.empty()) return std::string(value);
    const char letter = format[0];
    if (std::isalpha(static_cast<unsigned char>(letter))) {
        // A letter with at most two digits after it is a standard format, and -1 stands for no
        // digits. Other formats that start with a letter are custom, with the letter as literal
        // text: "x000" turns 7 into "x007", while "x00" is hexadecimal.
        int precision = -1;
        if (format.size() > 1) {
            if (format.size() > 3) return Custom(*n, format);
            precision = 0;
            for (char c : format.substr(1)) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return Custom(*n, format);
                precision = precision * 10 + (c - '0');
            }
        }
        return Standard(*n, letter, precision);
    }
    return Custom(*n, format);
}

}  // namespace game
