// layercheck: the build's guard of the layering described in ARCHITECTURE.md.
//
// Every source file of the program and the simulator belongs to one layer; a layer may
// include only the layers listed beside it. The build runs this before compiling the
// library, so an include against the rules, or a circle of includes between two or more
// files, stops `cmake --build` with a message that names the rule.
//
// Usage: layercheck SOURCE_DIR [STAMP_FILE]
// Exit status 0 when the tree keeps the rules (the stamp file is then written), 1 otherwise.

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The values index both rules and each rule's may array, so their order must match the table
// columns. LayerCount is the array size.
enum Layer { Platform, Base, Model, Link, Toolkit, Screens, Faces, Sim, LayerCount };

struct LayerRule {
    std::string_view name;
    std::array<bool, LayerCount> may;  // may include files of these layers
    std::string_view why;
};

// Short names that keep the table below readable as a grid.
constexpr bool T = true, F = false;
//                                 Plat Base Modl Link Tool Scrn Face Sim
constexpr std::array<LayerRule, LayerCount> rules{{
    {"platform",
     {T, F, F, F, F, F, F, F},
     "the platform layer is the only one that sees the system; it knows nothing of ours"},
    {"base helpers",
     {T, T, F, F, F, F, F, F},
     "dates, sun times, number texts and colour-role names serve every layer above"},
    {"model",
     {T, T, T, F, F, F, F, F},
     "the model never draws or asks; it reports through the message hooks of core/messages"},
    {"CP290 link and operations",
     {T, T, T, T, F, F, F, F},
     "the CP290 steps serve the menu commands and the batch commands alike, so they never draw"},
    {"toolkit and dialogs",
     {T, T, F, F, T, F, F, F},
     "controls and dialogs know nothing of the house, the tables or the CP290"},
    {"screens and commands",
     {T, T, T, T, T, T, F, F},
     "screens join the model, the CP290 steps and the toolkit; only the faces start them"},
    {"program faces",
     {T, T, T, T, T, T, T, F},
     "the full-screen program and the batch commands sit on top of everything"},
    {"simulator",
     {T, F, F, F, F, F, F, T},
     "the simulator is a peer written from the wire format; it shares no code with the program"},
}};

// Files that sit in a folder of another layer: the folders follow the subsystems, the
// layers follow who may call whom.
struct Placement {
    // The module is written relative to the source root with '/' and no extension, for example
    // "core/records".
    std::string_view module;  // path without extension
    Layer layer;
};
// These are looked up before the folder defaults and override them. For example, core/records is
// Model although the core folder maps to Screens.
constexpr auto placements = std::to_array<Placement>({
    {"calendar/datetime", Base}, {"calendar/sun", Base},         {"tui/numbers", Base},
    {"video/roles", Base},       {"tui/listdesc", Base},         {"calendar/location", Screens},
    {"video/video", Toolkit},    {"video/videoconfig", Screens}, {"core/records", Model},
    {"core/timerfile", Model},   {"core/config", Model},         {"core/eventtext", Model},
    {"core/tableops", Model},    {"core/messages", Model},       {"help/helpfile", Model},
    {"reports/report", Model},   {"help/help", Screens},         {"reports/print", Screens},
    {"core/startup", Faces},     {"core/batch", Faces},          {"core/cmdline", Faces},
    {"core/main", Faces},        {"core/mainscreen", Screens},   {"core/panes", Screens},
    {"core/editor", Screens},    {"core/fieldrules", Screens},   {"core/settings", Screens},
    {"core/prelude", Faces},
});

struct FolderLayer {
    std::string_view folder;
    Layer layer;
};
// This list serves as both the set of folders scanned for files and each folder's default layer.
// Files outside these folders are never checked.
constexpr auto folders = std::to_array<FolderLayer>({
    {"platform", Platform},
    {"calendar", Base},
    {"core", Screens},
    {"cp290", Link},
    {"tui", Toolkit},
    {"dialogs", Toolkit},
    {"reports", Screens},
    {"video", Toolkit},
    {"help", Screens},
    {"sim", Sim},
});

