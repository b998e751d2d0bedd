/*
 * Parses string-table text into a key/value map. parseStringTable drives one Reader over the text,
 * asking in turn for blanks, a quoted key, '=', a quoted value and ';', and stores the pair. The
 * first step that fails ends the loop. Reader keeps only its position and the first error, so
 * pairs stored earlier survive and the error names the byte where reading stopped.
 */
#include "StringTable.h"

#include <cstdint>
#include <optional>

namespace qw::foundation {

namespace {

// Encodes one code point as one to four UTF-8 bytes: 0xE9 gives C3 A9, 0x4E2D gives E4 B8 AD, and
// 0x1F600 gives F0 9F 98 80. Surrogates never arrive here, because quoted() replaces lone ones
// first.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A cursor over the text. Each reading method moves pos_ past what it accepts, and on failure
// records a message through fail().
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {
        // A byte-order mark at the start is no part of the first key.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    // Skips blanks and comments; false (with `error_`) on an unterminated block comment.
    bool skipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                const size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                const size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return fail("unterminated comment");
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool atEnd() const { return pos_ >= text_.size(); }

    bool expect(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return fail(std::string("expected '") + c + "'");
    }

    // Raw bytes, line feeds included, are copied as they are. A backslash as the last byte leaves
    // the loop and is reported as an unterminated string.
    std::optional<std::string> quoted() {
        if (!expect('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'u':
                case 'U': {
                    auto unit = hex4();
                    if (!unit) return std::nullopt;
                    uint32_t code = *unit;
                    if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2).size() == 2 &&
                        text_[pos_] == '\\' && (text_[pos_ + 1] == 'u' || text_[pos_ + 1] == 'U')) {
                        const size_t save = pos_;
                        pos_ += 2;
                        auto low = hex4();
                        if (low && *low >= 0xDC00 && *low < 0xE000) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                        } else {
                            // No earlier step has failed at this point, so clearing drops only
                            // this attempt's message. The second escape is then read again on its
                            // own.
                            error_.clear();
                            pos_ = save;
                        }
                    }
                    // A lone surrogate has no character of its own.
                    if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
                    appendUtf8(out, code);
                    break;
                }
                default: out += e; break;  // \" \\ \' and any other character stand for themselves
            }
        }
        fail("unterminated string");
        return std::nullopt;
    }

    const std::string& error() const { return error_; }

private:
    // Moves past the four digits only when all four are hex, so a failed read leaves pos_ where it
    // was.
    std::optional<uint32_t> hex4() {
        if (text_.size() - pos_ < 4) {
            fail("short \\u escape");
            return std::nullopt;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_ + i];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<uint32_t>(c - 'A' + 10);
            else {
                fail("bad \\u escape");
                return std::nullopt;
            }
        }
        pos_ += 4;
        return value;
    }

    // Keeps only the first failure, with its byte offset, and returns false so a caller can write
    // return fail(...).
    bool fail(std::string what) {
        if (error_.empty()) error_ = std::move(what) + " at byte " + std::to_string(pos_);
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// A key seen twice keeps its last value. On a fault the pair being read is dropped and the stored
// entries remain.
StringTableParse parseStringTable(std::string_view text) {
    StringTableParse result;
    Reader reader(text);
    while (reader.skipSpace() && !reader.atEnd()) {
        auto key = reader.quoted();
        if (!key || !reader.skipSpace() || !reader.expect('=') || !reader.skipSpace()) break;
        auto value = reader.quoted();
        if (!value || !reader.skipSpace() || !reader.expect(';')) break;
        result.entries.insert_or_assign(std::move(*key), std::move(*value));
    }
    result.error = reader.error();
    return result;
}

}  // namespace qw::foundation
