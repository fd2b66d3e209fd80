/*
 * Resolves a clause set, held as a zero-suppressed diagram, on one variable while the parent
 * clauses stay in the set, and sorts clauses by how many of their literals belong to deleted
 * variables. sf_step takes one of two routes: sf_resolution filters the two sides before their
 * product, while sf_res_WithDeadClauses filters the joined set afterwards and moves the picked
 * clauses to run.dead_clauses. The recursions live in Filters and are reached through wrappers
 * that go through rerun. Their memos depend on run.tabvars, so a step opens with sf_begin_step and
 * closes with sf_end_step. The steps gather run.dead_filters, from which sf_verdict judges an
 * empty living set.
 */
#include "solver/filters.h"

#include <cstdio>
#include <utility>

#include "solver/global.h"
#include "solver/manip.h"
#include "solver/progress.h"

namespace vontra {

using ddk::kNull;
using ddk::kZero;
using ddk::Tag;

namespace {

void flush() { flush_progress(); }

constexpr const char* kNames[] = {"Directional Resolution", "Max Function", "Bounded Size", "Horn Clauses"};

// The filters' names in the computed table; every step hides them all.
constexpr const char* kTagNames[] = {
    "vontra.sf.without_deleted",
    "vontra.sf.one_alive",
    "vontra.sf.one_deleted",
    "vontra.sf.only_deleted",
    "vontra.sf.at_most_one",
    "vontra.sf.one_negative",
    "vontra.sf.two_negative",
    "vontra.sf.k_deleted",
    "vontra.sf.dr",
    "vontra.sf.max",
};
// Indexes both kTagNames and tags_, so the order here must match the order of the names; kOps is
// the count that bounds the registering loop. A new filter needs an entry in both lists at the
// same position.
enum Op { kWithout, kOneAlive, kOneDeleted, kOnlyDeleted, kAtMostOne, kOneNeg, kTwoNeg, kKDeleted, kDR, kMax, kOps };

// The recursive cores. At a node of literal l, hi holds the clauses with l
// (l removed), lo those without it. Results are unreferenced, kNull when
// memory ran out; node() holds each part as soon as it is made.
class Filters {
 public:
  // rerun builds a Filters for every call, so key_ is the key of the step open at that moment.
  // Outside a step it falls back to nonNode(0), and results memoised then hold only as long as
  // tabvars stays the same.
  explicit Filters(Run& run) : run_(run), m_(run.m()) {
    for (int k = 0; k < kOps; k++) tags_[k] = m_.registerTag(kTagNames[k]);
    // The one-argument filters memoise under the step key.
    key_ = run.markup_node ? run.markup_node.id() : ddk::ComputedTable::nonNode(0);
  }

  NodeId without_deleted(NodeId p);
  NodeId one_alive(NodeId p);
  NodeId one_deleted(NodeId p);
  NodeId only_deleted(NodeId p);
  NodeId at_most_one_alive(NodeId p);
  NodeId one_negative_deleted(NodeId p);
  NodeId two_negative_deleted(NodeId p);
  NodeId k_deleted(NodeId p, int depth, int maxdepth);
  NodeId dr(NodeId p, NodeId zvar, std::uint32_t x, std::uint32_t lx);
  NodeId max(NodeId p, NodeId zvar, std::uint32_t x, std::uint32_t lx);

  void hide_all() {
    for (Tag t : tags_) m_.cache().invalidate(t);
  }
  void hide(Op op) { m_.cache().invalidate(tags_[op]); }

 private:
  // Diagram variables 2i and 2i+1 are the positive and negative literal of variable i, so 6 and 7
  // both read tabvars[3].
  bool deleted(std::uint32_t v) const { return run_.tabvars[v >> 1] == 0; }