// Everything from the last dot on is cut, so "core/records.h" and "core/records.cpp" both give
// "core/records" and count as one module.
std::string module_of(const std::string& path) {
    auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// Placements are tried first, then the folder before the first slash. The result is false when
// neither matches, which leaves out unchanged.
bool layer_of(const std::string& module, Layer& out) {
    for (const auto& p : placements)
        if (p.module == module) {
            out = p.layer;
            return true;
        }
    auto slash = module.find('/');
    if (slash == std::string::npos) return false;
    std::string_view folder(module.data(), slash);
    for (const auto& f : folders)
        if (f.folder == folder) {
            out = f.layer;
            return true;
        }
    return false;
}

std::vector<std::string> includes_of(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto p = line.find_first_not_of(" \t");
        // Only lines whose first character after blanks and tabs starts "#include" are taken.
        if (p == std::string::npos || line.compare(p, 8, "#include") != 0) continue;
        auto open = line.find('"', p);
        if (open == std::string::npos) continue;  // <system> headers are the platform's business
        auto close = line.find('"', open + 1);
        // The quoted text is kept as written, and main resolves it against the source root.
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

// Circles between modules (a file and its header count as one module).
void find_circles(const std::map<std::string, std::set<std::string>>& edges,
                  std::vector<std::vector<std::string>>& circles) {
    // Runs Tarjan's strongly connected components. index is the visit order, and low is the
    // smallest index reachable through modules still on the stack.
    std::map<std::string, int> index, low;
    std::set<std::string> on_stack;
    std::vector<std::string> stack;
    int next = 0;
    // The lambda takes itself as a parameter because it cannot name itself in order to recurse.
    auto visit = [&](auto&& self, const std::string& v) -> void {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on_stack.insert(v);
        if (auto it = edges.find(v); it != edges.end())
            for (const auto& w : it->second) {
                if (!index.count(w)) {
                    self(self, w);
                    // A child visited just now passes its low value up.
                    low[v] = std::min(low[v], low[w]);
                } else if (on_stack.count(w)) {
                    // A module still on the stack lies in the current component, so its visit
                    // index bounds low.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        // Only a module whose low equals its own index roots a component. Popping the stack down
        // to it yields that component.
        if (low[v] != index[v]) return;
        std::vector<std::string> part;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            on_stack.erase(w);
            part.push_back(w);
        } while (w != v);
        // Single modules are not reported: self-edges are never recorded, so a one-module
        // component holds no circle.
        if (part.size() > 1) {
            // Sorting makes the message the same on every run.
            std::sort(part.begin(), part.end());
            circles.push_back(part);
        }
    };
    // Each module with outgoing edges is a possible start. Modules that are only included are
    // reached through the edges.
    for (const auto& [v, _] : edges)
        if (!index.count(v)) visit(visit, v);
}

}  // namespace

int main(int argc, char** argv) {
    // A missing source directory gives exit status 2, apart from the 1 used for rule faults.
    if (argc < 2) {
        std::cerr << "usage: layercheck SOURCE_DIR [STAMP_FILE]\n";
        return 2;
    }
    const fs::path root = argv[1];
    int faults = 0;
    std::map<std::string, std::set<std::string>> edges;
    std::vector<std::string> files;
    for (const auto& f : folders) {
        if (!fs::is_directory(root / f.folder)) continue;
        for (const auto& entry : fs::directory_iterator(root / f.folder)) {
            auto ext = entry.path().extension();
            // Paths are stored relative to the root with '/', the same form the placement names
            // and include texts use.
            if (ext == ".cpp" || ext == ".h") files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        Layer from{};
        const std::string from_module = module_of(file);
        // Every file collected lies in a listed folder, so the folder lookup always finds a layer.
        layer_of(from_module, from);
        for (const auto& inc : includes_of(root / file)) {
            const std::string to_module = module_of(inc);
            Layer to{};
            // An include that is not a file under the source root, or has no layer, is neither
            // checked nor part of a circle.
            if (!fs::exists(root / inc) || !layer_of(to_module, to)) continue;
            // The edge is recorded even when the rule is broken, so circles are found
            // independently of rule faults. A file including its own header adds no edge.
            if (to_module != from_module) edges[from_module].insert(to_module);
            // The row belongs to the including file's layer and the column to the included file's
            // layer.
            if (rules[from].may[to]) continue;
            std::cerr << root.generic_string() << "/" << file << ": error: layer rule broken: " << file << " ("
                      << rules[from].name << ") includes " << inc << " (" << rules[to].name << "): " << rules[from].why
                      << ". See ARCHITECTURE.md, \"Who may include whom\".\n";
            ++faults;
        }
    }
    std::vector<std::vector<std::string>> circles;
    find_circles(edges, circles);
    for (const auto& c : circles) {
        std::cerr << "error: include circle between ";
        for (size_t i = 0; i < c.size(); ++i) std::cerr << (i ? ", " : "") << c[i];
        std::cerr << ": each includes another of them (a file and its header count as one). "
                     "Move the shared piece down a layer or hand it over through a hook. "
                     "See ARCHITECTURE.md, \"Who may include whom\".\n";
        // Each circle counts as one fault, alongside one per broken include.
        ++faults;
    }
    if (faults) {
        std::cerr << "layercheck: " << faults << " fault" << (faults == 1 ? "" : "s") << " in the layering\n";
        return 1;
    }
    // The stamp is written only when there are no faults and a second argument is given.
    if (argc > 2) std::ofstream(argv[2]) << "ok\n";
    return 0;
}
