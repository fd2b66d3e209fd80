// Conversion between types and untyped trees.
#include "src/terms/Type.h"

namespace tavrin::Type::Conv {

namespace PT = PrologTerm;

// Numbers follow first appearance: on an empty context the names x, y, x give 0, 1, 0. One context
// must therefore serve all trees whose equal names are to mean the same variable.
std::int64_t ctx::number(const std::string& name) {
  auto it = names_.find(name);
  if (it != names_.end()) return it->second;
  // The size is read before the insertion, so the first name gets 0 and the numbers stay dense.
  auto n = static_cast<std::int64_t>(names_.size());
  names_.emplace(name, n);
  return n;
}

ctx create() { return ctx(); }
ctx copy(const ctx& c) { return c; }
void clear(ctx& c) { c.clear(); }

namespace {

// Declared ahead because conv_list and conv call each other.
std::optional<t> conv(ctx& c, const PT::t& tree);

t conv_var(ctx& c, const std::string& name) {
  TAVRIN_ASSERT(!name.empty());
  return var(c.number(name));
}

// Converts the trees in order; no value as soon as one is not a type expression.
std::optional<std::vector<t>> conv_list(ctx& c, const std::vector<PT::t>& trees) {
  std::vector<t> out;
  out.reserve(trees.size());
  for (const PT::t& x : trees) {
    std::optional<t> ty = conv(c, x);
    if (!ty) return std::nullopt;
    out.push_back(*ty);
  }
  return out;
}

bool is_tType(const PT::t& tree) {
  const auto* k = std::get_if<PT::Const>(&PT::view(tree));
  return k != nullptr && k->sym == Symbol::Base::tType;
}

// Tries each tree form in turn and passes any failure in a subtree straight up as no value. Names
// numbered before the failure stay in c, so a rejected tree can still shift the numbers of later
// names.
std::optional<t> conv(ctx& c, const PT::t& tree) {
  const PT::view_t& v = PT::view(tree);
  if (const auto* x = std::get_if<PT::Var>(&v)) return conv_var(c, x->name);
  if (const auto* x = std::get_if<PT::Const>(&v)) {
    // A wildcard bypasses the context: each occurrence asks for its own fresh variable, so two
    // wildcards are not tied together by name.
    if (x->sym == Symbol::Base::wildcard) return fresh_var();
    return const_(x->sym);
  }
  if (const auto* x = std::get_if<PT::Syntactic>(&v)) {
    // The result type sits at args[0] and the arguments follow it. It is also converted first,
    // which fixes the numbering: with result a and argument b on an empty context, a becomes 0 and
    // b becomes 1.
    if (x->sym != Symbol::Base::arrow || x->args.empty()) return std::nullopt;
    std::optional<t> r = conv(c, x->args[0]);
    if (!r) return std::nullopt;
    std::vector<t> args;
    for (size_t k = 1; k < x->args.size(); ++k) {
      std::optional<t> a = conv(c, x->args[k]);
      if (!a) return std::nullopt;
      args.push_back(*a);
    }
    return arrow_list(args, *r);
  }
  if (const auto* x = std::get_if<PT::App>(&v)) {
    // Only a constant can head an application; an applied variable is rejected before its
    // arguments touch the context.
    const auto* head = std::get_if<PT::Const>(&PT::view(x->head));
    if (head == nullptr) return std::nullopt;
    std::optional<std::vector<t>> args = conv_list(c, x->args);
    if (!args) return std::nullopt;
    return app(head->sym, *args);
  }
  if (const auto* x = std::get_if<PT::Bind>(&v)) {
    if (x->binder != Symbol::Base::forall_ty) return std::nullopt;
    // The bound names go through the same context as the body, so an occurrence in the body gets
    // the same number as its binder. The context has no scopes: the same name outside the
    // quantifier shares that number too.
    std::optional<std::vector<t>> vars = conv_list(c, x->vars);
    if (!vars) return std::nullopt;
    // A quantified element that is not a type variable makes no type expression.
    for (t u : *vars)
      if (!ScopedTerm::is_var(u)) return std::nullopt;
    std::optional<t> body = conv(c, x->body);
    if (!body) return std::nullopt;
    return forall(*vars, *body);
  }
  if (const auto* x = std::get_if<PT::Record>(&v)) {
    // An absent rest leaves this empty, while a rest that fails to convert rejects the whole
    // record. The rest is numbered before the fields.
    std::optional<t> rest;
    if (x->rest) {
      rest = conv(c, x->rest);
      if (!rest) return std::nullopt;
    }
    std::vector<ScopedTerm::Field> fields;
    fields.reserve(x->fields.size());
    for (const PT::Field& f : x->fields) {
      std::optional<t> ty = conv(c, f.second);
      if (!ty) return std::nullopt;
      fields.push_back(ScopedTerm::Field{f.first, *ty});
    }
    return record(fields, rest);
  }
  // A typed variable counts as a type variable only when its annotation is the constant tType; any
  // other annotation makes the tree no type expression.
  if (const auto* x = std::get_if<PT::Column>(&v)) {
    const auto* name = std::get_if<PT::Var>(&PT::view(x->x));
    if (name != nullptr && is_tType(x->ty)) return conv_var(c, name->name);
    return std::nullopt;
  }
  return std::nullopt;
}

// d counts the quantifiers already passed on the way down, and turns an index counted from the
// innermost binder into a fixed name. Under two quantifiers d is 2, so index 0 gives B1 and index
// 1 gives B0, the names their binders received at depths 1 and 0.
PT::t to_tree(t ty, bool curried, std::int64_t d) {
  view_t v = Type::view(ty);
  if (auto* x = std::get_if<Var>(&v)) return PT::var(format("A%d", x->index));
  if (auto* x = std::get_if<BVar>(&v)) return PT::var(format("B%d", d - x->index - 1));
  if (auto* x = std::get_if<App>(&v)) {
    std::vector<PT::t> args;
    args.reserve(x->args.size());
    for (t a : x->args) args.push_back(to_tree(a, curried, d));
    return PT::app(PT::const_(x->symbol), std::move(args));
  }
  if (auto* x = std::get_if<Fun>(&v)) {
    // Curried output nests one function node per argument; otherwise open_fun splits the type so
    // that a single node holds the argument list.
    if (curried) return PT::TPTP::mk_fun_ty({to_tree(x->arg, curried, d)}, to_tree(x->ret, curried, d));
    auto [args, result] = open_fun(ty);
    std::vector<PT::t> targs;
    targs.reserve(args.size());
    for (t a : args) targs.push_back(to_tree(a, curried, d));
    return PT::TPTP::mk_fun_ty(std::move(targs), to_tree(result, curried, d));
  }
  if (auto* x = std::get_if<Record>(&v)) {
    std::vector<PT::Field> fields;
    fields.reserve(x->fields.size());
    for (const ScopedTerm::Field& f : x->fields)
      fields.emplace_back(std::string(f.name), to_tree(f.value, curried, d));
    PT::t rest = x->rest ? to_tree(*x->rest, curried, d) : nullptr;
    return PT::record(std::move(fields), rest);
  }
  // Forall is the one form left here; std::get throws if another alternative ever reaches this
  // line.
  const Forall& f = std::get<Forall>(v);
  return PT::bind(Symbol::Base::forall_ty, {PT::var(format("B%d", d))}, to_tree(f.body, curried, d + 1));
}

}  // namespace

std::optional<t> of_prolog(ctx& c, const PT::t& tree) { return conv(c, tree); }

// The depth must cover the quantifiers already opened around ty: at depth 0 a loose index 0 would
// be named B-1.
PT::t to_prolog(t ty, bool curried, std::int64_t depth) { return to_tree(ty, curried, depth); }

}  // namespace tavrin::Type::Conv
