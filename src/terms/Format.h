// Growable text buffers and a small printf-style formatter.
//
// A buffer printer is any callable `void(Buffer&, const T&)` that appends text.
// Formats follow printf: numeric conversions (d i u x X o c e E f F g G with flags,
// width and precision) are handed to snprintf so that the text is exactly printf's;
// "%s" appends (NUL bytes survive) with manual padding; "%B" writes true or false;
// "%a" takes one PP argument, a printer bound to its value (see pp_arg); "%%" is "%".
// A conversion given an argument of the wrong kind, or a count mismatch, throws
// an AssertFailure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavrin {

using Buffer = std::string;

// A printer bound to the value it prints: the argument of "%a".
struct PP {
  std::function<void(Buffer&)> run;
};

// Binds printer p to value v for "%a". The value is held by reference: use the PP
// within the full expression that builds it.
template <class F, class T>
PP pp_arg(F p, const T& v) {
  return PP{[p, &v](Buffer& b) { p(b, v); }};
}

namespace fmt_detail {

struct Str {
  std::string_view s;
};

using Arg = std::variant<long long, unsigned long long, double, Str, bool, const PP*, char>;

template <class T>
Arg make_arg(const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    return Arg(v);
  } else if constexpr (std::is_same_v<D, char>) {
    return Arg(v);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    return Arg(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<D>) {
    return Arg(static_cast<unsigned long long>(v));
  } else if constexpr (std::is_enum_v<D>) {
    return Arg(static_cast<long long>(v));
  } else if constexpr (std::is_floating_point_v<D>) {
    return Arg(static_cast<double>(v));
  } else if constexpr (std::is_same_v<D, PP>) {
    return Arg(&v);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return Arg(Str{std::string_view(v)});
  } else {
    static_assert(sizeof(T) == 0, "unsupported format argument");
  }
}

void format_into(Buffer& out, std::string_view fmt, const Arg* args, size_t nargs);

}  // namespace fmt_detail

// Appends the formatted text to b.
template <class... Ts>
void bprintf(Buffer& b, std::string_view fmt, const Ts&... args) {
  const fmt_detail::Arg arr[sizeof...(Ts) + 1] = {fmt_detail::make_arg(args)..., fmt_detail::Arg(false)};
  fmt_detail::format_into(b, fmt, arr, sizeof...(Ts));
}

// A pretty-printer target: text goes to a buffer or to a stdio stream. The layout
// break hints of a pretty-printer are not needed, so it only writes strings.
class Formatter {
 public:
  explicit Formatter(Buffer& b) : buf_(&b) {}
  explicit Formatter(std::FILE* f) : file_(f) {}
  void string(std::string_view s) {
    if (buf_ != nullptr) {
      buf_->append(s);
    } else {
      std::fwrite(s.data(), 1, s.size(), file_);
    }
  }

 private:
  Buffer* buf_ = nullptr;
  std::FILE* file_ = nullptr;
};

// The elements as "[e1, e2]", each printed by print(f, e).
template <class L, class P>
void fmt_list(Formatter& f, const L& l, P print) {
  f.string("[");
  bool first = true;
  for (const auto& x : l) {
    if (!first) f.string(", ");
    first = false;
    print(f, x);
  }
  f.string("]");
}

// The formatted text as a new string.
template <class... Ts>
std::string format(std::string_view fmt, const Ts&... args) {
  Buffer b;
  b.reserve(64);
  bprintf(b, fmt, args...);
  return b;
}

}  // namespace tavrin