  // Memo of a one-argument filter under the step key.
  template <class Body>
  NodeId memo(Op op, NodeId p, Body body) {
    NodeId r;
    if (m_.cache().lookup2(tags_[op], p, key_, r)) return r;
    r = body();
    // A failed result is not stored, or a later attempt would find kNull in the table instead of
    // computing the filter again.
    if (r != kNull) m_.cache().insert2(tags_[op], p, key_, r);
    return r;
  }
  // node(l, then_part(), else_part()) for the literal l of p, each part held
  // as soon as it exists; p itself when both parts are its children.
  template <class Then, class Else>
  NodeId node(NodeId p, Then then_part, Else else_part) {
    ddk::Hold t(m_), e(m_), r(m_);
    if (!t.set(then_part()) || !e.set(else_part())) return kNull;
    // An unchanged node is handed back as it is, which skips the node table for the parts of the
    // set that the filter leaves alone.
    if (t.get() == m_.hi(p) && e.get() == m_.lo(p)) return p;
    if (!r.set(m_.getNode(m_.var(p), t.get(), e.get()))) return kNull;
    // The parts are let go only once r holds the node built on them; the result then goes back
    // unreferenced, and the caller must hold it before it makes more nodes.
    t.dropNoFree();
    e.dropNoFree();
    return r.dropNoFree();
  }
  // node(l, f(hi), f(lo)) and node(l, hi, f(lo)).
  template <class F>
  NodeId both(NodeId p, F f) {
    return node(
        p, [&] { return f(m_.hi(p)); }, [&] { return f(m_.lo(p)); });
  }
  template <class F>
  NodeId keep_hi(NodeId p, F f) {
    return node(
        p, [&] { return m_.hi(p); }, [&] { return f(m_.lo(p)); });
  }
  // Depths covered by run.markup_depth use the node that sf_setup made for them; other depths get
  // a plain number as key.
  NodeId depth_key(int depth) const {
    if (depth >= 0 && static_cast<std::size_t>(depth) < run_.markup_depth.size()) return run_.markup_depth[depth].id();
    return ddk::ComputedTable::nonNode(static_cast<std::uint32_t>(depth));
  }

