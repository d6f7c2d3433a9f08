// The conversation database: the bytes are a database file, parsed and taken over by a fresh
// engine; then every conversation is played through, choosing responses in turn and continuing
// lines, for a bounded number of steps.
// (Only the engine is linked in, not the game's components.)
#include <memory>

#include "core/reflect.h"
#include "core/world.h"
#include "fuzz_world.h"
#include "packages/conversation/conversation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The engine's world: its clock and routines (line timers); no component types are needed.
    static cw::TypeRegistry types;
    static cw::World world{types};
    cw::fuzz::quiet_log();
    std::unique_ptr<cw::DialogueDatabase> db =
        cw::parse_dialogue_database(cw::fuzz::as_text(data, size), "assets/dialogue/fuzz.json");
    if (!db) return 0;
    cw::ConversationEngine engine(world);
    engine.add_database("dialogue/fuzz", std::move(db));
    const cw::DialogueDatabase& loaded = *engine.databases().front();
    for (const cw::Conversation& c : loaded.conversations) {
        if (!engine.start_conversation(c.title, nullptr, nullptr)) continue;
        for (int step = 0; step < 64; ++step) {
            cw::ConversationController* k = engine.current_controller();
            if (!k) break;
            const size_t offered = k->offered_responses().size();
            if (offered > 0) {
                k->set_current_response(step % static_cast<int>(offered));
                k->choose_current_response();
            } else {
                k->continue_line();
            }
        }
        engine.stop_all_conversations();
        engine.reset_database_keep_loaded();
    }
    return 0;
}
