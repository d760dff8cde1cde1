// Which files of one source folder include which others, read from their #include lines.
// A file and its header count as one node (host_frame.cpp and host_frame.h are
// "host_frame"), so a circle in this graph is two parts of the folder that each call
// into the other, whatever file the call is written in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/build/library_graph.h"

namespace include_graph {

// The graph of the .cpp and .h files directly in root/folder: node -> the nodes of that
// folder whose headers it includes (written from the repository root, "folder/name.h").
library_graph::Graph read_folder(const std::filesystem::path& root, const std::string& folder);

// The graph of every .cpp and .h file below the given folders of root, each node named with
// its folder ("runtime/core/irq_check"), with an edge for every include of another node.
library_graph::Graph read_tree(const std::filesystem::path& root, const std::vector<std::string>& folders);

// Every include from one folder into another whose target leads back to it: two libraries
// that each include the other's headers. One line per such include, "from -> to -> ... -> from".
std::vector<std::string> circles_across_folders(const library_graph::Graph& graph);

} // namespace include_graph
