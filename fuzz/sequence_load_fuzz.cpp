// The shell's sequence loader on arbitrary files: it refuses with an InputError or reads a sequence.
#include <cstddef>
#include <cstdint>

#include "InputError.h"
#include "SequenceFile.h"
#include "ShellLoaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string& path = edc_fuzz::WriteInput(data, size);
  edc_fuzz::ExpectOnlyRefusal<edc_host::InputError>([&] { (void)edc_host::ReadSequenceFile(path); });
  return 0;
}
