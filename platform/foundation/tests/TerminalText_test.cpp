#include "Foundation/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case holds the input, the expected output in Single mode and the expected output in Kept
// mode.
struct Case {
    const char* what;
    std::string text;
    std::string single;  // as one line (standard output, log lines)
    std::string kept;    // with its line breaks (an alert's message)
};

// A carriage return is escaped in both modes. Overlong forms, surrogates and values above U+10FFFF
// are invalid, so each of their bytes is escaped, while U+10FFFF itself and the code points next
// to the bidirectional ranges are kept.
const Case kCases[] = {
    {"plain text", "v1.2 (build 7)", "v1.2 (build 7)", "v1.2 (build 7)"},
    {"a backslash stays", "C:\\dir\\x41", "C:\\dir\\x41", "C:\\dir\\x41"},
    {"Chinese, Latin-1 and emoji", "检测更新 café 😀", "检测更新 café 😀", "检测更新 café 😀"},
    {"no-break space is text", "a\xc2\xa0" "b", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
    {"clear screen", "a\x1b[2Jb", "a\\x1b[2Jb", "a\\x1b[2Jb"},
    {"window title", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07", "\\x1b]0;pwned\\x07"},
    {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
    {"DEL", "a\x7f", "a\\x7f", "a\\x7f"},
    {"line feed", "one\ntwo", "one\\x0atwo", "one\ntwo"},
    {"tab", "a\tb", "a\\x09b", "a\tb"},
    {"carriage return is never kept", "done\r100%", "done\\x0d100%", "done\\x0d100%"},
    {"other C0 controls", "\x01\x08\x0b\x0c\x1f", "\\x01\\x08\\x0b\\x0c\\x1f", "\\x01\\x08\\x0b\\x0c\\x1f"},
    {"C1 controls", "\xc2\x80\xc2\x85\xc2\x9b" "2J\xc2\x9f", "\\u0080\\u0085\\u009b2J\\u009f",
     "\\u0080\\u0085\\u009b2J\\u009f"},
    {"bidirectional embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
     "\\u202a\\u202b\\u202c\\u202d\\u202e", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
    {"bidirectional isolates", "\xe2\x81\xa6" "a\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
     "\\u2066a\\u2067\\u2068\\u2069", "\\u2066a\\u2067\\u2068\\u2069"},
    {"neighbours of the bidirectional ranges stay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    {"a byte that starts nothing", "a\xff" "b", "a\\xffb", "a\\xffb"},
    {"a lone continuation byte", "\x80", "\\x80", "\\x80"},
    {"a sequence cut short at the end", "\xe6\xa3", "\\xe6\\xa3", "\\xe6\\xa3"},
    {"a sequence cut short before text", "\xe6\xa3" "a检", "\\xe6\\xa3a检", "\\xe6\\xa3a检"},
    {"an overlong escape character", "\xc0\x9b[2J", "\\xc0\\x9b[2J", "\\xc0\\x9b[2J"},
    {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf", "\\xe0\\x80\\xaf"},
    {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
    {"U+10FFFF itself", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"empty", "", "", ""},
};

}  // namespace

TEST(TerminalText, EscapesWhatCouldControlTheTerminalAndKeepsTheRest) {
    for (const Case& c : kCases) {
        EXPECT_EQ(escapeForTerminal(c.text, TerminalLines::Single), c.single) << c.what;
        EXPECT_EQ(escapeForTerminal(c.text, TerminalLines::Kept), c.kept) << c.what;
    }
}

TEST(TerminalText, EveryByteValueGivesTextWithoutControls) {
    // Whatever comes in, what goes out is printable ASCII, a backslash escape or well-formed
    // UTF-8 outside the escaped ranges: checked by escaping it again, which must change nothing.
    std::string all;
    // All byte values go into one string, so invalid lead bytes and lone continuation bytes also
    // meet the bytes that follow them, as cut-short sequences.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    for (TerminalLines lines : {TerminalLines::Single, TerminalLines::Kept}) {
        const std::string once = escapeForTerminal(all, lines);
        // Idempotence holds only if every escape is itself printable ASCII and nothing left
        // unescaped falls in an escaped range.
        EXPECT_EQ(escapeForTerminal(once, lines), once);
    }
}
