#pragma once

// Format strings of composite formatting ("{0:000}", "{0:N0}") applied to a value given as
// text. A text that is a number (an integer, or a finite decimal with a point) is formatted
// with the invariant culture's rules for:
// - the standard formats D (integers: at least n digits), F (n decimals, 2 when not given),
//   N (as F, with thousands grouped by commas) and X (integers from 0: hexadecimal, at least n
//   digits; x in lower case);
// - custom formats of digit placeholders: 0 (a digit, or a zero), # (a digit if there is one),
//   one . (the decimal point), , between integer placeholders (group thousands), and literal
//   characters, quoted ('…' or "…") or escaped (\x).
// Any other text keeps its characters and ignores the format, as a text value does. None when the
// format is one this game does not know (another letter, sections, percent).

#include <optional>
#include <string>
#include <string_view>

namespace game {

std::optional<std::string> FormatValue(std::string_view value, std::string_view format);

}  // namespace game
