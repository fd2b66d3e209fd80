// A persistent singly linked list: cons is O(1) and tails are shared between lists.
// Dropping a long list frees it iteratively, so list length never costs stack depth.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "src/terms/Exn.h"

namespace tavrin {

template <class T>
class ConsList {
  struct Node {
    T head;
    mutable ConsList tail;
  };

 public:
  constexpr ConsList() = default;
  ConsList(const ConsList&) = default;
  ConsList(ConsList&&) noexcept = default;
  ConsList& operator=(const ConsList& o) {
    ConsList keep(o);
    std::swap(p_, keep.p_);
    return *this;
  }
  ConsList& operator=(ConsList&& o) noexcept {
    ConsList keep(std::move(o));
    std::swap(p_, keep.p_);
    return *this;
  }
  ~ConsList() {
    std::shared_ptr<const Node> p = std::move(p_);
    while (p && p.use_count() == 1) {
      std::shared_ptr<const Node> next = std::move(p->tail.p_);
      p = std::move(next);
    }
  }

  static ConsList cons(T head, ConsList tail) {
    ConsList l;
    l.p_ = std::make_shared<const Node>(Node{std::move(head), std::move(tail)});
    return l;
  }

  bool empty() const { return p_ == nullptr; }
  const T& head() const {
    TAVRIN_ASSERT(p_ != nullptr);
    return p_->head;
  }
  const ConsList& tail() const {
    TAVRIN_ASSERT(p_ != nullptr);
    return p_->tail;
  }
  // True when both lists are the very same cells.
  bool same(const ConsList& o) const { return p_ == o.p_; }

  template <class F>
  void iter(F f) const {
    for (const Node* n = p_.get(); n != nullptr; n = n->tail.p_.get()) f(n->head);
  }

 private:
  std::shared_ptr<const Node> p_;
};

}  // namespace tavrin
