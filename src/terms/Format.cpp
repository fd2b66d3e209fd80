/*
 * Expands a printf-style format into a buffer in one left-to-right pass. Literal text is copied as
 * it stands, and each conversion is parsed by hand and consumes the next argument through one
 * shared cursor. Numbers go to snprintf under a rebuilt conversion, strings and characters are
 * padded here, and bound printers write to the buffer themselves. Text appended before a failed
 * check stays in the buffer.
 */
#include "src/terms/Format.h"

#include "src/terms/Exn.h"

namespace tavrin::fmt_detail {

namespace {

// Width counts bytes and is only a minimum: "ab" at width 5 gets three spaces, while longer text
// is appended whole.
void pad(Buffer& out, std::string_view s, int width, bool left) {
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  if (!left) out.append(w > s.size() ? w - s.size() : 0, ' ');
  out.append(s);
  if (left) out.append(w > s.size() ? w - s.size() : 0, ' ');
}

template <class V>
void snprintf_into(Buffer& out, const std::string& conv_fmt, V v) {
  char small[128];
  int n = std::snprintf(small, sizeof small, conv_fmt.c_str(), v);
  TAVRIN_ASSERT(n >= 0);
  // The returned length leaves out the terminating NUL, so 127 characters still fit here and 128
  // need the second, exactly sized pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), conv_fmt.c_str(), v);
  out.append(big.data(), static_cast<size_t>(n));
}

}  // namespace

void format_into(Buffer& out, std::string_view fmt, const Arg* args, size_t nargs) {
  size_t next = 0;
  auto take = [&]() -> const Arg& {
    TAVRIN_ASSERT(next < nargs);
    return args[next++];
  };
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    size_t j = fmt.find('%', i);
    if (j == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, j - i));
    i = j + 1;
    TAVRIN_ASSERT(i < n);
    if (fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // flags, width, precision, length modifiers
    size_t spec_start = j;
    bool left = false;
    // Only '-' is remembered, because pad needs it; the other flags reach snprintf through the
    // copied text of the conversion.
    while (i < n && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos) {
      if (fmt[i] == '-') left = true;
      ++i;
    }
    int width = 0;
    while (i < n && fmt[i] >= '0' && fmt[i] <= '9') width = width * 10 + (fmt[i++] - '0');
    // -1 means no precision was given, which differs from "%.s", where precision 0 prints an empty
    // string.
    int prec = -1;
    if (i < n && fmt[i] == '.') {
      ++i;
      prec = 0;
      while (i < n && fmt[i] >= '0' && fmt[i] <= '9') prec = prec * 10 + (fmt[i++] - '0');
    }
    size_t mods_start = i;
    while (i < n && (fmt[i] == 'l' || fmt[i] == 'L' || fmt[i] == 'h' || fmt[i] == 'z')) ++i;
    TAVRIN_ASSERT(i < n);
    char conv = fmt[i++];
    // Stops before the length modifiers, since integer arguments are already widened to long long:
    // "%-8ld" yields "%-8" here and becomes "%-8lld" below.
    std::string flags_width(fmt.substr(spec_start, mods_start - spec_start));
    const Arg& a = take();
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        std::string conv_fmt = flags_width + "ll" + conv;
        if (auto* v = std::get_if<long long>(&a)) {
          snprintf_into(out, conv_fmt, *v);
        } else if (auto* u = std::get_if<unsigned long long>(&a)) {
          snprintf_into(out, conv_fmt, *u);
        } else if (auto* c = std::get_if<char>(&a)) {
          snprintf_into(out, conv_fmt, static_cast<long long>(*c));
        } else {
          TAVRIN_ASSERT(false && "integer conversion needs an integer");
        }
        break;
      }
      case 'c': {
        if (auto* c = std::get_if<char>(&a)) {
          pad(out, std::string_view(c, 1), width, left);
        } else if (auto* v = std::get_if<long long>(&a)) {
          char ch = static_cast<char>(*v);
          pad(out, std::string_view(&ch, 1), width, left);
        } else {
          TAVRIN_ASSERT(false && "%c needs a character");
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': {
        std::string conv_fmt = flags_width + conv;
        if (auto* d = std::get_if<double>(&a)) {
          snprintf_into(out, conv_fmt, *d);
        } else if (auto* v = std::get_if<long long>(&a)) {
          snprintf_into(out, conv_fmt, static_cast<double>(*v));
        } else if (auto* u = std::get_if<unsigned long long>(&a)) {
          snprintf_into(out, conv_fmt, static_cast<double>(*u));
        } else {
          TAVRIN_ASSERT(false && "float conversion needs a number");
        }
        break;
      }
      case 's': {
        auto* s = std::get_if<Str>(&a);
        TAVRIN_ASSERT(s != nullptr);
        std::string_view sv = s->s;
        // Precision cuts bytes before padding is computed: "%6.2s" with "hello" gives four spaces
        // and "he".
        if (prec >= 0 && static_cast<size_t>(prec) < sv.size()) sv = sv.substr(0, static_cast<size_t>(prec));
        pad(out, sv, width, left);
        break;
      }
      case 'B': {
        auto* b = std::get_if<bool>(&a);
        TAVRIN_ASSERT(b != nullptr);
        pad(out, *b ? "true" : "false", width, left);
        break;
      }
      case 'a':
      case 't': {
        // The printer appends straight to out, so width, flags and precision have no effect on it.
        auto* p = std::get_if<const PP*>(&a);
        TAVRIN_ASSERT(p != nullptr);
        (*p)->run(out);
        break;
      }
      default:
        TAVRIN_ASSERT(false && "unknown conversion");
    }
  }
  // Surplus arguments are detected only here, after the whole text has been written.
  TAVRIN_ASSERT(next == nargs);
}

}  // namespace tavrin::fmt_detail