  Run& run_;
  Manager& m_;
  Tag tags_[kOps];
  NodeId key_;
};

// A deleted literal rules out every clause in hi, so only lo is followed. Terminals pass
// unchanged, which keeps the empty clause.
NodeId Filters::without_deleted(NodeId p) {
  if (m_.isConstant(p)) return p;
  return memo(kWithout, p, [&] {
    auto r = [this](NodeId q) { return without_deleted(q); };
    return deleted(m_.var(p)) ? r(m_.lo(p)) : both(p, r);
  });
}

// An alive literal settles the question for every clause in hi, so that part is kept whole and
// only lo is searched further. Reaching a terminal means that no alive literal was met on the
// path, hence kZero, for the empty clause as well.
NodeId Filters::one_alive(NodeId p) {
  if (m_.isConstant(p)) return kZero;
  return memo(kOneAlive, p, [&] {
    auto r = [this](NodeId q) { return one_alive(q); };
    return deleted(m_.var(p)) ? both(p, r) : keep_hi(p, r);
  });
}

NodeId Filters::one_deleted(NodeId p) {
  if (m_.isConstant(p)) return kZero;
  return memo(kOneDeleted, p, [&] {
    auto r = [this](NodeId q) { return one_deleted(q); };
    return deleted(m_.var(p)) ? keep_hi(p, r) : both(p, r);
  });
}

// The counterpart of without_deleted: an alive literal rules out hi. A path that ends at the base
// terminal has met deleted literals alone, or none, so the terminal is returned as it is.
NodeId Filters::only_deleted(NodeId p) {
  if (m_.isConstant(p)) return p;
  return memo(kOnlyDeleted, p, [&] {
    auto r = [this](NodeId q) { return only_deleted(q); };
    return deleted(m_.var(p)) ? both(p, r) : r(m_.lo(p));
  });
}

// Once a clause has used its one alive literal, the rest of it may hold deleted literals only, so
// hi passes to only_deleted. With d deleted and a, b alive, {a, d} stays and {a, b} goes, since
// only_deleted drops b.
NodeId Filters::at_most_one_alive(NodeId p) {
  if (m_.isConstant(p)) return p;
  return memo(kAtMostOne, p, [&] {
    auto r = [this](NodeId q) { return at_most_one_alive(q); };
    if (deleted(m_.var(p))) return both(p, r);
    return node(
        p, [&] { return only_deleted(m_.hi(p)); }, [&] { return r(m_.lo(p)); });
  });
}

// Odd diagram variables are negative literals. A positive deleted literal does not count and is
// walked through like an alive one.
NodeId Filters::one_negative_deleted(NodeId p) {
  if (m_.isConstant(p)) return kZero;
  return memo(kOneNeg, p, [&] {
    auto r = [this](NodeId q) { return one_negative_deleted(q); };
    std::uint32_t v = m_.var(p);
    return v % 2 == 1 && deleted(v) ? keep_hi(p, r) : both(p, r);
  });
}

// The first negative deleted literal hands hi to one_negative_deleted, which looks for the second;
// lo still needs two.
NodeId Filters::two_negative_deleted(NodeId p) {
  if (m_.isConstant(p)) return kZero;
  return memo(kTwoNeg, p, [&] {
    auto r = [this](NodeId q) { return two_negative_deleted(q); };
    std::uint32_t v = m_.var(p);
    if (v % 2 == 1 && deleted(v))
      return node(
          p, [&] { return one_negative_deleted(m_.hi(p)); }, [&] { return r(m_.lo(p)); });
    return both(p, r);
  });
}

// depth counts the deleted literals met on the path from the root. The bound is tested before the
// terminals, so a clause that ends just as it reaches the bound is kept. From depth 0 with
// maxdepth 2, the literals deleted, alive, deleted give 1, 1, 2 and the clause stays; with one
// deleted literal it ends at kZero.
NodeId Filters::k_deleted(NodeId p, int depth, int maxdepth) {
  if (depth >= maxdepth) return p;
  if (m_.isConstant(p)) return kZero;
  // The result depends on the depth and the bound as well as on p, so both are in the key. The
  // step key is not, which leaves hiding the tag as the way to retire these results.
  const NodeId key = depth_key(depth), bound = ddk::ComputedTable::nonNode(static_cast<std::uint32_t>(maxdepth));
  NodeId r;
  if (m_.cache().lookup3(tags_[kKDeleted], p, key, bound, r)) return r;
  const int then_depth = deleted(m_.var(p)) ? depth + 1 : depth;
  r = node(
      p, [&] { return k_deleted(m_.hi(p), then_depth, maxdepth); },
      [&] { return k_deleted(m_.lo(p), depth, maxdepth); });
  if (r != kNull) m_.cache().insert3(tags_[kKDeleted], p, key, bound, r);
  return r;
}

// Levels grow downwards, so a node below lx cannot lead to x any more and its clauses lack the
// literal. Above x the walk drops deleted literals itself; at x the remainder of the clause goes
// to without_deleted. Together the two parts check the whole clause.
NodeId Filters::dr(NodeId p, NodeId zvar, std::uint32_t x, std::uint32_t lx) {
  if (m_.level(p) > lx) return kZero;  // terminals included
  if (m_.var(p) == x) return without_deleted(m_.hi(p));
  NodeId r;
  // zvar stands for x in the key and keeps the positive and the negative side of one step apart.
  if (m_.cache().lookup2(tags_[kDR], p, zvar, r)) return r;
  auto rec = [&](NodeId q) { return dr(q, zvar, x, lx); };
  r = deleted(m_.var(p)) ? rec(m_.lo(p)) : both(p, rec);
  if (r != kNull) m_.cache().insert2(tags_[kDR], p, zvar, r);
  return r;
}

// Differs from dr in what is asked above x: a deleted literal is passed over while the search for
// an alive one goes on. Once an alive literal is found, subset1 only has to pick the clauses with
// x and remove it; if none is found above, one_alive must find one below.
NodeId Filters::max(NodeId p, NodeId zvar, std::uint32_t x, std::uint32_t lx) {
  if (m_.level(p) > lx) return kZero;
  if (m_.var(p) == x) return one_alive(m_.hi(p));
  NodeId r;
  if (m_.cache().lookup2(tags_[kMax], p, zvar, r)) return r;
  auto rec = [&](NodeId q) { return max(q, zvar, x, lx); };
  if (deleted(m_.var(p))) {
    r = both(p, rec);
  } else {
    // An alive literal above x stays in every clause with it.
    r = node(
        p, [&] { return m_.subset1(m_.hi(p), x); }, [&] { return rec(m_.lo(p)); });
  }
  if (r != kNull) m_.cache().insert2(tags_[kMax], p, zvar, r);
  return r;
}

// f may run more than once, so it must start from its arguments each time and keep no partial
// result between runs.
template <class F>
NodeId rerun(Run& run, F f) {
  Filters fs(run);
  return run.m().retryWhileReordered([&] { return f(fs); });
}

int nodes(Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

// "p" and the cell of the two sides, the product R and its cell, "a".
Zdd resolve_sides(Run& run, Zdd pos, Zdd neg, int var) {
  Manager& m = run.m();
  std::printf("p");
  flush();
  std::printf(" v%d | %7gC+ (%dn) / %7gC- (%dn) ", var + 1, m.count(pos.id()), nodes(m, pos.id()), m.count(neg.id()),
              nodes(m, neg.id()));
  flush();
  Zdd r = run.own(zdd_myproduct(m, pos.id(), neg.id()));
  std::printf("| %7gC (%dn) ", m.count(r.id()), nodes(m, r.id()));
  // Both sides were taken by value, so clearing them here gives up their references as soon as the
  // product exists, provided that the caller moved its own handles in.
  pos = Zdd();
  neg = Zdd();
  std::printf("a");
  flush();
  return r;
}

}  // namespace

const char* filtering_name(int num) { return num >= 1 && num <= 4 ? kNames[num - 1] : ""; }

void print_filtering_name(int num) {
  std::printf("SF-Resolution Enable. Filtering Function is %s.\n", filtering_name(num));
  std::fflush(stdout);
}

// Must come before the first filter of the step: results memoised earlier were computed from
// another deleted set. The old key is released before the new one is made, and the filters pick
// the new one up when they are next constructed.
void sf_begin_step(Run& run, int var) {
  Manager& m = run.m();
  Filters(run).hide_all();
  run.markup_node = Zdd();
  run.markup_node = run.own(m.uniqueNode(static_cast<std::uint32_t>(var), m.base(), m.zero()));
}

void sf_end_step(Run& run) { run.markup_node = Zdd(); }

NodeId without_deleted_var(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.without_deleted(p); });
}
NodeId AtLeastOneAlive(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.one_alive(p); });
}
NodeId AtLeastOneDeleted(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.one_deleted(p); });
}
NodeId only_with_deleted(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.only_deleted(p); });
}
NodeId AtMostOneAlive(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.at_most_one_alive(p); });
}
NodeId AtLeastOneNegativeDeleted(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.one_negative_deleted(p); });
}
NodeId AtLeastTwoNegativeDeleted(Run& run, NodeId p) {
  return rerun(run, [&](Filters& f) { return f.two_negative_deleted(p); });
}
NodeId AtLeastkDeleted(Run& run, NodeId p, int depth, int maxdepth) {
  return rerun(run, [&](Filters& f) { return f.k_deleted(p, depth, maxdepth); });
}
// levelOf is read inside the lambda, so each run of it compares against the level that x has in
// the current order.
NodeId filter_DR(Run& run, NodeId p, NodeId zvar, std::uint32_t zvar_var) {
  return rerun(run, [&](Filters& f) { return f.dr(p, zvar, zvar_var, run.m().levelOf(zvar_var)); });
}
NodeId filter_max(Run& run, NodeId p, NodeId zvar, std::uint32_t zvar_var) {
  return rerun(run, [&](Filters& f) { return f.max(p, zvar, zvar_var, run.m().levelOf(zvar_var)); });
}

