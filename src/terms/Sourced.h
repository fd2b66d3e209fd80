// A value together with where it came from: the file, the statement that held it,
// and whether that statement was a conjecture.
#pragma once

#include <string>
#include <utility>

#include "src/terms/Format.h"

namespace tavrin::Sourced {

template <class T>
struct t {
  T content;
  std::string file;
  std::string name;
  bool is_conjecture = false;
};

template <class T>
const T& get(const t<T>& s) {
  return s.content;
}

template <class T>
const std::string& file(const t<T>& s) {
  return s.file;
}

template <class T>
const std::string& name(const t<T>& s) {
  return s.name;
}

template <class T>
bool is_conjecture(const t<T>& s) {
  return s.is_conjecture;
}

template <class T>
t<T> make(std::string name, std::string file, T content, bool is_conjecture = false) {
  return t<T>{std::move(content), std::move(file), std::move(name), is_conjecture};
}

template <class F, class T>
auto map(F f, const t<T>& s) -> t<decltype(f(s.content))> {
  return {f(s.content), s.file, s.name, s.is_conjecture};
}

// "<content> [at <name> in <file> (conj: <flag>)]"
template <class P, class T>
void pp(P pp_content, Buffer& b, const t<T>& s) {
  bprintf(b, "%a [at %s in %s (conj: %B)]", pp_arg(pp_content, s.content), s.name, s.file, s.is_conjecture);
}

template <class P, class T>
std::string to_string(P pp_content, const t<T>& s) {
  Buffer b;
  pp(pp_content, b, s);
  return b;
}

template <class P, class T>
void fmt(P fmt_content, Formatter& out, const t<T>& s) {
  fmt_content(out, s.content);
  out.string(format(" [at %s in %s (conj: %B)]", s.name, s.file, s.is_conjecture));
}

}  // namespace tavrin::Sourced
