// The README's layer list against the #include lines of every library: a library's files
// include headers of libraries in lower layers only, never of a higher library or of
// another library of their own layer. The list is read from the README itself, so the two
// cannot disagree.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/build/library_graph.h"

namespace library_layers {

// One library of the list: its name as the README writes it ("diag/trace") and its folder
// below the root ("runtime/diag/trace"; a name that is no folder of runtime/ is a top
// folder, as "frontend").
struct Library {
    std::string name;
    std::string folder;
};

// The list, lowest layer first; faults: no list found, a name that is no folder, a name
// given twice.
struct Layers {
    std::vector<std::vector<Library>> layers;
    std::vector<std::string> faults;
};

// Reads the list after "Layers, lowest first ...:" in the README's "## Layout" section, up to
// the full stop that ends it: layers apart by ';', each library of a layer a name in
// backticks (the words outside backticks are the reader's).
Layers read_readme(const std::filesystem::path& root, const std::string& readme);

// One #include in a file of a listed library of a header in another listed library.
struct Include {
    std::string file; // below the root
    int line = 0;
    std::string header; // as the line writes it
    std::string from;   // the library names
    std::string to;
};

// Every such include in the .cpp and .h files of the listed libraries (a file belongs to
// the library of the longest listed folder holding it).
std::vector<Include> includes_across(const std::filesystem::path& root, const Layers& layers);

// An include allowed for now, until its owner's change removes it.
struct KnownBreak {
    std::string file;
    std::string header;
};

// One line per fault: an include of a higher library's header or of a sibling's, naming
// the file, the line and both libraries; and a known break that no longer stands (its entry
// is to go).
std::vector<std::string> faults(const Layers& layers, const std::vector<Include>& includes,
                                const std::vector<KnownBreak>& known);

// Library name -> the library names its files include, the known breaks left out.
library_graph::Graph graph(const std::vector<Include>& includes, const std::vector<KnownBreak>& known);

// One line per library folder of the tree (a folder whose CMakeLists.txt builds a library,
// below runtime/ or at the top, the tests and benchmarks left out) that the list does not
// name.
std::vector<std::string> unlisted(const std::filesystem::path& root, const Layers& layers);

} // namespace library_layers
