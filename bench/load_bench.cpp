// Loading data files that can grow large: the input-actions file and a conversation database.
// Both are built in memory at three sizes, so the growth from one size to the next shows.
// Figures and how to run them: docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/log.h"
#include "engine/input/input_actions.h"
#include "packages/conversation/conversation.h"

namespace cw {
namespace {

// Why a bench file did not load as built (a file beyond its size limit, say).
std::string not_as_built(const char* what, const LogCapture& log) {
    std::string s = std::string("the bench ") + what + " did not load as built";
    if (!log.lines().empty()) s += ": " + log.lines().front().text;
    return s;
}

// N actions in the format of assets/input/actions.json, written compactly so that the largest
// size stays under the file size limit: buttons with a keyboard binding, every tenth action a
// value with a stick and a 2DVector composite.
std::string make_actions_text(std::int64_t n) {
    std::string text = "{\"actions\":[\n";
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string name = "A" + std::to_string(i);
        if (i) text += ",\n";
        if (i % 10 != 9)
            text += "{\"name\":\"" + name + "\",\"type\":\"button\",\"bindings\":[\"<Keyboard>/space\"]}";
        else
            text += "{\"name\":\"" + name + "\",\"type\":\"value\",\"bindings\":[\"<Gamepad>/leftStick\"," +
                    "{\"composite\":\"2DVector\",\"up\":\"<Keyboard>/w\",\"down\":\"<Keyboard>/s\"}]}";
    }
    return text + "\n]}\n";
}

void InputActionsLoad(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string text = make_actions_text(n);
    {
        // The file must load cleanly, or the figure means nothing.
        LogCapture log;
        InputActions actions;
        const bool ok = actions.load_text(text, "bench-actions.json");
        InputAction* last = actions.find("A" + std::to_string(n - 1));
        if (!ok || !log.lines().empty() || actions.all().size() != static_cast<size_t>(n) || !last ||
            last->bindings().size() != (n % 10 == 0 ? 3u : 1u)) {
            state.SkipWithError(not_as_built("actions", log).c_str());
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto actions = std::make_unique<InputActions>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(actions->load_text(text, "bench-actions.json"));
        state.PauseTiming();
        actions.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(InputActionsLoad)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One conversation of N entries, written compactly so that the largest size stays under the file
// size limit: lines that offer two responses, each response leading on to the next line; every
// line counts a visit, every fourth response has a condition.
std::string make_database_text(std::int64_t n) {
    std::string text = R"({"type":"DialogueDatabase","actors":[{"name":"P"},{"name":"S","player":true}],)"
                       R"("variables":[{"name":"B","value":0},{"name":"V","value":0}],)"
                       R"("conversations":[{"title":"Lang","speaker":"P","entries":[)"
                       "\n";
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t id = i + 1;
        if (i) text += ",\n";
        text += "{\"id\":" + std::to_string(id);
        if (i % 3 == 0) {
            // A line: its two responses follow it.
            text += R"(,"text":"Z","assignments":{"variable":"V","add":1},"links":[)";
            if (id + 1 <= n) text += std::to_string(id + 1);
            if (id + 2 <= n) text += "," + std::to_string(id + 2);
        } else {
            // A response: on to the next line.
            text += R"(,"response":true,"text":"A",)";
            if (i % 4 == 1) text += R"("conditions":{"variable":"B","op":">=","value":0},)";
            text += R"("links":[)";
            const std::int64_t next = id + (i % 3 == 1 ? 2 : 1);
            if (next <= n) text += std::to_string(next);
        }
        text += "]}";
    }
    return text + "\n]}]}\n";
}

void DialogueDatabaseLoad(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string text = make_database_text(n);
    {
        LogCapture log;
        auto db = parse_dialogue_database(text, "bench-dialogue.json");
        if (!db || !log.lines().empty() || db->conversations.size() != 1 ||
            db->conversations[0].entries.size() != static_cast<size_t>(n) ||
            db->conversations[0].entries[0].links.size() != 2 || db->conversations[0].entries[1].links.size() != 1 ||
            db->conversations[0].entries[1].links[0] != 3) {
            state.SkipWithError(not_as_built("database", log).c_str());
            return;
        }
    }
    for (auto _ : state) {
        auto db = parse_dialogue_database(text, "bench-dialogue.json");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(DialogueDatabaseLoad)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cw
