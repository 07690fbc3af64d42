// Both loaders read files anybody can write: whatever the bytes, they must end in a
// consistent state without touching memory they do not own. (tests/fuzz runs the same
// loaders under libFuzzer on demand; this is the deterministic share of it.)
#include <random>
#include <string>

#include "core/timerfile.h"
#include "core_fixture.h"

namespace {
using namespace coretest;

class Garbage : public CoreTest {};

// Mostly well-formed kinds with random contents, so the loader goes deep, plus plain noise.
std::string random_timer_bytes(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 99);
    std::uniform_int_distribution<int> records(0, 600);
    std::string s;
    const int n = pick(rng) < 50 ? records(rng) % 40 : records(rng);
    const bool noisy = pick(rng) < 20;
    for (int i = 0; i < n; ++i) {
        std::string r(65, ' ');
        for (char& c : r) c = char(byte(rng));
        const int k = pick(rng);
        if (!noisy) r[0] = k < 50 ? 'u' : 'e';
        if (k % 3 == 0) {
            r[61] = '2';
            r[62] = '0';
        }
        s += r;
    }
    return s;
}

void expect_consistent_tables() {
    ASSERT_GE(unit_cursor.count, 0);
    ASSERT_LE(unit_cursor.count, maxRows);
    ASSERT_GE(event_cursor.count, 0);
    ASSERT_LE(event_cursor.count, maxRows);
    for (int i = 0; i < unit_cursor.count; ++i) {
        ASSERT_EQ(unit_table[i][0], 'u');
        ASSERT_NE(unit_table[i][61], ' ');
    }
    for (int i = 0; i < event_cursor.count; ++i) {
        ASSERT_EQ(event_table[i][0], 'e');
        ASSERT_EQ(field(event_table[i], eventf::tag), "20");
        ASSERT_GE(event_unit_link[i], -1);
        ASSERT_LT(event_unit_link[i], unit_cursor.count);
    }
}

TEST_F(Garbage, TimerFileLoaderSurvivesAnyBytes) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = random_timer_bytes(rng);
        SCOPED_TRACE(round);
        const TimerLoad result = load_timer_records(bytes);
        expect_consistent_tables();
        if (result == TimerLoad::loaded || result == TimerLoad::converted) {
            // What loaded saves and reloads to the very same bytes.
            const std::string saved = timer_file_bytes();
            ASSERT_EQ(load_timer_records(saved), TimerLoad::loaded);
            ASSERT_EQ(timer_file_bytes(), saved);
        }
    }
    // And through the file, with a trailing fragment, once.
    write_bytes(dir.file("VNTRL.TIM"), random_timer_bytes(rng) + "fragment");
    load_timer_file("VNTRL");
    expect_consistent_tables();
}

TEST_F(Garbage, ConfigLoaderSurvivesAnyBytes) {
    std::mt19937 rng(4321);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 400);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(std::size_t(length(rng)), '\0');
        for (char& c : bytes) c = char(byte(rng));
        if (round % 2 == 0 && bytes.size() >= 2) {
            bytes[0] = char(200 + round % 100);  // a version that is accepted
            bytes[1] = 0;
        }
        SCOPED_TRACE(round);
        ConfigRecord loaded;
        const ConfigStatus s = parse_config_bytes(bytes, loaded);
        if (bytes.empty()) ASSERT_EQ(s, ConfigStatus::defaults);
        else if (bytes.size() < 295) ASSERT_EQ(s, ConfigStatus::readError);
        else if (s == ConfigStatus::ok) {
            config = loaded;
            apply_config();
            ASSERT_GE(event_description_width, 0);
            ASSERT_LE(event_description_width, 25);
            ASSERT_GE(event_location_width, 0);
            ASSERT_LE(event_location_width, 25);
            ASSERT_TRUE(active_view == 'u' || active_view == 'e');
            const std::string stem = current_file_stem();
            ASSERT_TRUE(stem.empty() || valid_timer_stem(stem)) << stem;
        } else {
            ASSERT_EQ(s, ConfigStatus::badVersion);
        }
    }
    DateOrder = 'M';
    DateSeparator = '/';
}

}  // namespace
