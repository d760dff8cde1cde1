// Which files of one source folder include which others, read from their #include lines.
// A file and its header count as one node (host_frame.cpp and host_frame.h are
// "host_frame"), so a circle in this graph is two parts of the folder that each call
// into the other, whatever file the call is written in.
#pragma once

#include <filesystem>
#include <string>

#include "tests/build/library_graph.h"

namespace include_graph {

// The graph of the .cpp and .h files directly in root/folder: node -> the nodes of that
// folder whose headers it includes (written from the repository root, "folder/name.h").
library_graph::Graph read_folder(const std::filesystem::path& root, const std::string& folder);

} // namespace include_graph
