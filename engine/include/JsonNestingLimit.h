// Reading JSON text with a limit on how deeply arrays and objects nest, in time proportional to
// the text. Header-only, so that every reader of JSON documents (the engine's state reader, the
// effect service's plug-in state) refuses deep nesting the same way.
//
//   nlohmann::json doc = qw::json::parseNestingAtMost(text, qw::json::kMaxNestingDepth);
//
// The value and every error are those of nlohmann::json::parse (exceptions on, no comments,
// nothing but white space after the value); a container that would open at depth `maxDepth`
// (the top level being depth 0) stops the reading with parse_error 101 "nesting deeper than
// <maxDepth> levels" at byte 0. The library copies, compares, prints and frees values
// recursively, so a value nested deep enough would exhaust the stack.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace qw::json {

// Real documents nest five levels; anything deeper than this is refused.
inline constexpr int kMaxNestingDepth = 256;

// The library's own value builder with a count of the containers open at each moment. (The
// library's per-value callback can also refuse depth, but it then rescans the enclosing
// container after every value it keeps, which makes a long object cost quadratic time.)
template <class BasicJson>
class NestingLimitedBuilder {
public:
    NestingLimitedBuilder(BasicJson& result, int maxDepth) : dom_(result, true), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(typename BasicJson::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(typename BasicJson::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(typename BasicJson::number_float_t value, const typename BasicJson::string_t& text) {
        return dom_.number_float(value, text);
    }
    bool string(typename BasicJson::string_t& value) { return dom_.string(value); }
    bool binary(typename BasicJson::binary_t& value) { return dom_.binary(value); }
    bool key(typename BasicJson::string_t& value) { return dom_.key(value); }
    bool start_object(std::size_t size) {
        open();
        return dom_.start_object(size);
    }
    bool end_object() {
        --open_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) {
        open();
        return dom_.start_array(size);
    }
    bool end_array() {
        --open_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return dom_.parse_error(position, token, error);
    }

private:
    void open() {
        if (open_ >= maxDepth_) {
            throw BasicJson::parse_error::create(
                101, 0, "nesting deeper than " + std::to_string(maxDepth_) + " levels", nullptr);
        }
        ++open_;
    }

    nlohmann::detail::json_sax_dom_parser<BasicJson> dom_;
    int maxDepth_;
    int open_ = 0;
};

namespace detail {

// Both forms below: `input` is one source or a pair of iterators, as sax_parse takes them.
template <class BasicJson, class... Input>
BasicJson parseLimited(int maxDepth, Input&&... input) {
    BasicJson result;
    NestingLimitedBuilder<BasicJson> builder(result, maxDepth);
    BasicJson::sax_parse(std::forward<Input>(input)..., &builder, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false);
    return result;
}

}  // namespace detail

// `input` is anything nlohmann::json::parse reads (a string, a view, a stream).
template <class BasicJson = nlohmann::json, class Input>
BasicJson parseNestingAtMost(Input&& input, int maxDepth) {
    return detail::parseLimited<BasicJson>(maxDepth, std::forward<Input>(input));
}

// The bytes from `first` to `last`.
template <class BasicJson = nlohmann::json, class Iterator>
BasicJson parseNestingAtMost(Iterator first, Iterator last, int maxDepth) {
    return detail::parseLimited<BasicJson>(maxDepth, first, last);
}

}  // namespace qw::json
