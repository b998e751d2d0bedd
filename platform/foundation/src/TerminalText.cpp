#include "Foundation/TerminalText.h"

#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

void appendCharacterEscape(std::string& out, char32_t character) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(character >> shift) & 0xf];
}

// The length of the well-formed UTF-8 sequence at the start of `text` (at least one byte is
// there) and the character it encodes; 0 when the first byte starts no well-formed sequence.
// Overlong forms, surrogates and values above U+10FFFF are not well formed.
size_t decode(std::string_view text, char32_t& character) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    size_t length = 0;
    // ED narrows the second byte to at most 9F, so ED A0 80 (a surrogate) is refused. E0, F0 and
    // F4 narrow it likewise.
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    // The lead keeps 7 minus length payload bits. For E4 B8 AD that is 0xE4 & 0x0F = 4, then (4 <<
    // 6) | 0x38, then << 6 | 0x2D, which gives 0x4E2D.
    char32_t value = lead & (0xff >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if (i > 1 && (byte(i) & 0xc0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3f);
    }
    character = value;
    return length;
}

bool isHiddenFormatting(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string escapeForTerminal(std::string_view text, TerminalLines lines) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t character = 0;
        const size_t length = decode(text.substr(at), character);
        if (length == 0) {
            appendByteEscape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // Only values below 0x80 reach here, so the escape is the byte itself: ESC becomes \x1b.
        if (character < 0x20 || character == 0x7f) {
            if (lines == TerminalLines::Kept && (character == '\n' || character == '\t')) {
                out += static_cast<char>(character);
            } else {
                appendByteEscape(out, static_cast<unsigned char>(character));
            }
        } else if (isHiddenFormatting(character)) {
            appendCharacterEscape(out, character);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}
