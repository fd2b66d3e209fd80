#include "src/base/KBO.h"

namespace tavrin::KBO {

namespace {
Util::profiler* prof = nullptr;
}  // namespace

Util::profiler& profiler() {
  TAVRIN_ASSERT(prof != nullptr);
  return *prof;
}

void init() {
  if (prof == nullptr) prof = &Util::mk_profiler("compare_kbo");
}

template struct Make<Precedence::Default>;

}  // namespace tavrin::KBO
