#pragma once
// Reference-holding handles for code that keeps diagrams across calls.
//
// `Hold` is the scoped holder used inside recursive operations: set() takes
// a reference on a fresh result (false on kNull), the destructor releases
// it, dropNoFree() hands it back unreferenced. `Zdd` is a copyable handle:
// copies take a reference, destruction releases.

#include <utility>

#include "zdd/Manager.h"

namespace ddk {

class Hold {
 public:
  explicit Hold(Manager& m) : m_(m) {}
  ~Hold() { reset(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  bool set(NodeId n) {
    if (n == kNull) return false;
    m_.ref(n);
    reset();
    id_ = n;
    return true;
  }
  NodeId get() const { return id_; }
  // Gives up the reference without freeing; returns the node.
  NodeId dropNoFree() {
    NodeId n = id_;
    if (n != kNull) m_.derefNoFree(n);
    id_ = kNull;
    return n;
  }
  void reset() {
    if (id_ != kNull) m_.release(id_);
    id_ = kNull;
  }

 private:
  Manager& m_;
  NodeId id_ = kNull;
};

class Zdd {
 public:
  Zdd() = default;
  // Takes a reference on n (n may be kNull: an empty handle).
  Zdd(Manager& m, NodeId n) : m_(&m), id_(n) {
    if (id_ != kNull) m_->ref(id_);
  }
  Zdd(const Zdd& o) : m_(o.m_), id_(o.id_) {
    if (m_ && id_ != kNull) m_->ref(id_);
  }
  Zdd(Zdd&& o) noexcept : m_(o.m_), id_(std::exchange(o.id_, kNull)) {}
  Zdd& operator=(Zdd o) noexcept {
    std::swap(m_, o.m_);
    std::swap(id_, o.id_);
    return *this;
  }
  ~Zdd() {
    if (m_ && id_ != kNull) m_->release(id_);
  }

  NodeId id() const { return id_; }
  bool valid() const { return id_ != kNull; }
  explicit operator bool() const { return valid(); }
  Manager* manager() const { return m_; }
  bool operator==(const Zdd& o) const { return id_ == o.id_; }

 private:
  Manager* m_ = nullptr;
  NodeId id_ = kNull;
};

}  // namespace ddk
