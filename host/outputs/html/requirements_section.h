// The HTML report's requirements section: a table of each requirement (id,
// title, verdict) with the checks that verify it, each linked to its
// scenario's section, and what each check gave. Written into the page after
// its scenarios and moved under the summary by its own few lines of script.
#pragma once

#include <string>

#include "requirements_matrix.h"

namespace qvsim {

std::string requirements_section(const RequirementsMatrix& matrix);

}  // namespace qvsim
