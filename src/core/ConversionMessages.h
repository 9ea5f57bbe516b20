#pragma once
// The texts both number converters show when they refuse a value.

inline constexpr const char* MSG_NOT_HEXADECIMAL = "Value is not a hexadecimal number!";
inline constexpr const char* MSG_NOT_DECIMAL = "Value is not a decimal number!";
inline constexpr const char* MSG_TOO_LARGE = "Value is too large!";
