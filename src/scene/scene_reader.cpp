#include "scene/scene_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/json_load.h"
#include "core/parse_double.h"

namespace cw::detail {
namespace {

using nlohmann::json;

// A JSON reader for text that is most likely well formed. For a valid document it gives the same
// events, with the same values, as nlohmann::json::sax_parse; at anything else (a syntax error,
// bytes that are no UTF-8, a number past a double's range) it stops and returns false, and that
// parser, reading the file again, says what is wrong. It reads the text in place, with a stack of
// its own instead of recursion; `at` is where it has read to (after the "{" or "}" of the event).
template <class Handler>
class QuickJson {
public:
    QuickJson(std::string_view text, const char*& at, Handler& h)
        : p_(at), end_(text.data() + text.size()), h_(h) {
        p_ = text.data();
    }

    bool run() {
        // A byte order mark is skipped, as that parser does.
        if (end_ - p_ >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) p_ += 3;
        std::vector<char> open; // '{' or '[' of each open container
        for (;;) {
            // A value.
            skip_space();
            if (p_ == end_) return false;
            switch (*p_) {
            case '{':
                ++p_;
                if (!h_.start_object(static_cast<std::size_t>(-1))) return false;
                skip_space();
                if (p_ != end_ && *p_ == '}') {
                    ++p_;
                    if (!h_.end_object()) return false;
                    break;
                }
                open.push_back('{');
                if (!key()) return false;
                continue;
            case '[':
                ++p_;
                if (!h_.start_array(static_cast<std::size_t>(-1))) return false;
                skip_space();
                if (p_ != end_ && *p_ == ']') {
                    ++p_;
                    if (!h_.end_array()) return false;
                    break;
                }
                open.push_back('[');
                continue;
            case '"':
                if (!string(text_) || !h_.string(text_)) return false;
                break;
            case 't':
                if (!word("true") || !h_.boolean(true)) return false;
                break;
            case 'f':
                if (!word("false") || !h_.boolean(false)) return false;
                break;
            case 'n':
                if (!word("null") || !h_.null()) return false;
                break;
            default:
                if (!number()) return false;
                break;
            }
            // After a value: the next one, or the ends of containers.
            for (;;) {
                skip_space();
                if (open.empty()) return p_ == end_;
                if (p_ == end_) return false;
                const char c = *p_++;
                if (c == ',') {
                    if (open.back() == '{' && !key()) return false;
                    break;
                }
                if (c != (open.back() == '{' ? '}' : ']')) return false;
                open.pop_back();
                if (!(c == '}' ? h_.end_object() : h_.end_array())) return false;
            }
        }
    }

private:
    unsigned char byte(std::ptrdiff_t i) const { return static_cast<unsigned char>(p_[i]); }
    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }
    // A key and its colon.
    bool key() {
        skip_space();
        if (p_ == end_ || *p_ != '"' || !string(text_) || !h_.key(text_)) return false;
        skip_space();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Four hex digits after "\u"; -1 if they are not.
    long code_unit() {
        if (end_ - p_ < 4) return -1;
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hex(p_[i]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        p_ += 4;
        return v;
    }
    static void append_utf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // The length of the well-formed UTF-8 sequence at p_ (its first byte is 0x80 or above), 0 if
    // there is none: no overlong forms, no surrogates, nothing past U+10FFFF.
    std::size_t utf8_length() const {
        const std::ptrdiff_t left = end_ - p_;
        const unsigned char b = byte(0);
        auto in = [&](std::ptrdiff_t i, unsigned char lo, unsigned char hi) {
            return i < left && byte(i) >= lo && byte(i) <= hi;
        };
        if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
        if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (b >= 0xF1 && b <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        return 0;
    }
    // A string from its opening quote; p_ ends after the closing one.
    bool string(std::string& out) {
        out.clear();
        const char* run = ++p_; // bytes taken as they are, from here to p_
        for (;;) {
            if (p_ == end_) return false;
            const unsigned char c = byte(0);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c < 0x80 && c != '\\') {
                ++p_;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t n = utf8_length();
                if (!n) return false;
                p_ += n;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_++) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                long cp = code_unit();
                if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate takes the low one after it.
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    const long low = code_unit();
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, static_cast<unsigned long>(cp));
                break;
            }
            default: return false;
            }
            run = p_;
        }
    }
    // A number: a whole number without sign as unsigned, with "-" as signed, either as a double
    // when it does not fit (as that parser does), and the rest as a double.
    bool number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (!digit()) return false;
        if (*p_ == '0') ++p_;
        else
            while (digit()) ++p_;
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
            whole = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
            whole = false;
        }
        if (whole) {
            std::uint64_t v = 0;
            bool fits = true;
            for (const char* d = start + (negative ? 1 : 0); d != p_ && fits; ++d) {
                const auto n = static_cast<std::uint64_t>(*d - '0');
                fits = v <= (std::numeric_limits<std::uint64_t>::max() - n) / 10;
                v = v * 10 + n;
            }
            constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63; // of the smallest int64
            if (fits && !negative) return h_.number_unsigned(v);
            if (fits && v <= kMinMagnitude)
                return h_.number_integer(v == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                            : -static_cast<std::int64_t>(v));
        }
        double d = 0;
        const auto [end, error] = parse_double(std::string_view(start, static_cast<std::size_t>(p_ - start)), d);
        // Out of range (an overflow that parser reports, or an underflow it reads): left to it.
        if (error != std::errc() || end != p_ || !std::isfinite(d)) return false;
        return h_.number_float(d, no_text_);
    }

    const char*& p_;
    const char* end_;
    Handler& h_;
    std::string text_; // the string being read, reused
    std::string no_text_;
};

