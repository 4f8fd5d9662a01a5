// The commands of qvsim, each a thin layer over the host's parts.
#pragma once

namespace qvsim::cli {

int run(int argc, char** argv);   // qvsim run
int vars(int argc, char** argv);  // qvsim vars
int coverage(int argc, char** argv);  // qvsim coverage

}  // namespace qvsim::cli
