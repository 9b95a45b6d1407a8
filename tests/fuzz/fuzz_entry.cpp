// libFuzzer's entry, built once per target with ULMEK_FUZZ_TARGET naming it.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ULMEK_FUZZ_TARGET(data, size);
    return 0;
}