// What the container or value being read is.
enum class Kind : std::uint8_t {
    root,       // the document
    objects,    // a list of object entries: "objects" or an entry's "children"
    entry,      // an object entry
    vec3,       // an entry's position, rotation or scale
    components, // an entry's component list
    component,  // one component
    value,      // a JSON value being built: a component's field, the sky
};

// What the value after a key is for.
enum class Want : std::uint8_t {
    none, objects, sky,                                                         // the document's keys
    name, tag, active, persist, position, rotation, scale, components, children, // an entry's
    type, field,                                                                // a component's
};

struct Frame {
    Kind kind;
    Want vec3 = Want::none; // for a vec3: which one
    std::uint32_t count = 0; // elements read (a list, a vec3)
};

// A key against a known name (inlined: the name's length is known).
inline bool is(std::string_view key, std::string_view name) {
    return key.size() == name.size() && std::memcmp(key.data(), name.data(), name.size()) == 0;
}

// An entry's keys as bits, to refuse one twice.
constexpr std::uint32_t bit(Want w) { return 1u << static_cast<unsigned>(w); }

class SceneStream {
public:
    SceneStream(std::string_view text, SceneDesc& scene, DescribeEntry describe)
        : text_(text), scene_(scene), describe_(describe), reached_(text.data()) {}

    bool run() {
        QuickJson<SceneStream> reader(text_, reached_, *this);
        return reader.run() && !aborted_ && frames_.empty() && started_;
    }

