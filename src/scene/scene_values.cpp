/*
 * Reports scene values that cannot be used, and adds to int counts without letting them overflow,
 * a refused step going out as the same kind of error line.
 */
#include "scene/scene_values.h"

#include <limits>
#include <string>

#include "core/component.h"
#include "core/game_object.h"
#include "core/log.h"

namespace cw {

void report_scene_value(const Component& c, std::string_view field, std::string_view what) {
    log::error(c.game_object().path() + ": " + c.type_name() + "." + std::string(field) + " " + std::string(what));
}

bool add_to_count(const Component& c, std::string_view field, int& value, long long step, bool& reported) {
    // Summed as long long, so 2147483647 plus 1 gives 2147483648 and fails the range test instead
    // of overflowing int.
    const long long sum = static_cast<long long>(value) + step;
    if (sum >= std::numeric_limits<int>::min() && sum <= std::numeric_limits<int>::max()) {
        value = static_cast<int>(sum);
        return true;
    }
    if (!reported)
        report_scene_value(c, field,
                           "is " + std::to_string(value) + "; adding " + std::to_string(step) +
                               " leaves the range of whole numbers, so it stays at " + std::to_string(value));
    // Not cleared here, even after a later step fits.
    reported = true;
    return false;
}

} // namespace cw