// The one-literal family is held by zvar while the filter uses its id as a key, and r holds the
// result while zvar is let go. Failure at either point returns kNull.
NodeId filter_bucket(Run& run, NodeId p, std::uint32_t lit, int num) {
  if (num != 1 && num != 2) return kNull;
  Manager& m = run.m();
  NodeId z = m.uniqueNode(lit, m.base(), m.zero());
  if (z == kNull) return kNull;
  Zdd zvar(m, z);
  ddk::Hold r(m);
  if (!r.set(num == 1 ? filter_DR(run, p, zvar.id(), lit) : filter_max(run, p, zvar.id(), lit))) return kNull;
  zvar = Zdd();
  return r.dropNoFree();
}

// num is checked first because filter_bucket has no result for other filters. The variable is not
// marked deleted here, so tabvars is the same for both sides, and s itself enters the union
// unfiltered.
Zdd sf_resolution(Run& run, NodeId s, int var, int num) {
  Manager& m = run.m();
  if (num != 1 && num != 2) {
    std::fflush(stdout);
    std::fprintf(stderr, "FILTER BUCKET FUNCTION NOT DEFINED.\n");
    terminate_run(1);
  }
  sf_begin_step(run, var);
  const std::uint32_t p = 2 * var, n = 2 * var + 1;
  Zdd pos = run.own(filter_bucket(run, s, p, num));
  Zdd neg = run.own(filter_bucket(run, s, n, num));
  Zdd r = resolve_sides(run, std::move(pos), std::move(neg), var);
  Zdd result = run.own(zdd_myunion(m, s, r.id()));
  r = Zdd();
  sf_end_step(run);
  return result;
}

