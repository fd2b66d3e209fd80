// Reading, typing and clausifying a TPTP text, as the first dorvel step does. Bad
// input may end in an error message or in the errors that reading, typing and
// clausal form report (Failure, type errors); any other exception (an internal
// assertion, a bad variant or optional access) is a finding, as is anything the
// sanitizers report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/BigStack.h"
#include "src/logic/Cnf.h"
#include "src/terms/Exn.h"
#include "src/logic/Init.h"
#include "src/terms/LexBuf.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/terms/Type.h"
#include "src/parsers/Util_tptp.h"

namespace {

void read_type_clausify(const std::string& text) {
  using namespace tavrin;
  LexBuf b = LexBuf::of_string(text);
  ParseLocation::set_file(b, "fuzz.p");
  auto parsed = Util_tptp::parse_lexbuf(std::nullopt, b);
  if (!parsed.ok()) return;
  const Signature::t base = Signature::TPTP::base();
  auto typed = Util_tptp::infer_types(Util_tptp::init::sign(base), parsed.value());
  if (!typed.ok()) return;
  std::vector<Formula::FO::t> forms;
  Util_tptp::Typed::formulas(typed.value().second)([&](const Formula::FO::t& f) { forms.push_back(f); });
  Skolem::ctx ctx = Skolem::create(typed.value().first, std::nullopt, "sk");
  Cnf::cnf_of_list(forms, {}, &ctx);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavrin::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Deep nesting is within reach of short inputs: run on a stack as the programs do.
  tavrin::run_with_big_stack(
      [&] {
        try {
          read_type_clausify(text);
        } catch (const tavrin::Failure&) {
        } catch (const tavrin::Type::Error&) {
        } catch (const std::exception& e) {
          std::fprintf(stderr, "unexpected exception: %s\n", tavrin::printed_form(e).c_str());
          std::abort();
        }
        return 0;
      },
      size_t{256} << 20);
  return 0;
}
