// Writing statement sequences, and the signatures of their type declarations; each
// operation is written once over the statement instance.
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "src/terms/Exn.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/parsers/Util_tptp.h"

namespace tavrin::Util_tptp {

namespace {

// The printer is a plain function pointer, so each namespace hands its own pp to the shared
// templates below.
template <class D>
using printer = void (*)(Buffer&, const D&);

// Reads errno, so it must directly follow the stdio call it checks, before anything else can
// overwrite it.
void check_io(bool ok) {
  if (!ok) throw SysError(std::strerror(errno));
}

template <class D>
void print_seq_into(std::FILE* out, const tavrin::Seq<D>& s, printer<D> pp) {
  // One buffer serves the whole walk. A statement is formatted completely before any of it is
  // written, so an exception from pp leaves no half statement from that step.
  Buffer b;
  s([&](const D& d) {
    b.clear();
    pp(b, d);
    b += '\n';
    check_io(std::fwrite(b.data(), 1, b.size(), out) == b.size());
  });
  // fwrite may only have filled the stream's own buffer, so an error such as a full disk can first
  // show up here.
  check_io(std::fflush(out) == 0);
}

template <class D>
void print_seq_into_file(const std::string& file, const tavrin::Seq<D>& s, printer<D> pp) {
  // The file is truncated before s is walked, so s must not be a lazy sequence that still reads
  // from this same file. The "e" keeps the descriptor from being inherited by programs started
  // with exec.
  std::FILE* out = std::fopen(file.c_str(), "we");
  if (out == nullptr) throw SysError(file + ": " + std::strerror(errno));
  try {
    print_seq_into(out, s, pp);
  } catch (...) {
    // The result of this close is ignored so that the exception already under way is the one the
    // caller sees.
    std::fclose(out);
    throw;
  }
  // Stands outside the try because fclose ends the stream even when it fails; closing it again in
  // the handler would be undefined.
  if (std::fclose(out) != 0) throw SysError(file + ": " + std::strerror(errno));
}

template <class D>
void print_seq_into_buf(Buffer& b, const tavrin::Seq<D>& s, printer<D> pp) {
  s([&](const D& d) {
    pp(b, d);
    b += '\n';
  });
}

// Thrown to leave a walk early, since the callback returns nothing and has no other way to stop
// the sequence.
struct IncludeFound {};

template <class D>
bool seq_has_includes(const tavrin::Seq<D>& s) {
  try {
    s([](const D& d) {
      if (std::holds_alternative<Ast_tptp::Include>(d) || std::holds_alternative<Ast_tptp::IncludeOnly>(d))
        throw IncludeFound{};
    });
  } catch (const IncludeFound&) {
    return true;
  }
  return false;
}

// Declares the symbol of each TypeDecl with the type that `to_type` gives.
template <class F, class H, class T, class ToType>
class SignatureOfDecls : public Ast_tptp::basic_visitor<F, H, T, Signature::t> {
 public:
  explicit SignatureOfDecls(ToType to_type) : to_type_(std::move(to_type)) {}
  Signature::t tydecl(Signature::t g, const std::string& sym, const T& ty) override {
    const Type::t declared = to_type_(ty);
    const Symbol::t s = Symbol::of_string(sym);
    return Signature::declare(g, s, declared);
  }

 private:
  ToType to_type_;
};

template <class F, class H, class T, class ToType>
Signature::t signature_of(const tavrin::Seq<Ast_tptp::declaration<F, H, T>>& s, ToType to_type) {
  SignatureOfDecls<F, H, T, ToType> v(std::move(to_type));
  Signature::t g = Signature::empty();
  // The signature is moved through each visit and back, so a later declaration is checked against
  // all earlier ones. If a visit throws, the partial signature is dropped with it.
  s([&](const Ast_tptp::declaration<F, H, T>& d) { g = v.visit(std::move(g), d); });
  return g;
}

template <class F, class H, class T, class OfType>
tavrin::Seq<Ast_tptp::declaration<F, H, T>> type_decls(const naming& n, const Signature::t& sig, OfType of_type) {
  // Everything is captured by value, so the sequence may outlive the arguments. The difference and
  // the counter are computed anew on each walk.
  return [n, sig, of_type](const std::function<void(const Ast_tptp::declaration<F, H, T>&)>& k) {
    // The conditional yields a temporary, which this reference keeps alive until the walk ends.
    const naming& name_of = n ? n : naming(name_symbol);
    std::int64_t i = 0;
    Signature::iter(Signature::diff(sig, Signature::TPTP::base()), [&](Symbol::t s, Type::t ty) {
      const std::string sym = Symbol::to_string(s);
      // Base symbols are removed before counting, so they leave no gaps: with p and q left, the
      // default names are 'ty_decl_0_p' and 'ty_decl_1_q'.
      Ast_tptp::name decl_name = name_of(i++, sym);
      k(Ast_tptp::TypeDecl<F, H, T>{std::move(decl_name), sym, of_type(ty), {}});
    });
  };
}

}  // namespace

Ast_tptp::name name_symbol(std::int64_t i, const std::string& sym) {
  return Ast_tptp::NameString{format("'ty_decl_%d_%s'", i, sym)};
}

namespace Untyped {

void print_into(std::FILE* out, const seq& s) { print_seq_into(out, s, Ast_tptp::Untyped::pp); }
void print_into_file(const std::string& file, const seq& s) { print_seq_into_file(file, s, Ast_tptp::Untyped::pp); }
void print_into_buf(Buffer& b, const seq& s) { print_seq_into_buf(b, s, Ast_tptp::Untyped::pp); }
bool has_includes(const seq& s) { return seq_has_includes(s); }

Signature::t declared_signature(const seq& s) {
  // Shared ownership lets the closure be moved into the visitor while still updating a single
  // table, so type variables are resolved together across declarations.
  auto vars = std::make_shared<Type::Conv::ctx>();
  return signature_of(s, [vars](const PrologTerm::t& ty) {
    std::optional<Type::t> t = Type::Conv::of_prolog(*vars, ty);
    if (!t) throw Type::Error("expected type, got " + PrologTerm::to_string(ty));
    return *t;
  });
}

seq declare_symbols(const naming& n, const Signature::t& sig) {
  return type_decls<PrologTerm::t, PrologTerm::t, PrologTerm::t>(n, sig,
                                                                  [](Type::t ty) { return Type::Conv::to_prolog(ty); });
}

}  // namespace Untyped

namespace Typed {

void print_into(std::FILE* out, const seq& s) { print_seq_into(out, s, Ast_tptp::Typed::pp); }
void print_into_file(const std::string& file, const seq& s) { print_seq_into_file(file, s, Ast_tptp::Typed::pp); }
void print_into_buf(Buffer& b, const seq& s) { print_seq_into_buf(b, s, Ast_tptp::Typed::pp); }
bool has_includes(const seq& s) { return seq_has_includes(s); }

Signature::t declared_signature(const seq& s) {
  return signature_of(s, [](Type::t ty) { return ty; });
}

seq declare_symbols(const naming& n, const Signature::t& sig) {
  namespace T = Ast_tptp::Typed;
  // The template arguments are spelled out because neither n nor sig lets the compiler deduce
  // them.
  return type_decls<T::form, T::hoterm, T::type>(n, sig, [](Type::t ty) { return ty; });
}

}  // namespace Typed

}  // namespace tavrin::Util_tptp
