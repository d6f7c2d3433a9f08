// Where a value sits in a JSON file, for the readers' error lines: keys join with a dot, list
// indices stand in brackets.
//
//   JsonPath path;
//   auto s = path.at("actions");   // pushed here, popped when `s` ends
//   auto i = path.at(2);
//   path.push("bindings");
//   path.str();                     // actions[2].bindings
//   path.line("a.json", "missing"); // a.json, field "actions[2].bindings": missing
//   JsonPath::of("scenes", 3).line("build.json", "expected a scene name");
//
// A key that itself begins with "[" is written without a dot, as an index is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class JsonPath {
public:
    JsonPath() = default;
    // A path of these keys and indices: JsonPath::of("scenes", 3) reads "scenes[3]".
    template <class... Parts>
    static JsonPath of(const Parts&... parts) {
        JsonPath p;
        (p.push(parts), ...);
        return p;
    }

    void push(std::string_view key);
    void push(std::size_t index);
    void pop();
    void clear();
    bool empty() const { return ends_.empty(); }

    // "a.b[2].c"
    const std::string& str() const { return text_; }
    // field "a.b[2].c"
    std::string field() const;
    // WHERE, field "a.b[2].c": MESSAGE (where: the file, and the object in it if there is one)
    std::string line(std::string_view where, std::string_view message) const;

    // Pops what it pushed when it ends.
    class Scope {
    public:
        explicit Scope(JsonPath& path) : path_(path) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { path_.pop(); }

    private:
        JsonPath& path_;
    };
    [[nodiscard]] Scope at(std::string_view key) {
        push(key);
        return Scope(*this);
    }
    [[nodiscard]] Scope at(std::size_t index) {
        push(index);
        return Scope(*this);
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_; // the length of text_ before each part
};

} // namespace cw
