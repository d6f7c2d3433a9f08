#include "core/json_load.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

using nlohmann::json;
constexpr std::size_t kMiB = 1024 * 1024;

struct KindInfo {
    const char* name; // "a scene file may have at most ..."
    std::size_t limit;
};

// Authored files are far below these (the largest scene is under 1 MiB). A document costs up to
// about 35 times its size in memory (a list of empty objects), so a scene at its limit stays
// under 600 MB instead of the gigabytes a runaway file cost before anything looked at it.
KindInfo info(JsonKind kind) {
    switch (kind) {
    case JsonKind::scene: return {"a scene file", 16 * kMiB};
    case JsonKind::scene_list: return {"the build order", 1 * kMiB};
    case JsonKind::template_file: return {"a template", 4 * kMiB};
    case JsonKind::data_asset: return {"a data asset", 4 * kMiB};
    case JsonKind::dialogue_database: return {"a dialogue database", 8 * kMiB};
    case JsonKind::input_actions: return {"the input actions file", 4 * kMiB};
    case JsonKind::settings: return {"the settings file", 1 * kMiB};
    }
    return {"a file", 1 * kMiB};
}

std::string too_large(std::size_t size, JsonKind kind) {
    const KindInfo k = info(kind);
    return "is " + std::to_string(size) + " bytes; " + k.name + " may have at most " + std::to_string(k.limit / kMiB) +
           " MiB";
}

// The parser reads through this iterator, so that the offset it has reached is known when the
// builder stops it (the parser itself tells positions only for syntax errors).
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        *reached_ = ++at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& o) const { return at_ == o.at_; }

private:
    const char* at_ = nullptr;
    const char** reached_ = nullptr;
};

// Builds the document from the parser's events, refusing nesting past the limit as it is opened
// and a key that the object being read already has.
class Builder {
public:
    Builder(std::string& fault, std::size_t& fault_at, const char* const& reached, const char* begin)
        : fault_(fault), fault_at_(fault_at), reached_(reached), begin_(begin) {}

    json root;

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(json::number_integer_t v) { return put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return put(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
    bool string(json::string_t& v) { return put(std::move(v)); }
    bool binary(json::binary_t&) { return false; } // JSON text has no binary values
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        json& object = *open_.back();
        if (object.contains(k))
            return stop("the key \"" + json_excerpt(k) + "\" appears twice in one object");
        slot_ = &object[std::move(k)];
        return true;
    }
    bool parse_error(std::size_t position, const std::string& last_token, const json::exception& e) {
        syntax_at = position;
        syntax_token = last_token;
        syntax_what = e.what();
        syntax_id = e.id;
        return false;
    }

    std::size_t syntax_at = 0;
    std::string syntax_token, syntax_what;
    int syntax_id = 0;

private:
    template <class V>
    json* place(V&& v) {
        if (open_.empty()) {
            root = json(std::forward<V>(v));
            return &root;
        }
        json& top = *open_.back();
        if (top.is_array()) {
            top.emplace_back(std::forward<V>(v));
            return &top.back();
        }
        *slot_ = json(std::forward<V>(v));
        return slot_;
    }
    template <class V>
    bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(json::value_t t) {
        if (open_.size() + 1 > kMaxJsonNesting)
            return stop("arrays and objects nest deeper than " + std::to_string(kMaxJsonNesting) + " levels");
        open_.push_back(place(t));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    bool stop(std::string why) {
        fault_ = std::move(why);
        fault_at_ = static_cast<std::size_t>(reached_ - begin_);
        return false;
    }

    std::string& fault_;
    std::size_t& fault_at_;
    const char* const& reached_;
    const char* begin_;
    std::vector<json*> open_; // the arrays and objects being read, outermost first
    json* slot_ = nullptr;    // the value of the key just read
};

// "at byte N" for settings, "at line L, column C" for the rest; `offset` counts the bytes read.
std::string position(std::string_view text, std::size_t offset, JsonKind kind) {
    if (kind == JsonKind::settings) return "at byte " + std::to_string(offset);
    offset = std::min(offset, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line, line_start = i + 1;
    return "at line " + std::to_string(line) + ", column " + std::to_string(offset - line_start);
}

// The parser's own message, without its exception tag and with the text it quotes cut short.
std::string parser_message(const Builder& b) {
    std::string what = b.syntax_what;
    if (what.starts_with("[json.exception.")) {
        const std::size_t end = what.find("] ");
        if (end != std::string::npos) what.erase(0, end + 2);
    }
    if (!b.syntax_token.empty()) {
        const std::string quoted = "'" + b.syntax_token + "'";
        const std::size_t at = what.rfind(quoted);
        if (at != std::string::npos) what.replace(at, quoted.size(), "'" + json_excerpt(b.syntax_token) + "'");
    }
    return what;
}

bool is_out_of_range(int id) { return id >= 400 && id < 500; }

} // namespace

std::size_t json_size_limit(JsonKind kind) { return info(kind).limit; }

std::string json_excerpt(std::string_view text, std::size_t max) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && i < max) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A whole UTF-8 sequence is kept as it is.
        std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n > 1) {
            if (i + n > text.size()) n = 0;
            for (std::size_t k = 1; n && k < n; ++k)
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 0;
            if (n && i + n > max) break;
        }
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    if (i < text.size()) out += "...";
    return out;
}