// The sides come straight from subset1, so no filter runs before tabvars changes below. Resolvents
// and parents are joined first, and the filter then sees them together.
Zdd sf_res_WithDeadClauses(Run& run, NodeId s, int var, int num) {
  Manager& m = run.m();
  sf_begin_step(run, var);
  if (!run.dead_clauses) run.dead_clauses = Zdd(m, m.zero());
  Zdd pos = run.own(m.subset1(s, 2 * var));
  Zdd neg = run.own(m.subset1(s, 2 * var + 1));
  NodeId dead = run.dead_clauses.id();
  std::printf(" %7g C (%dn) |", m.count(dead), nodes(m, dead));
  flush();
  Zdd r = resolve_sides(run, std::move(pos), std::move(neg), var);
  Zdd u = run.own(zdd_myunion(m, s, r.id()));
  r = Zdd();
  // Must stand between sf_begin_step and the filters: literals of var have to count as deleted
  // when the dead clauses are picked, and a memo filled before this line would be wrong after it.
  run.tabvars[var] = 0;

  Zdd d;
  switch (num) {
    case 1:
      d = run.own(AtLeastOneDeleted(run, u.id()));
      break;
    case 2:
      d = run.own(AtMostOneAlive(run, u.id()));
      break;
    case 3: {
      // With sfdepth 5 a clause dies from four deleted literals on. Clauses made of deleted
      // literals alone die too, however short, which is why the second set is joined. With sfdepth
      // 1 the bound is 0 and k_deleted returns the whole set.
      Zdd k = run.own(AtLeastkDeleted(run, u.id(), 0, sfdepth - 1));
      Zdd only = run.own(only_with_deleted(run, u.id()));
      d = run.own(m.unite(k.id(), only.id()));
      break;
    }
    default:
      d = run.own(AtLeastTwoNegativeDeleted(run, u.id()));
      break;
  }
  // Records a filter only when it really killed something. Filters 1 to 4 set the bits 2, 4, 8 and
  // 16; filter 3 at depth 1 sets bit 1 instead, because sf_verdict must not treat it like the
  // deeper bounds.
  if (d.id() != m.zero()) run.dead_filters |= num == 3 && sfdepth <= 1 ? 1u : 1u << num;
  Zdd living = run.own(m.minus(u.id(), d.id()));
  u = Zdd();
  run.dead_clauses = run.own(zdd_myunion(m, run.dead_clauses.id(), d.id()));
  d = Zdd();
  // No living clause stays that a dead one subsumes.
  if (num == 2 || num == 3) living = run.own(zdd_mydiff(m, living.id(), run.dead_clauses.id()));
  // These results carry no step key, so their tag is hidden explicitly when the step ends.
  if (num == 3) Filters(run).hide(kKDeleted);
  sf_end_step(run);
  return living;
}