    // The reader's events.
    bool null() { return scalar(nullptr); }
    bool boolean(bool v) { return scalar(v); }
    bool number_integer(json::number_integer_t v) { return scalar(v); }
    bool number_unsigned(json::number_unsigned_t v) { return scalar(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return scalar(v); }
    bool string(json::string_t& v) { return scalar(std::move(v)); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(true); }
    bool end_array() { return close(false); }
    bool key(json::string_t& k);

private:
    // An entry being read. What the scene had when it began, for an entry handed on at its end.
    struct Entry {
        ObjectDesc desc;
        size_t start = 0; // offset of its "{"
        size_t depth = 0; // nesting depth of its object
        size_t index = 0; // in its list
        std::uint32_t seen = 0;
        bool handed_on = false; // skipped to its end, then described from its text
        size_t errors = 0, errors_not_kept = 0, entries_seen = 0, object_count = 0;
        bool scene_over = false;
    };

    bool abort() {
        aborted_ = true;
        return false;
    }
    Frame& top() { return frames_.back(); }
    bool skipping() const { return !entries_.empty() && entries_.back().handed_on; }
    size_t offset() const { return static_cast<size_t>(reached_ - text_.data()); }
    const std::string& parent_path() const {
        static const std::string none;
        return entries_.size() < 2 ? none : entries_[entries_.size() - 2].desc.path;
    }
    std::vector<ObjectDesc>& parent_list() {
        return entries_.size() < 2 ? scene_.roots : entries_[entries_.size() - 2].desc.children;
    }

    // The innermost entry is handed on: what was read of it is dropped and the rest skipped.
    bool hand_on() {
        while (top().kind != Kind::entry) frames_.pop_back();
        open_values_.clear();
        entries_.back().handed_on = true;
        return true;
    }
    // Its end is read: the scene as it was before the entry, then the entry from its text.
    bool describe_handed_on();

    void begin_entry(size_t index);
    bool end_entry();

    template <class V>
    bool scalar(V&& v);
    bool open(bool object);
    bool close(bool object);

    // Building a value in place: the open arrays and objects, and the value of the last key.
    void begin_value(json* target, bool object) {
        *target = json(object ? json::value_t::object : json::value_t::array);
        open_values_.push_back(target);
        frames_.push_back({Kind::value});
    }
    template <class V>
    json* place(V&& v) {
        json& at = *open_values_.back();
        if (at.is_array()) {
            at.emplace_back(std::forward<V>(v));
            return &at.back();
        }
        *value_slot_ = json(std::forward<V>(v));
        return value_slot_;
    }

    std::string_view text_;
    SceneDesc& scene_;
    DescribeEntry describe_;
    const char* reached_;
    std::vector<Frame> frames_;
    std::vector<Entry> entries_;
    std::vector<json*> open_values_;
    json* value_slot_ = nullptr;
    Want want_ = Want::none;
    std::uint32_t root_seen_ = 0;
    size_t depth_ = 0;
    bool started_ = false;
    bool aborted_ = false;
};

void SceneStream::begin_entry(size_t index) {
    entries_.emplace_back();
    Entry& e = entries_.back();
    e.start = offset() - 1;
    e.depth = depth_;
    e.index = index;
    e.errors = scene_.errors.size();
    e.errors_not_kept = scene_.errors_not_kept;
    e.entries_seen = scene_.entries_seen;
    e.object_count = scene_.object_count;
    e.scene_over = scene_.scene_over;
    frames_.push_back({Kind::entry});
    // Past the scene's budget the document path says so once and skips the rest.
    if (++scene_.entries_seen > kMaxSceneObjects) hand_on();
}

bool SceneStream::end_entry() {
    Entry& e = entries_.back();
    if (!(e.seen & bit(Want::name))) {
        hand_on();
        return describe_handed_on();
    }
    ++scene_.object_count;
    std::vector<ObjectDesc>& out = parent_list();
    out.push_back(std::move(e.desc));
    entries_.pop_back();
    frames_.pop_back();
    return true;
}

bool SceneStream::describe_handed_on() {
    Entry& e = entries_.back();
    const size_t end = offset();
    if (text_[e.start] != '{' || end == 0 || text_[end - 1] != '}') return abort();
    scene_.errors.resize(e.errors);
    scene_.errors_not_kept = e.errors_not_kept;
    scene_.entries_seen = e.entries_seen;
    scene_.object_count = e.object_count;
    scene_.scene_over = e.scene_over;
    const std::string_view entry_text = text_.substr(e.start, end - e.start);
    const size_t index = e.index;
    // What was read of the entry goes; its parent's path and list stay.
    frames_.pop_back();
    entries_.pop_back();
    static const std::string no_parent;
    const std::string& parent = entries_.empty() ? no_parent : entries_.back().desc.path;
    std::vector<ObjectDesc>& out = entries_.empty() ? scene_.roots : entries_.back().desc.children;
    return describe_(entry_text, parent, index, scene_, out) || abort();
}

template <class V>
bool SceneStream::scalar(V&& v) {
    using T = std::decay_t<V>;
    constexpr bool is_string = std::is_same_v<T, std::string>;
    constexpr bool is_bool = std::is_same_v<T, bool>;
    constexpr bool is_number = std::is_arithmetic_v<T> && !is_bool;
    if (frames_.empty()) return abort(); // a document that is no object
    if (skipping()) return true;
    Frame& f = top();
    const Want want = std::exchange(want_, Want::none);
    switch (f.kind) {
    case Kind::root:
        if (want != Want::sky) return abort();
        scene_.sky = json(std::forward<V>(v));
        return true;
    case Kind::objects:
        // An element that is no object: the document path tells of it.
        return entries_.empty() ? abort() : hand_on();
    case Kind::entry: {
        ObjectDesc& d = entries_.back().desc;
        if constexpr (is_string) {
            if (want == Want::name) {
                d.name = std::move(v);
                d.path = parent_path() + "/" + d.name;
                return true;
            }
            if (want == Want::tag) return d.tag = std::move(v), true;
        } else if constexpr (is_bool) {
            if (want == Want::active) return d.active = v, true;
            if (want == Want::persist) return d.persist = v, true;
        }
        return hand_on();
    }
    case Kind::vec3:
        if constexpr (is_number) {
            if (f.count < 3) {
                ObjectDesc& d = entries_.back().desc;
                glm::vec3& out = f.vec3 == Want::position ? d.position : f.vec3 == Want::rotation ? d.rotation : d.scale;
                out[static_cast<int>(f.count++)] = static_cast<float>(v);
                return true;
            }
        }
        return hand_on();
    case Kind::components:
        return hand_on();
    case Kind::component: {
        ComponentDesc& c = entries_.back().desc.components.back();
        if (want == Want::field) return *value_slot_ = json(std::forward<V>(v)), true;
        if constexpr (is_string) {
            c.type = std::move(v);
            return true;
        }
        return hand_on();
    }
    case Kind::value:
        place(std::forward<V>(v));
        return true;
    }
    return abort();
}

bool SceneStream::open(bool object) {
    if (++depth_ > kMaxJsonNesting) return abort();
    if (frames_.empty()) {
        if (!object || started_) return abort();
        started_ = true;
        frames_.push_back({Kind::root});
        return true;
    }
    if (skipping()) return true;
    Frame& f = top();
    const Want want = std::exchange(want_, Want::none);
    switch (f.kind) {
    case Kind::root:
        if (want == Want::sky) return begin_value(&scene_.sky.emplace(), object), true;
        if (object) return abort();
        frames_.push_back({Kind::objects});
        return true;
    case Kind::objects:
        if (!object) return entries_.empty() ? abort() : hand_on();
        begin_entry(f.count++);
        return true;
    case Kind::entry:
        if (object) return hand_on();
        if (want == Want::position || want == Want::rotation || want == Want::scale)
            frames_.push_back({Kind::vec3, want});
        else if (want == Want::components)
            frames_.push_back({Kind::components});
        else if (want == Want::children)
            frames_.push_back({Kind::objects});
        else
            return hand_on();
        return true;
    case Kind::vec3:
        return hand_on();
    case Kind::components:
        if (!object) return hand_on();
        entries_.back().desc.components.emplace_back().fields = json::object();
        frames_.push_back({Kind::component});
        return true;
    case Kind::component:
        if (want != Want::field) return hand_on();
        begin_value(value_slot_, object);
        return true;
    case Kind::value:
        open_values_.push_back(place(object ? json::value_t::object : json::value_t::array));
        return true;
    }
    return abort();
}

bool SceneStream::close(bool object) {
    bool ok = true;
    if (skipping()) {
        if (object && depth_ == entries_.back().depth) ok = describe_handed_on();
    } else {
        switch (top().kind) {
        case Kind::root:
        case Kind::objects:
        case Kind::components:
            frames_.pop_back();
            break;
        case Kind::entry:
            ok = end_entry();
            break;
        case Kind::vec3:
            if (top().count == 3) frames_.pop_back();
            else hand_on();
            break;
        case Kind::component:
            if (entries_.back().seen & bit(Want::type)) {
                entries_.back().seen &= ~bit(Want::type);
                frames_.pop_back();
            } else {
                hand_on();
            }
            break;
        case Kind::value:
            open_values_.pop_back();
            if (open_values_.empty()) frames_.pop_back();
            break;
        }
    }
    --depth_;
    return ok;
}

bool SceneStream::key(json::string_t& k) {
    if (skipping()) return true;
    Frame& f = top();
    switch (f.kind) {
    case Kind::root: {
        const Want w = is(k, "objects") ? Want::objects : is(k, "sky") ? Want::sky : Want::none;
        if (w == Want::none || (root_seen_ & bit(w))) return abort();
        root_seen_ |= bit(w);
        want_ = w;
        return true;
    }
    case Kind::entry: {
        Entry& e = entries_.back();
        const Want w = is(k, "name")         ? Want::name
                       : is(k, "tag")        ? Want::tag
                       : is(k, "position")   ? Want::position
                       : is(k, "rotation")   ? Want::rotation
                       : is(k, "scale")      ? Want::scale
                       : is(k, "components") ? Want::components
                       : is(k, "children")   ? Want::children
                       : is(k, "active")     ? Want::active
                       : is(k, "persist")    ? Want::persist
                                             : Want::none;
        // A template or an unknown key: the document path lays out or reports it.
        if (w == Want::none) return hand_on();
        if (e.seen & bit(w)) return abort();
        e.seen |= bit(w);
        // Children's paths need the entry's name.
        if (w == Want::children && !(e.seen & bit(Want::name))) return hand_on();
        want_ = w;
        return true;
    }
    case Kind::component: {
        Entry& e = entries_.back();
        if (is(k, "type")) {
            if (e.seen & bit(Want::type)) return abort();
            e.seen |= bit(Want::type);
            want_ = Want::type;
            return true;
        }
        auto& fields = e.desc.components.back().fields.get_ref<json::object_t&>();
        auto [at, added] = fields.try_emplace(std::move(k));
        if (!added) return abort();
        value_slot_ = &at->second;
        want_ = Want::field;
        return true;
    }
    case Kind::value: {
        auto& fields = open_values_.back()->get_ref<json::object_t&>();
        auto [at, added] = fields.try_emplace(std::move(k));
        if (!added) return abort();
        value_slot_ = &at->second;
        return true;
    }
    default:
        return abort();
    }
}

// As JSON, bytes that are no UTF-8 replaced rather than thrown at.
std::string as_text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void object_text(const ObjectDesc& o, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    auto vec = [](const glm::vec3& v) { return json::array({v.x, v.y, v.z}).dump(); };
    out += indent + as_text(o.name) + " " + as_text(o.path) + " tag " + as_text(o.tag) +
           (o.active ? " active" : " inactive") + (o.persist ? " persist" : "") + " " + vec(o.position) + " " +
           vec(o.rotation) + " " + vec(o.scale) + "\n";
    for (const ComponentDesc& c : o.components) out += indent + "  + " + as_text(c.type) + " " + as_text(c.fields) + "\n";
    for (const ObjectDesc& child : o.children) object_text(child, depth + 1, out);
}

} // namespace

std::string scene_desc_text(const SceneDesc& scene) {
    std::string out = "file " + as_text(scene.file) + (scene.readable ? " readable" : " unreadable") +
                      ", objects " + std::to_string(scene.object_count) + ", entries " +
                      std::to_string(scene.entries_seen) + ", errors not kept " +
                      std::to_string(scene.errors_not_kept) + "\n";
    if (scene.sky) out += "sky " + as_text(*scene.sky) + "\n";
    for (const std::string& e : scene.errors) out += "error " + e + "\n";
    for (const ObjectDesc& o : scene.roots) object_text(o, 0, out);
    return out;
}

bool read_scene_stream(std::string_view text, SceneDesc& scene, DescribeEntry describe_entry) {
    SceneStream stream(text, scene, describe_entry);
    return stream.run();
}

} // namespace cw::detail
