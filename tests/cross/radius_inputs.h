// The radius inputs of the comparison with other targets.
#pragma once

#include <string>
#include <vector>

namespace sphere::cross {

// The first count inputs, each a whole standard input; the same on every host.
std::vector<std::string> RadiusInputs(int count);

}  // namespace sphere::cross