bool read_json_bytes(const std::filesystem::path& file, JsonKind kind, std::string& text, std::string& error,
                     bool* missing) {
    if (missing) *missing = false;
    // Opened without blocking, so that a pipe in the file's place is refused instead of waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && missing) *missing = true;
        error = err == ENOENT ? "cannot be read: no such file" : std::string("cannot be read: ") + std::strerror(err);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return error = std::string("cannot be read: ") + std::strerror(errno), false;
    if (S_ISDIR(st.st_mode)) return error = "is a folder, not a file", false;
    if (!S_ISREG(st.st_mode)) return error = "is not a regular file (a pipe, socket or device)", false;
    const std::size_t limit = json_size_limit(kind);
    if (static_cast<std::size_t>(st.st_size) > limit) return error = too_large(static_cast<std::size_t>(st.st_size), kind), false;
    // Read to the end: a file that grows past the limit while it is read is refused as well.
    text.clear();
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > limit) return error = too_large(text.size(), kind), false;
            text.resize(std::min(text.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error = std::string("cannot be read: ") + std::strerror(errno), false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (got > limit) return error = too_large(got, kind), false;
    return true;
}

JsonDocument parse_json(std::string_view text, JsonKind kind) {
    JsonDocument doc;
    if (text.size() > json_size_limit(kind)) {
        doc.error = too_large(text.size(), kind);
        return doc;
    }
    std::string fault;
    std::size_t fault_at = 0;
    const char* reached = text.data();
    Builder builder(fault, fault_at, reached, text.data());
    const bool read = json::sax_parse(CountingIterator(text.data(), &reached),
                                      CountingIterator(text.data() + text.size(), &reached), &builder);
    if (read) {
        doc.value = std::move(builder.root);
        return doc;
    }
    if (!fault.empty()) {
        doc.error = fault + " (" + position(text, fault_at, kind) + ")";
    } else if (is_out_of_range(builder.syntax_id)) {
        doc.error = "a number too large to read (" + position(text, builder.syntax_at, kind) + ")";
        if (kind != JsonKind::settings) doc.error += ": '" + json_excerpt(builder.syntax_token) + "'";
    } else if (kind == JsonKind::settings) {
        // The parser's message quotes the text it read, which may be the access code.
        doc.error = "syntax error " + position(text, builder.syntax_at, kind);
    } else {
        doc.error = "syntax error: " + parser_message(builder);
    }
    return doc;
}

JsonDocument read_json_file(const std::filesystem::path& file, JsonKind kind) {
    JsonDocument doc;
    std::string text;
    if (!read_json_bytes(file, kind, text, doc.error, &doc.missing)) return doc;
    return parse_json(text, kind);
}

} // namespace cw
