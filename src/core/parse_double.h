// Reading a decimal number from text, whatever the locale, as std::from_chars reads a double: an
// optional '-' (no '+', no leading whitespace), digits with an optional point and exponent, or
// inf, infinity, nan and nan(chars) in any case; "0x1" reads as 0 up to the 'x'. The result says
// where the number ends and whether it was read (invalid_argument: no number there;
// result_out_of_range: beyond a double, or so small that it reads as 0; `value` is then left as
// it was).
//
// Where the standard library has floating-point std::from_chars this is that; elsewhere (the web
// build's libc++) the same rules over strtod_l in the "C" locale.
#pragma once

#include <charconv>
#include <string_view>

namespace cw {

std::from_chars_result parse_double(std::string_view text, double& value);

// The strtod_l path alone, built everywhere so that the native tests hold it to std::from_chars.
std::from_chars_result parse_double_with_strtod(std::string_view text, double& value);

} // namespace cw
