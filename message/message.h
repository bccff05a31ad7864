// The filling of every message's named places: a message is one text,
// "Die Datei \"{path}\" ...", and this is the one function that puts the
// values in.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace message {

// One named place of a message: {name} in its text stands for `value`.
struct Field {
  std::string_view name;
  std::string_view value;
};

// `text` with each {name} that `fields` names replaced by its value. A
// value is put in as it is, never read for places of its own, so a serial
// or a path holding braces stays what it is; a place no field names stays
// in the text, where the tests of the messages see it.
std::string Fill(std::string_view text, std::span<const Field> fields);
inline std::string Fill(std::string_view text, std::initializer_list<Field> fields) {
  return Fill(text, std::span<const Field>(fields.begin(), fields.size()));
}

// Numbers as the messages show them, without the C library's printf (whose
// floating-point machinery would be a fifth of the Windows program): at
// least `digits` digits, upper-case hexadecimal, or decimal padded with
// `pad` on the left.
std::string Hex(unsigned long long value, int digits = 1);
std::string Decimal(unsigned long long value, int digits = 1, char pad = '0');

}  // namespace message
