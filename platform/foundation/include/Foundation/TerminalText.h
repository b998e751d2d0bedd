// Text from outside the program (an update answer, a session, a user's file) made safe to show on
// a terminal: nothing in it can move the cursor, clear the screen, set the window title, reverse
// the direction of what follows, or hide itself.
//
//   escapeForTerminal("a\x1b[2Jb", TerminalLines::Single);          // "a\x1b[2Jb" with a visible \x1b
//   escapeForTerminal("本地版本: 1.0\n最新版本: 1.2", TerminalLines::Kept);   // unchanged
//
// Escaped, as \xNN (a byte) or \uNNNN (a character), both in lower-case hexadecimal:
// - C0 controls (U+0000 to U+001F) and DEL, as \xNN;
// - C1 controls (U+0080 to U+009F) and the bidirectional embeddings, overrides and isolates
//   (U+202A to U+202E, U+2066 to U+2069), as \uNNNN;
// - every byte that is not part of well-formed UTF-8, as \xNN.
// With TerminalLines::Kept a line feed and a tab stay as they are; with TerminalLines::Single they
// are escaped too, so that the text stays on one line. A backslash stays as it is, and all other
// text is kept byte for byte.
#pragma once

#include <string>
#include <string_view>

enum class TerminalLines {
    Single,  // the text is one line: line feeds and tabs are escaped
    Kept,    // the text may run over several lines: line feeds and tabs stay
};

std::string escapeForTerminal(std::string_view text, TerminalLines lines);
