// A fresh directory of its own for each test, removed with everything in it when the
// test ends, so tests never see each other's files nor those of an earlier run.
#ifndef VANTOREL_TESTS_SUPPORT_TEMP_DIR_H
#define VANTOREL_TESTS_SUPPORT_TEMP_DIR_H

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testsupport {

class TempDir {
  public:
    TempDir() {
        static std::mt19937_64 rng{std::random_device{}()};
        path_ = std::filesystem::temp_directory_path() / ("vantorel-test-" + std::to_string(rng()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The directory with a trailing slash, ready for a file name to follow.
    std::string str() const { return path_.string() + "/"; }
    std::string file(std::string_view name) const { return str() + std::string(name); }
    // The names in the directory, sorted so that a test can compare them with a list.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport

#endif
