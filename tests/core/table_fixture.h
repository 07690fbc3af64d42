// The fixture of the table edits and of the commands around them: a units table of
// named rows, and the rows and marks read back as short lists.
#ifndef VANTOREL_TESTS_CORE_TABLE_FIXTURE_H
#define VANTOREL_TESTS_CORE_TABLE_FIXTURE_H

#include <string>
#include <string_view>
#include <vector>

#include "core_fixture.h"

namespace coretest {

class TableOps : public PaneTest {
  protected:
    static UnitRecord named(char house, std::string_view unit, std::string_view location,
                            std::string_view groups = "") {
        UnitRecord u = unit_row(house, unit, location);
        set_field(u, unitf::groups, groups);
        return u;
    }
    static std::vector<std::string> locations() {
        std::vector<std::string> v;
        for (int i = 0; i < unit_cursor.count; ++i)
            v.emplace_back(std::string(field(unit_table[i], unitf::location).substr(0, 2)));
        return v;
    }
    static std::vector<int> marks() {
        return std::vector<int>(unit_marks.begin(), unit_marks.begin() + unit_cursor.count);
    }
    static void fill_table(bool units) {
        for (int i = 0; i < maxRows; ++i) {
            if (units) unit_table[i] = unit_row('A', " 1");
            else event_table[i] = event_row('A', "Y");
        }
        (units ? unit_cursor : event_cursor).count = maxRows;
    }
};

}  // namespace coretest

#endif