bool sf_dead_style() { return sfres != 0 && filter_style == 1; }

Zdd sf_step(Run& run, NodeId s, int var) {
  return filter_style == 1 ? sf_res_WithDeadClauses(run, s, var, sfres) : sf_resolution(run, s, var, sfres);
}

Zdd with_dead_clauses(Run& run, NodeId s) {
  Manager& m = run.m();
  if (sfres == 0 || !run.dead_clauses) return Zdd(m, s);
  return run.own(zdd_myunion(m, s, run.dead_clauses.id()));
}

void check_sf_options() {
  const std::pair<const char*, int> values[] = {{"-SFRes", sfres}, {"-minSFRes", resolvant_sfres}};
  for (const auto& [name, value] : values)
    if (value < 0 || value > 4) {
      std::fflush(stdout);
      std::fprintf(stderr, "The filtering function of %s must be 0 (none) or 1 to 4, not %d.\n", name, value);
      terminate_run(1);
    }
}

void sf_setup(Run& run) {
  Manager& m = run.m();
  if (sfres == 3 || resolvant_sfres == 3) {
    // The keys are nodes on the diagram variables 0 to sfdepth - 1, and there are two per problem
    // variable. With 10 variables the bound may be 1 to 19.
    if (sfdepth < 1 || sfdepth >= 2 * run.nbv) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "The bound of -sfdepth must be from 1 to %d (below twice the number of variables), not %d.\n",
                   2 * run.nbv - 1, sfdepth);
      terminate_run(1);
    }
    run.markup_depth.clear();
    for (int i = 0; i < sfdepth; i++)
      run.markup_depth.push_back(run.own(m.uniqueNode(static_cast<std::uint32_t>(i), m.base(), m.zero())));
  }
  if ((sfres != 0 || resolvant_sfres != 0) && filter_style == 1) run.dead_clauses = Zdd(m, m.zero());
}

// The empty clause is looked for in the dead set before the living set is tested for emptiness,
// since it may have been moved there and would otherwise pass for an empty set.
int sf_verdict(const Run& run, NodeId s) {
  const Manager& m = *run.manager;
  if (s == m.base() || (run.dead_clauses && run.dead_clauses.id() == m.base())) return 20;
  if (s != m.zero()) return 0;
  // Filters 1 and 3 (from depth 2) keep the plain elimination inside the
  // living set, filter 4 every all-positive clause; filter 2 and filter 3 at
  // depth 1 kill clauses that later steps need, and so may a mix with 4.
  const unsigned plain = 1u << 1 | 1u << 3, horn = 1u << 4;
  // With filters 1 and 3 used, the mask is 2 + 8 = 10 and decides; filter 4 alone gives 16 and
  // decides; 4 with 1 gives 18 and does not. A mask of 0 means that nothing was killed, so an
  // empty set decides as well.
  unsigned used = run.dead_filters;
  bool decides = (used & ~plain) == 0 || used == horn;
  return decides ? 10 : 0;
}

}  // namespace vontra
