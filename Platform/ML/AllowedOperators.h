#pragma once

// The TorchScript operators a model from outside may use. Free of torch.

#include <string_view>

namespace platform::detail {

// Whether a graph node of this kind ("aten::conv1d", "prim::If") may appear
// in a model's code. Everything not listed is refused, whatever it does.
//
// Matching is on the operator's name, so every overload of a listed name is
// allowed: a name is listed only when each of its overloads checks its own
// indices and sizes (or loading puts the missing checks in front of it, as
// for recurrent layers and integer division), and an operator that trusts a
// size or index it is given (an "unsafe" constructor, an output size taken
// on faith) is left out however common. Add an operator together with a
// test that it refuses out-of-range input.
bool isAllowedOperator(std::string_view qualifiedName);

} // namespace platform::detail
