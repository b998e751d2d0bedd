// String tables in the traditional form, UTF-8:
//
//   /* comment */
//   "key" = "value";   // comment
//
// Escapes in keys and values: \" \\ \n \t \r \' and \UXXXX or \uXXXX (a UTF-16 code unit in
// hex; a surrogate pair forms one character). Internal to the foundation layer.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qw::foundation {

struct StringTableParse {
    std::map<std::string, std::string> entries;
    // Empty when the whole text was read; otherwise what stopped the reading (the entries
    // before that point are kept).
    std::string error;
};

StringTableParse parseStringTable(std::string_view text);

}  // namespace qw::foundation
