// Dispatch on a variant's alternative by its type:
//   std::visit(Overloaded{[](const A& a) { ... }, [](const B& b) { ... }}, v);
// Each alternative is named by type, so reordering the variant cannot change what
// a case means.
#pragma once

namespace tavrin {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace tavrin
