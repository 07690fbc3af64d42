// Names for the cases of a parameterised test, from the plain words a case table already
// holds: "port cannot be opened" becomes PortCannotBeOpened, so a failure names its case.
//
//   INSTANTIATE_TEST_SUITE_P(Flow, Failures, ::testing::ValuesIn(cases), testsupport::CaseName{});
#ifndef VANTOREL_TESTS_SUPPORT_CASE_NAME_H
#define VANTOREL_TESTS_SUPPORT_CASE_NAME_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string case_name(std::string_view words) {
    std::string out;
    bool upper = true;
    for (char c : words) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            upper = true;
            continue;
        }
        out += upper ? char(std::toupper(u)) : c;
        upper = false;
    }
    return out.empty() ? "Unnamed" : out;
}

// For cases with a `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.name);
    }
};

}  // namespace testsupport

#endif
