// libFuzzer target: any bytes as VNTRL.CFG. Parsing must refuse or accept without
// reading past the record, and applying an accepted record must leave sane settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/records.h"
#include "core/timerfile.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ConfigRecord loaded;
    const ConfigStatus status = parse_config_bytes(bytes, loaded);
    if (size == 0) check(status == ConfigStatus::defaults);
    else if (size < configSize) check(status == ConfigStatus::readError);
    if (status != ConfigStatus::ok) return 0;
    check(loaded.get(cfg::version) / 100 == 2);
    config = loaded;
    apply_config();
    check(event_description_width >= 0 && event_description_width <= 25);
    check(event_location_width >= 0 && event_location_width <= 25);
    check(active_view == 'u' || active_view == 'e');
    const std::string stem = current_file_stem();
    check(stem.empty() || valid_timer_stem(stem));
    return 0;
}
